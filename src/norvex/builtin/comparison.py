"""Comparisons of expressions and the tests of what an expression is."""

import itertools
import math
from fractions import Fraction

from norvex.core.atoms import Complex, Integer, Number, Rational, Real, String
from norvex.core.attributes import A_PROTECTED
from norvex.core.builtin import Builtin, Test
from norvex.core.libraries import sympy
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue
from norvex.eval.nevaluator import eval_N

# Machine numbers that differ only in their last bits are equal.
_TOLERANCE = 2.0**-46


def _truth(value: bool):
    return SymbolTrue if value else SymbolFalse


def _numeric_value(element, evaluation):
    """An exact Fraction, a float or a complex for a numeric element, else None."""
    if not isinstance(element, Number):
        if not element.is_numeric():
            return None
        element = eval_N(element, evaluation)
        if not isinstance(element, Number):
            return None
    kind = type(element)
    if kind is Integer:
        return Fraction(element.value)
    if kind is Rational:
        return element.value
    if kind is Real:
        return element.value
    if kind is Complex:
        if element.is_exact():
            return (Fraction(element.real.value), Fraction(element.imag.value))
        return element.value
    return None


def _close(a, b) -> bool:
    if isinstance(a, tuple) or isinstance(b, tuple):
        a = complex(*a) if isinstance(a, tuple) else complex(a)
        b = complex(*b) if isinstance(b, tuple) else complex(b)
        if isinstance(a, complex) and isinstance(b, complex):
            return abs(a - b) <= _TOLERANCE * max(abs(a), abs(b))
    if isinstance(a, Fraction) and isinstance(b, Fraction):
        return a == b
    if isinstance(a, complex) or isinstance(b, complex):
        return abs(complex(a) - complex(b)) <= _TOLERANCE * max(abs(complex(a)), abs(complex(b)))
    return math.isclose(float(a), float(b), rel_tol=_TOLERANCE, abs_tol=0.0)


def _is_literal(element) -> bool:
    return isinstance(element, (Number, String)) or element is SymbolTrue or element is SymbolFalse


def equal_pair(a, b, evaluation):
    """True, False or None (undecided) for a == b."""
    if a.sameQ(b):
        return True
    if a.has_form("List", None) and b.has_form("List", None):
        if len(a.elements) != len(b.elements):
            return False
        pairs = zip(a.elements, b.elements, strict=True)
        decisions = [equal_pair(p, q, evaluation) for p, q in pairs]
        if False in decisions:
            return False
        return True if all(decisions) else None
    va, vb = _numeric_value(a, evaluation), _numeric_value(b, evaluation)
    if va is not None and vb is not None:
        return _close(va, vb)
    if (va is not None and b.has_form("DirectedInfinity", None)) or (
        vb is not None and a.has_form("DirectedInfinity", None)
    ):
        # A number is never an infinity.
        return False
    if _is_literal(a) and _is_literal(b):
        return False
    if isinstance(a, String) or isinstance(b, String):
        return None
    converted_a = a.to_sympy(evaluation=evaluation)
    converted_b = b.to_sympy(evaluation=evaluation)
    if isinstance(converted_a, sympy.Expr) and isinstance(converted_b, sympy.Expr):
        difference = sympy.simplify(converted_a - converted_b)
        if difference.has(sympy.oo, -sympy.oo, sympy.zoo, sympy.nan):
            return None
        if difference == 0:
            return True
        if difference.is_number and difference.is_zero is False:
            return False
    return None


def _real_value(element, evaluation):
    value = _numeric_value(element, evaluation)
    if value is None or isinstance(value, (tuple, complex)):
        return None
    return value


def _infinity_sign(element):
    if element.has_form("DirectedInfinity", 1):
        direction = element.elements[0]
        if type(direction) is Integer and direction.value in (1, -1):
            return direction.value
    return None


def _order_pair(a, b, evaluation):
    """-1, 0 or 1 comparing two real quantities, or None when that cannot be told."""
    sign_a, sign_b = _infinity_sign(a), _infinity_sign(b)
    if sign_a is not None or sign_b is not None:
        if sign_a is not None and sign_b is not None:
            return (sign_a > sign_b) - (sign_a < sign_b)
        if sign_a is not None:
            return sign_a if _real_value(b, evaluation) is not None else None
        return -sign_b if _real_value(a, evaluation) is not None else None
    va, vb = _real_value(a, evaluation), _real_value(b, evaluation)
    if va is None or vb is None:
        return None
    if not (isinstance(va, Fraction) and isinstance(vb, Fraction)) and _close(va, vb):
        return 0
    return (va > vb) - (va < vb)


class _Relation(Builtin):
    """A chain of comparisons a op b op c ...: True when every adjacent pair is, False when one
    pair is not, unevaluated otherwise."""

    attributes = A_PROTECTED

    def decide_pair(self, a, b, evaluation):
        raise NotImplementedError

    @staticmethod
    def pairs(elements):
        return zip(elements, elements[1:], strict=False)

    def eval(self, items, evaluation):
        """%(name)s[items___]"""
        elements = items.get_sequence()
        if len(elements) < 2:
            return SymbolTrue
        undecided = False
        for a, b in self.pairs(elements):
            decision = self.decide_pair(a, b, evaluation)
            if decision is False:
                return SymbolFalse
            if decision is None:
                undecided = True
        return None if undecided else SymbolTrue


class Equal(_Relation):
    """Equal[a, b]: a == b."""

    summary_text = "test for equality"

    def decide_pair(self, a, b, evaluation):
        return equal_pair(a, b, evaluation)


class Unequal(_Relation):
    """Unequal[a, b]: a != b; with more elements, True when no two of them are equal."""

    summary_text = "test for inequality"

    @staticmethod
    def pairs(elements):
        return itertools.combinations(elements, 2)

    def decide_pair(self, a, b, evaluation):
        equal = equal_pair(a, b, evaluation)
        return None if equal is None else not equal


class Less(_Relation):
    """Less[a, b]: a < b."""

    summary_text = "less than"

    def decide_pair(self, a, b, evaluation):
        order = _order_pair(a, b, evaluation)
        return None if order is None else order < 0


class LessEqual(_Relation):
    """LessEqual[a, b]: a <= b."""

    summary_text = "less than or equal to"

    def decide_pair(self, a, b, evaluation):
        order = _order_pair(a, b, evaluation)
        return None if order is None else order <= 0


class Greater(_Relation):
    """Greater[a, b]: a > b."""

    summary_text = "greater than"

    def decide_pair(self, a, b, evaluation):
        order = _order_pair(a, b, evaluation)
        return None if order is None else order > 0


class GreaterEqual(_Relation):
    """GreaterEqual[a, b]: a >= b."""

    summary_text = "greater than or equal to"

    def decide_pair(self, a, b, evaluation):
        order = _order_pair(a, b, evaluation)
        return None if order is None else order >= 0


class SameQ(Builtin):
    """SameQ[a, b]: True when a and b are identical, else False."""

    attributes = A_PROTECTED
    summary_text = "literal symbolic identity"

    def eval(self, items, evaluation):
        """SameQ[items___]"""
        elements = items.get_sequence()
        return _truth(all(a.sameQ(b) for a, b in zip(elements, elements[1:], strict=False)))


class UnsameQ(Builtin):
    """UnsameQ[a, b]: True when a and b are not identical."""

    attributes = A_PROTECTED
    summary_text = "not literally identical"

    def eval(self, items, evaluation):
        """UnsameQ[items___]"""
        elements = items.get_sequence()
        for index, a in enumerate(elements):
            if any(a.sameQ(b) for b in elements[index + 1 :]):
                return SymbolFalse
        return SymbolTrue


class NumberQ(Test):
    """NumberQ[expr]: True for an explicit number."""

    summary_text = "test whether an expression is a number"

    def test(self, expr) -> bool:
        return isinstance(expr, Number)


class NumericQ(Test):
    """NumericQ[expr]: True for an expression with a numeric value (numbers, Pi, Sqrt[2] ...)."""

    summary_text = "test whether an expression has a numeric value"

    def eval(self, expr, evaluation):
        "NumericQ[expr_]"
        return SymbolTrue if expr.is_numeric(evaluation) else SymbolFalse


class IntegerQ(Test):
    """IntegerQ[expr]: True for an explicit integer."""

    summary_text = "test whether an expression is an integer"

    def test(self, expr) -> bool:
        return isinstance(expr, Integer)


class PossibleZeroQ(Builtin):
    """PossibleZeroQ[expr]: True when expr is zero, as far as can be told."""

    attributes = A_PROTECTED
    summary_text = "test whether an expression is estimated to be zero"

    def eval(self, expr, evaluation):
        """PossibleZeroQ[expr_]"""
        if isinstance(expr, Number):
            return _truth(expr.is_zero)
        if expr.is_numeric():
            value = eval_N(expr, evaluation)
            if isinstance(value, Number):
                return _truth(abs(complex(value.value)) < 1e-14 or value.is_zero)
        if isinstance(expr, Symbol):
            return SymbolFalse
        converted = expr.to_sympy(evaluation=evaluation)
        if converted is None:
            return SymbolFalse
        try:
            return _truth(sympy.simplify(converted) == 0)
        except (TypeError, ValueError, ArithmeticError):
            return SymbolFalse
