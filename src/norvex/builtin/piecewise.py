"""Functions defined by cases: Piecewise, UnitStep, HeavisideTheta, KroneckerDelta and
DiracDelta."""

from norvex.builtin.sorting import _numeric_value
from norvex.core.atoms import Integer0, Integer1
from norvex.core.attributes import (
    A_HOLD_ALL,
    A_LISTABLE,
    A_NUMERIC_FUNCTION,
    A_ORDERLESS,
    A_PROTECTED,
)
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import SymbolFalse, SymbolTrue

_STEP = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED


class Piecewise(Builtin):
    """`Piecewise[{{v1, c1}, {v2, c2}, ...}]`: the first vi whose condition ci is True, 0 when
    none is; `Piecewise[{{v1, c1}, ...}, v]` gives v then. Conditions that are False drop
    out; at one that cannot be decided the rest is kept.

    >> Piecewise[{{x^2, 3 < 0}, {x, 3 > 0}}]
     = x
    >> Piecewise[{{1, False}}, d]
     = d
    >> f[x_] := Piecewise[{{-x, x < 0}, {x, x >= 0}}]; {f[-2], f[3]}
     = {2, 3}
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = (1, 2)
    messages = {"pairs": "The first argument `1` of Piecewise is not a list of pairs."}
    summary_text = "a function defined by cases"

    def eval(self, cases, evaluation):
        "Piecewise[cases_]"
        return self.eval_default(cases, Integer0, evaluation)

    def eval_default(self, cases, default, evaluation):
        "Piecewise[cases_, default_]"
        cases = cases.evaluate(evaluation)
        if not cases.has_form("System`List", None) or not all(
            case.has_form("System`List", 2) for case in cases.elements
        ):
            evaluation.message("Piecewise", "pairs", cases)
            return None
        kept = []
        for case in cases.elements:
            value, condition = case.elements
            condition = condition.evaluate(evaluation)
            if condition is SymbolFalse:
                continue
            if condition is SymbolTrue and not kept:
                return value
            kept.append(ListExpression(value, condition))
            if condition is SymbolTrue:
                break
        if not kept:
            return default
        new = Expression("System`Piecewise", ListExpression(*kept), default.evaluate(evaluation))
        return None if new.sameQ(Expression("System`Piecewise", cases, default)) else new


def _step(xs, evaluation, at_zero: bool):
    """0 when one of xs is negative, 1 when all are positive (or zero, when `at_zero`), None
    when that is not known."""
    values = [_numeric_value(x, evaluation) for x in xs.get_sequence()]
    if any(v is not None and v < 0 for v in values):
        return Integer0
    if all(v is not None and (v > 0 or (at_zero and v == 0)) for v in values):
        return Integer1
    return None


class UnitStep(Builtin):
    """`UnitStep[x]`: 0 for x < 0, 1 for x >= 0; `UnitStep[x1, x2, ...]` is 1 when all the xi
    are at least 0.

    >> {UnitStep[-2], UnitStep[0], UnitStep[3.5]}
     = {0, 1, 1}
    """

    attributes = _STEP | A_ORDERLESS
    summary_text = "the unit step function"

    def eval(self, xs, evaluation):
        "UnitStep[xs__]"
        return _step(xs, evaluation, at_zero=True)


class HeavisideTheta(Builtin):
    """`HeavisideTheta[x]`: 0 for x < 0, 1 for x > 0, undecided at 0.

    >> {HeavisideTheta[-1], HeavisideTheta[2], HeavisideTheta[0]}
     = {0, 1, HeavisideTheta[0]}
    """

    attributes = _STEP | A_ORDERLESS
    summary_text = "the Heaviside step function"

    def eval(self, xs, evaluation):
        "HeavisideTheta[xs__]"
        return _step(xs, evaluation, at_zero=False)


class DiracDelta(Builtin):
    """`DiracDelta[x]`: the Dirac delta distribution, 0 for real x other than 0.

    >> {DiracDelta[1], DiracDelta[0]}
     = {0, DiracDelta[0]}
    """

    attributes = _STEP | A_ORDERLESS
    summary_text = "the Dirac delta distribution"

    def eval(self, xs, evaluation):
        "DiracDelta[xs__]"
        values = [_numeric_value(x, evaluation) for x in xs.get_sequence()]
        if any(v is not None and v != 0 for v in values):
            return Integer0
        return None


class KroneckerDelta(Builtin):
    """`KroneckerDelta[n1, n2, ...]`: 1 when the ni are all equal, 0 when they are not.

    >> {KroneckerDelta[1, 1], KroneckerDelta[1, 2], KroneckerDelta[a, a], KroneckerDelta[a, b]}
     = {1, 0, 1, KroneckerDelta[a, b]}
    >> Table[KroneckerDelta[i, j], {i, 2}, {j, 2}]
     = {{1, 0}, {0, 1}}
    """

    attributes = A_LISTABLE | A_ORDERLESS | A_PROTECTED
    summary_text = "the Kronecker delta"

    def eval(self, ns, evaluation):
        "KroneckerDelta[ns___]"
        items = ns.get_sequence()
        if all(item.sameQ(items[0]) for item in items[1:]):
            return Integer1
        same = Expression("System`Equal", *items).evaluate(evaluation)
        if same is SymbolTrue:
            return Integer1
        if same is SymbolFalse:
            return Integer0
        return None
