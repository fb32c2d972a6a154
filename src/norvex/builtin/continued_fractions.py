"""Continued fractions and rational approximation: ContinuedFraction, FromContinuedFraction,
Convergents and Rationalize.

The terms of a negative number are those of its magnitude, negated. SymPy finds the repeating
period of a quadratic irrational such as Sqrt[2]; other exact quantities expand from their
numeric value, worked out to as many digits as the terms need.
"""

import itertools
import math
from fractions import Fraction

from norvex.builtin.integers import exact_value, integer_values
from norvex.core.atoms import Integer, Rational, Real, from_fraction
from norvex.core.attributes import A_LISTABLE, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.convert.sympy import from_sympy
from norvex.core.expression import Expression
from norvex.core.libraries import imported, sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolPlus, SymbolPower, SymbolTimes

# Longer expansions are not worked out.
MAX_TERMS = 10**4


def _euclid_terms(value: Fraction):
    """The terms of the continued fraction of a rational value, one at a time, by Euclid's
    algorithm."""
    numerator, denominator = value.numerator, value.denominator
    while denominator:
        whole, rest = divmod(numerator, denominator)
        yield whole
        numerator, denominator = denominator, rest


def _fraction_terms(value: Fraction) -> list[int]:
    return list(_euclid_terms(value))


def _real_terms(value: float) -> list[int]:
    """The terms of a machine real >= 0: those of the simplest rational within its precision."""
    return _fraction_terms(_within(value, Fraction(0)))


def _from_terms(terms: list[int]) -> Fraction:
    value = Fraction(terms[-1])
    for term in reversed(terms[:-1]):
        value = term + 1 / value
    return value


def _numeric_terms(value, count: int) -> list[int] | None:
    """The first `count` terms of an exact positive irrational SymPy quantity: those that the
    two ends of an interval around its numeric value share, the digits doubled until enough
    are shared."""
    digits = count + 30
    for _ in range(6):
        approximation = value.evalf(digits)
        if not approximation.is_Float:
            return None
        exact = sympy.Rational(approximation)
        centre = Fraction(int(exact.p), int(exact.q))
        width = abs(centre) / 10 ** (digits - 5) + Fraction(1, 10**digits)
        # every number between the two ends has the terms that both ends share
        shared = []
        low, high = _euclid_terms(centre - width), _euclid_terms(centre + width)
        for a, b in zip(low, high, strict=False):
            if a != b or len(shared) == count:
                break
            shared.append(a)
        if len(shared) == count:
            return shared
        digits *= 2
    return None


def _sympy_terms(x, count: int | None) -> list | None:
    """The terms of an exact positive quantity (all, or the first `count`): a list whose last
    element is the repeating period (a list) for a quadratic irrational."""
    continued_fraction = imported("sympy.ntheory.continued_fraction").continued_fraction
    converted = x.to_sympy()
    if converted is None or not converted.is_extended_real:
        return None
    try:
        terms = continued_fraction(converted)
    except (ValueError, TypeError, NotImplementedError):
        return None if count is None else _numeric_terms(converted, count)
    if count is None:
        return terms
    if isinstance(terms[-1], list):
        period = [int(t) for t in terms[-1]]
        head = [int(t) for t in terms[:-1]]
        return (head + list(itertools.islice(itertools.cycle(period), count)))[:count]
    return [int(t) for t in terms[:count]]


def _terms_of(x, count: int | None):
    """The terms of the continued fraction of x (a list of ints, a list ending in a list for a
    repeating period), or None when there is none."""
    value = exact_value(x)
    if type(x) is Real:
        value = x.value
    elif value is None and not x.is_numeric():
        return None
    negative = False
    if value is not None:
        negative = value < 0
        magnitude = abs(value)
        terms = _real_terms(magnitude) if type(x) is Real else _fraction_terms(magnitude)
        if count is not None:
            terms = terms[:count]
    else:
        converted = x.to_sympy()
        if converted is None or not converted.is_extended_real:
            return None
        negative = bool(converted.is_extended_negative)
        sign = -1 if negative else 1
        magnitude = Expression(SymbolTimes, Integer(int(sign)), x) if negative else x
        terms = _sympy_terms(magnitude, count)
        if terms is None:
            return None
    return _negated(terms) if negative else terms


def _negated(terms: list) -> list:
    return [_negated(t) if isinstance(t, list) else -t for t in terms]


def _as_list(terms: list) -> ListExpression:
    return ListExpression(*(_as_list(t) if isinstance(t, list) else Integer(int(t)) for t in terms))


class ContinuedFraction(Builtin):
    """ContinuedFraction[x]: the terms of the continued fraction of a rational or a machine real
    x, or of a quadratic irrational, whose repeating terms come last as a list;
    ContinuedFraction[x, n]: its first n terms, for any real number x.

    >> ContinuedFraction[13/5]
     = {2, 1, 1, 2}
    >> ContinuedFraction[Sqrt[2]]
     = {1, {2}}
    >> ContinuedFraction[Pi, 5]
     = {3, 7, 15, 1, 292}
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = (1, 2)
    messages = {"terms": "`1` terms are too many to be worked out."}
    summary_text = "continued fraction expansion"

    def eval(self, x, evaluation):
        "ContinuedFraction[x_]"
        terms = _terms_of(x, None)
        return None if terms is None else _as_list(terms)

    def eval_count(self, x, n, evaluation):
        "ContinuedFraction[x_, n_Integer]"
        if n.value < 0:
            return None
        if n.value > MAX_TERMS:
            evaluation.message("ContinuedFraction", "terms", n)
            return None
        terms = _terms_of(x, n.value)
        return None if terms is None else _as_list(terms)


def _from_continued(items, evaluation):
    """a0 + 1 / (a1 + 1 / (...)), evaluated: the terms may be symbolic."""
    result = items[-1]
    for term in reversed(items[:-1]):
        inverse = Expression(SymbolPower, result, Integer(-1))
        result = Expression(SymbolPlus, term, inverse).evaluate(evaluation)
    return result


class FromContinuedFraction(Builtin):
    """FromContinuedFraction[{a0, a1, ...}]: a0 + 1 / (a1 + 1 / (...)); a last element that is a
    list repeats for ever.

    >> FromContinuedFraction[{2, 1, 1, 2}]
     = 13 / 5
    >> FromContinuedFraction[{1, {2}}]
     = Sqrt[2]
    """

    attributes = A_PROTECTED
    expected_args = 1
    summary_text = "reconstruct a number from its continued fraction"

    def eval(self, terms, evaluation):
        "FromContinuedFraction[terms_List]"
        items = terms.elements
        if not items:
            return None
        last = items[-1]
        if last.has_form("System`List", None):
            head, period = integer_values(items[:-1]), integer_values(last.elements)
            if head is None or not period:
                return None
            continued = imported("sympy.ntheory.continued_fraction")
            return from_sympy(sympy.nsimplify(continued.continued_fraction_reduce([*head, period])))
        values = integer_values(items)
        if values is not None:
            convergents = _integer_convergents(values)
            if convergents is not None:
                return convergents[-1]
        return _from_continued(items, evaluation)


def _integer_convergents(values: list[int]) -> list | None:
    """The convergents p/q of whole-number terms, or None when one of them is infinite."""
    # p/q after each term: p = a p' + p'', q = a q' + q'' from the two before
    fractions = []
    p, p_before, q, q_before = 1, 0, 0, 1
    for a in values:
        p, p_before = a * p + p_before, p
        q, q_before = a * q + q_before, q
        if q == 0:
            return None
        fractions.append(from_fraction(Fraction(p, q)))
    return fractions


def _convergents(items, evaluation) -> ListExpression:
    values = integer_values(items)
    fractions = None if values is None else _integer_convergents(values)
    if fractions is None:
        fractions = [_from_continued(items[: i + 1], evaluation) for i in range(len(items))]
    return ListExpression(*fractions)


class Convergents(Builtin):
    """Convergents[{a0, a1, ...}]: the successive values of the continued fraction cut after
    each term; Convergents[x]: those of the continued fraction of x; Convergents[x, n]: the
    first n of them.

    >> Convergents[{3, 7, 15}]
     = {3, 22 / 7, 333 / 106}
    >> Convergents[Pi, 4]
     = {3, 22 / 7, 333 / 106, 355 / 113}
    """

    attributes = A_PROTECTED
    expected_args = (1, 2)
    summary_text = "list of successive convergents of a continued fraction"

    def eval(self, x, evaluation):
        "Convergents[x_]"
        if x.has_form("System`List", None):
            if not x.elements or any(e.has_form("System`List", None) for e in x.elements):
                return None
            return _convergents(x.elements, evaluation)
        terms = _terms_of(x, None)
        if terms is None or isinstance(terms[-1], list):
            return None
        return _convergents([Integer(t) for t in terms], evaluation)

    def eval_count(self, x, n, evaluation):
        "Convergents[x_, n_Integer]"
        if not 0 < n.value <= MAX_TERMS:
            return None
        terms = _terms_of(x, n.value)
        if terms is None:
            return None
        return _convergents([Integer(t) for t in terms], evaluation)


def _simplest_between(low: Fraction, high: Fraction) -> Fraction:
    """The rational of least denominator in [low, high]."""
    if low <= 0 <= high:
        return Fraction(0)
    if high < 0:
        return -_simplest_between(-high, -low)
    whole = math.floor(low)
    if whole == low:
        return Fraction(whole)
    if whole + 1 <= high:
        return Fraction(whole + 1)
    return whole + 1 / _simplest_between(1 / (high - whole), 1 / (low - whole))


# Rationalize[x] takes the first convergent p/q within this constant over q^2 of x.
_CLOSE = Fraction(1, 10**4)


def _uncertainty(value: float) -> Fraction:
    """Half the spacing of machine reals at value: how far off value its true value may be."""
    return Fraction(math.ulp(value)) / 2


def _rationalize(value: float) -> Fraction | None:
    exact = Fraction(value)
    magnitude = abs(exact)
    terms = _fraction_terms(magnitude)
    for count in range(1, len(terms) + 1):
        candidate = _from_terms(terms[:count])
        off = abs(candidate - magnitude) + _uncertainty(value)
        if off < _CLOSE / candidate.denominator**2:
            return candidate if exact >= 0 else -candidate
    return None


def _within(value: float, tolerance: Fraction) -> Fraction:
    exact = Fraction(value)
    width = tolerance if tolerance else _uncertainty(value)
    return _simplest_between(exact - width, exact + width)


def _rationalized(expr, convert):
    """expr with each machine real in it replaced by the rational `convert` gives for it."""
    if type(expr) is Real:
        value = convert(expr.value)
        return expr if value is None else from_fraction(value)
    if isinstance(expr, Expression):
        return Expression(
            _rationalized(expr.head, convert), *(_rationalized(e, convert) for e in expr.elements)
        )
    return expr


class Rationalize(Builtin):
    """Rationalize[x]: x with each machine real in it replaced by a close rational, when one
    has a small enough denominator; Rationalize[x, dx]: by the rational of least denominator
    within dx of it (within its precision for dx = 0).

    >> Rationalize[0.25]
     = 1 / 4
    >> Rationalize[N[Pi]]
     = 3.14159
    >> Rationalize[Pi, 0.01]
     = 22 / 7
    >> Rationalize[N[Pi], 0]
     = 245850922 / 78256779
    >> Rationalize[0.5 x]
     = x / 2
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = (1, 2)
    messages = {"tol": "Tolerance specification `1` must be a non-negative number."}
    summary_text = "find a rational approximation"

    def eval(self, x, evaluation):
        "Rationalize[x_]"
        return _rationalized(x, _rationalize).evaluate(evaluation)

    def eval_tolerance(self, x, dx, evaluation):
        "Rationalize[x_, dx_]"
        tolerance = dx
        if type(dx) not in (Integer, Rational, Real):
            tolerance = Expression(Symbol("System`N"), dx).evaluate(evaluation)
        if type(tolerance) not in (Integer, Rational, Real) or tolerance.value < 0:
            evaluation.message("Rationalize", "tol", dx)
            return None
        if x.is_numeric() and not isinstance(x, (Integer, Rational, Real)):
            # an exact quantity such as Pi is approximated by its numeric value
            x = Expression(Symbol("System`N"), x).evaluate(evaluation)
        width = Fraction(tolerance.value)
        return _rationalized(x, lambda value: _within(value, width)).evaluate(evaluation)
