"""Building and reshaping lists: Table, Range, Flatten, Apply, Length."""

import math
from fractions import Fraction

from norvex.core.atoms import Integer, Rational, Real
from norvex.core.attributes import A_LISTABLE, A_PROTECTED
from norvex.core.builtin import Builtin, IterationFunction
from norvex.core.expression import Expression
from norvex.core.list import ListExpression


class Table(IterationFunction):
    """Table[expr, {i, imin, imax, di}, ...]: the list of the values of expr for each i."""

    summary_text = "make a table of values of an expression"
    throw_iterb = True

    def get_result(self, elements):
        return ListExpression(*elements)


# Longer ranges are not built.
MAX_RANGE_LENGTH = 10**7


class Range(Builtin):
    """Range[imax], Range[imin, imax], Range[imin, imax, di]: the list imin, imin + di, ..."""

    attributes = A_LISTABLE | A_PROTECTED
    summary_text = "form a list from a range of numbers"
    messages = {
        "range": "Range bounds are not real numbers.",
        "size": "A list of `1` elements is too long to be built.",
    }

    def eval_to(self, imax, evaluation):
        """Range[imax_]"""
        return _range(Integer(1), imax, Integer(1), evaluation)

    def eval_from_to(self, imin, imax, evaluation):
        """Range[imin_, imax_]"""
        return _range(imin, imax, Integer(1), evaluation)

    def eval(self, imin, imax, di, evaluation):
        """Range[imin_, imax_, di_]"""
        return _range(imin, imax, di, evaluation)


def _range(imin, imax, di, evaluation):
    bounds = (imin, imax, di)
    if not all(isinstance(x, (Integer, Rational, Real)) for x in bounds) or di.is_zero:
        evaluation.message("Range", "range")
        return None
    if all(type(x) in (Integer, Rational) for x in bounds):
        count = math.floor((Fraction(imax.value) - Fraction(imin.value)) / Fraction(di.value))
    else:
        count = math.floor((imax.value - imin.value) / di.value + 1e-12)
    if count >= MAX_RANGE_LENGTH:
        evaluation.message("Range", "size", Integer(count + 1))
        return None
    items = []
    value = imin
    for _ in range(max(count + 1, 0)):
        items.append(value)
        value = Expression("System`Plus", value, di).evaluate(evaluation)
    return ListExpression(*items)


def _flatten(expr, depth, head):
    elements = []
    for element in expr.elements:
        if depth != 0 and isinstance(element, Expression) and element.head.sameQ(head):
            elements.extend(_flatten(element, depth - 1, head).elements)
        else:
            elements.append(element)
    return Expression(expr.head, *elements)


class Flatten(Builtin):
    """Flatten[list], Flatten[list, n]: list with nested lists (to depth n) spliced in."""

    attributes = A_PROTECTED
    summary_text = "flatten out any sequence of levels in a nested list"

    def eval(self, expr, evaluation):
        """Flatten[expr_]"""
        if not isinstance(expr, Expression):
            return None
        return _flatten(expr, -1, expr.head)

    def eval_depth(self, expr, n, evaluation):
        """Flatten[expr_, n_Integer]"""
        if not isinstance(expr, Expression):
            return None
        return _flatten(expr, n.value, expr.head)


class Apply(Builtin):
    """Apply[f, expr] (f @@ expr): expr with its head replaced by f."""

    attributes = A_PROTECTED
    summary_text = "apply a function to a list, at specified levels"

    def eval(self, f, expr, evaluation):
        """Apply[f_, expr_]"""
        if not isinstance(expr, Expression):
            return expr
        return Expression(f, *expr.elements)


class Length(Builtin):
    """Length[expr]: the number of elements of expr (0 for an atom)."""

    attributes = A_PROTECTED
    summary_text = "number of elements in a list or expression"

    def eval(self, expr, evaluation):
        """Length[expr_]"""
        return Integer(len(expr.elements) if isinstance(expr, Expression) else 0)
