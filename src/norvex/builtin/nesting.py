"""Repeated application of a function: `Nest`, `NestWhile`, `FixedPoint`, `Fold` and their
`…List` forms, which give every intermediate result."""

import math

from norvex.core.atoms import Integer, Real
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import SymbolTrue
from norvex.core.systemsymbols import SymbolAll, SymbolAutomatic, SymbolInfinity

_INTNM = "Non-negative machine-sized integer expected at position `2` in `1`."


# The largest count a machine integer holds: larger ones are refused, as never to be reached.
MACHINE_INTEGER = 2**63 - 1


def _count(value) -> int | None:
    """A non-negative machine-sized integer count (Infinity: math.inf), or None."""
    if type(value) is Integer and 0 <= value.value <= MACHINE_INTEGER:
        return value.value
    if value is SymbolInfinity or value.has_form("System`DirectedInfinity", 1):
        return math.inf
    return None


def _same(a, b) -> bool:
    """Whether two successive results are the same: SameQ, machine reals being taken as the same
    when they differ in their last seven binary digits only (an iteration in floating point
    may otherwise swing between two neighbours for ever)."""
    if type(a) is Real and type(b) is Real:
        x, y = a.value, b.value
        if isinstance(x, float) and isinstance(y, float):
            return x == y or abs(x - y) <= 2**-46 * max(abs(x), abs(y))
    return a.sameQ(b)


def _apply(f, x, evaluation):
    return Expression(f, x).evaluate(evaluation)


class _Nesting(Builtin):
    """A builtin giving either the last of its results or, for the List form, all of them."""

    # whether the builtin gives every result
    all_results = False

    def result(self, results: list):
        return ListExpression(*results) if self.all_results else results[-1]

    def bad_count(self, position: int, evaluation) -> None:
        evaluation.message(
            self.get_name(), "intnm", evaluation.current_expression, Integer(position)
        )


class Nest(_Nesting):
    """`Nest[f, expr, n]`: f applied n times to expr.

    >> Nest[f, x, 3]
     = f[f[f[x]]]
    """

    expected_args = 3
    messages = {"intnm": _INTNM}
    summary_text = "give the result of applying a function n times"

    def eval(self, f, expr, n, evaluation):
        "%(name)s[f_, expr_, n_]"
        count = _count(n)
        if count is None or count == math.inf:
            self.bad_count(3, evaluation)
            return None
        results = [expr]
        for _ in range(count):
            value = _apply(f, results[-1], evaluation)
            if self.all_results:
                results.append(value)
            else:
                results[-1] = value
        return self.result(results)


class NestList(Nest):
    """`NestList[f, expr, n]`: {expr, f[expr], f[f[expr]], ...} up to n applications.

    >> NestList[2 # &, 1, 4]
     = {1, 2, 4, 8, 16}
    """

    all_results = True
    summary_text = "give the results of applying a function 0 to n times"


class NestWhile(_Nesting):
    """`NestWhile[f, expr, test]`: applies f to expr as long as test gives True for the latest
    result. `NestWhile[f, expr, test, m]` gives test the latest m results (All: every one) once
    there are m; `…, max]` applies f at most max times, and `…, n]` n times more at the end
    (a negative n gives the result -n steps back).

    >> NestWhile[#/2 &, 48, IntegerQ]
     = 3 / 2
    >> NestWhile[If[# > 3, # - 3, #] &, 10, UnsameQ, 2]
     = 1
    """

    expected_args = (3, 6)
    messages = {
        "intnm": _INTNM,
        "intp": "Positive integer or All expected at position `2` in `1`.",
        "intnp": "Non-negative integer or Infinity expected at position `2` in `1`.",
    }
    summary_text = "apply a function as long as a test holds"

    def eval(self, f, expr, test, evaluation):
        "%(name)s[f_, expr_, test_]"
        return self._nest(f, expr, test, Integer(1), SymbolInfinity, Integer(0), evaluation)

    def eval_m(self, f, expr, test, m, evaluation):
        "%(name)s[f_, expr_, test_, m_]"
        return self._nest(f, expr, test, m, SymbolInfinity, Integer(0), evaluation)

    def eval_max(self, f, expr, test, m, limit, evaluation):
        "%(name)s[f_, expr_, test_, m_, limit_]"
        return self._nest(f, expr, test, m, limit, Integer(0), evaluation)

    def eval_extra(self, f, expr, test, m, limit, n, evaluation):
        "%(name)s[f_, expr_, test_, m_, limit_, n_]"
        return self._nest(f, expr, test, m, limit, n, evaluation)

    def _nest(self, f, expr, test, m, limit, n, evaluation):
        call = evaluation.current_expression
        if m is SymbolAll:
            least, width = 1, None
        elif type(m) is Integer and m.value >= 1:
            least = width = m.value
        else:
            evaluation.message(self.get_name(), "intp", call, Integer(4))
            return None
        most = _count(limit)
        if most is None:
            evaluation.message(self.get_name(), "intnp", call, Integer(5))
            return None
        if type(n) is not Integer or abs(n.value) > MACHINE_INTEGER:
            evaluation.message(self.get_name(), "intnm", call, Integer(6))
            return None
        results = [expr]
        applied = 0
        while applied < most:
            if len(results) >= least:
                recent = results if width is None else results[-width:]
                if Expression(test, *recent).evaluate(evaluation) is not SymbolTrue:
                    break
            results.append(_apply(f, results[-1], evaluation))
            applied += 1
        extra = n.value
        if extra > 0:
            for _ in range(extra):
                results.append(_apply(f, results[-1], evaluation))
        elif extra < 0:
            results = results[:extra] if -extra < len(results) else results[:1]
        return self.result(results)


class NestWhileList(NestWhile):
    """`NestWhileList[f, expr, test, ...]`: the results of `NestWhile`, all of them.

    >> NestWhileList[#/2 &, 48, IntegerQ]
     = {48, 24, 12, 6, 3, 3 / 2}
    """

    all_results = True
    summary_text = "the results of applying a function as long as a test holds"


class FixedPoint(_Nesting):
    """`FixedPoint[f, expr]`: applies f until the result no longer changes (SameQ, machine reals
    alike in all but their last seven bits; or the `SameTest` option's function of two
    successive results); `FixedPoint[f, expr, n]` stops after n applications at most.

    >> FixedPoint[Floor[#/2] &, 100]
     = 0
    >> FixedPoint[# + 1 &, 1, SameTest -> (#2 > 4 &)]
     = 5
    """

    expected_args = (2, 4)
    options = {"SameTest": "Automatic"}
    messages = {"intnm": _INTNM}
    summary_text = "apply a function until the result no longer changes"

    def eval(self, f, expr, evaluation, options=None):
        "%(name)s[f_, expr_, OptionsPattern[%(name)s]]"
        return self._fixed_point(f, expr, math.inf, options, evaluation)

    def eval_steps(self, f, expr, n, evaluation, options=None):
        "%(name)s[f_, expr_, n_, OptionsPattern[%(name)s]]"
        if n.has_form(("System`Rule", "System`RuleDelayed"), 2):
            return None
        most = _count(n)
        if most is None:
            self.bad_count(3, evaluation)
            return None
        return self._fixed_point(f, expr, most, options, evaluation)

    def _fixed_point(self, f, expr, most, options, evaluation):
        same = self.get_option(options or {}, "SameTest", evaluation)
        results = [expr]
        applied = 0
        while applied < most:
            value = _apply(f, results[-1], evaluation)
            applied += 1
            previous = results[-1]
            results.append(value)
            if same is None or same is SymbolAutomatic:
                if _same(previous, value):
                    break
            elif Expression(same, previous, value).evaluate(evaluation) is SymbolTrue:
                break
        return self.result(results)


class FixedPointList(FixedPoint):
    """`FixedPointList[f, expr]`: {expr, f[expr], ...} until the result no longer changes.

    >> FixedPointList[If[# > 3, # - 3, #] &, 10]
     = {10, 7, 4, 1, 1}
    """

    all_results = True
    summary_text = "the results of applying a function until they no longer change"


class Fold(_Nesting):
    """`Fold[f, x, {a, b, ...}]`: f[f[x, a], b] ...; `Fold[f, {x, a, b, ...}]` starts with the
    first element.

    >> Fold[f, x, {a, b, c}]
     = f[f[f[x, a], b], c]
    >> Fold[Plus, {1, 2, 3}]
     = 6
    """

    expected_args = (2, 3)
    messages = {"normal": "Nonatomic expression expected at position `1` in `2`."}
    summary_text = "fold a function over the elements of a list"

    def eval(self, f, x, items, evaluation):
        "%(name)s[f_, x_, items_]"
        if not isinstance(items, Expression):
            evaluation.message(self.get_name(), "normal", Integer(3), evaluation.current_expression)
            return None
        return self._fold(f, x, items.elements, items.head, evaluation)

    def eval_first(self, f, items, evaluation):
        "%(name)s[f_, items_]"
        if not isinstance(items, Expression):
            evaluation.message(self.get_name(), "normal", Integer(2), evaluation.current_expression)
            return None
        if not items.elements:
            return ListExpression() if self.all_results else None
        return self._fold(f, items.elements[0], items.elements[1:], items.head, evaluation)

    def _fold(self, f, x, elements, head, evaluation):
        results = [x]
        for element in elements:
            value = Expression(f, results[-1], element).evaluate(evaluation)
            if self.all_results:
                results.append(value)
            else:
                results[-1] = value
        if self.all_results:
            return Expression(head, *results)
        return results[-1]


class FoldList(Fold):
    """`FoldList[f, x, {a, b, ...}]`: {x, f[x, a], f[f[x, a], b], ...}; `FoldList[f, list]`
    starts with the first element.

    >> FoldList[Plus, 0, {1, 2, 3}]
     = {0, 1, 3, 6}
    """

    all_results = True
    summary_text = "the successive results of folding a function over a list"
