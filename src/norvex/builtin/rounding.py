"""Whole and fractional parts of numbers: Floor, Ceiling, Round, IntegerPart, FractionalPart,
and the numerator and denominator of numbers and expressions.

Numbers are rounded directly; an exact numeric quantity such as Pi or 10 Sqrt[2] is rounded by
SymPy, which works it out to as many digits as the decision takes.
"""

import math
from collections.abc import Callable
from fractions import Fraction

from norvex.core.atoms import Complex, Integer, Integer1, IntegerM1, Number, Rational, Real
from norvex.core.attributes import A_LISTABLE, A_NUMERIC_FUNCTION, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.libraries import sympy
from norvex.core.symbols import Symbol, SymbolPower, SymbolTimes
from norvex.core.systemsymbols import SymbolI

_ROUNDING = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED


def evaluated(head: str, *elements, evaluation):
    """head[elements...] evaluated."""
    return Expression(Symbol("System`" + head), *elements).evaluate(evaluation)


def _round_half_even(value: Fraction | float) -> int:
    # Python rounds a Fraction and a float to the even neighbour at exact halves.
    return round(value)


def _sympy_floor(value) -> "sympy.Expr":
    return sympy.floor(value)


def _sympy_ceiling(value) -> "sympy.Expr":
    return sympy.ceiling(value)


def _sympy_round_half_even(value) -> "sympy.Expr":
    # An exact quantity that is not rational is never at a half.
    return sympy.floor(value + sympy.Rational(1, 2))


def _truncate(value) -> "sympy.Expr":
    return sympy.floor(value) if value.is_nonnegative else sympy.ceiling(value)


# (rounding of a host number, rounding of a SymPy quantity) for each way to round.
_ROUNDINGS: dict[str, tuple[Callable, Callable]] = {
    "Floor": (math.floor, _sympy_floor),
    "Ceiling": (math.ceil, _sympy_ceiling),
    "Round": (_round_half_even, _sympy_round_half_even),
    "IntegerPart": (math.trunc, _truncate),
}


def _round_real(x, how: str):
    """The whole number that `how` rounds the real quantity x to, or None when x is not a real
    numeric quantity."""
    on_number, on_sympy = _ROUNDINGS[how]
    if type(x) is Integer:
        return x
    if type(x) in (Rational, Real):
        if type(x) is Real and not math.isfinite(x.value):
            return None
        return Integer(on_number(x.value))
    if isinstance(x, Number) or not x.is_numeric():
        return None
    converted = x.to_sympy()
    if converted is None or not converted.is_extended_real:
        return None
    result = on_sympy(converted)
    return Integer(int(result)) if result.is_Integer else None


def round_number(x, how: str, evaluation):
    """x rounded to a whole number (a Gaussian integer for a complex x) by `how`, or None when
    it stays as it is."""
    if x.has_form("System`DirectedInfinity", 1) and x.elements[0] in (Integer1, IntegerM1):
        # a real infinity rounds to itself
        return x
    if type(x) is Complex:
        real, imag = _round_real(x.real, how), _round_real(x.imag, how)
    else:
        result = _round_real(x, how)
        if result is not None or isinstance(x, Number) or not x.is_numeric():
            return result
        # a numeric quantity off the real line: each of its parts rounds on its own
        real, imag = (
            _round_real(evaluated(head, x, evaluation=evaluation), how) for head in ("Re", "Im")
        )
    if real is None or imag is None:
        return None
    imaginary = evaluated("Times", imag, SymbolI, evaluation=evaluation)
    return evaluated("Plus", real, imaginary, evaluation=evaluation)


def _round_to_multiple(x, a, how: str, evaluation):
    """a times x / a rounded: x rounded to a multiple of a."""
    if not (x.is_numeric() and a.is_numeric()) or a.is_zero:
        return None
    ratio = evaluated(
        "Times", x, evaluated("Power", a, Integer(-1), evaluation=evaluation), evaluation=evaluation
    )
    whole = round_number(ratio, how, evaluation)
    if whole is None:
        return None
    return evaluated("Times", a, whole, evaluation=evaluation)


class _Rounding(Builtin):
    attributes = _ROUNDING
    expected_args = (1, 2)

    def eval(self, x, evaluation):
        "%(name)s[x_]"
        return round_number(x, self.get_name().removeprefix("System`"), evaluation)

    def eval_multiple(self, x, a, evaluation):
        "%(name)s[x_, a_]"
        return _round_to_multiple(x, a, self.get_name().removeprefix("System`"), evaluation)


class Floor(_Rounding):
    """Floor[x]: the greatest whole number not greater than x; Floor[x, a]: the greatest multiple
    of a not greater than x.

    >> Floor[2.7]
     = 2
    >> Floor[-5/2]
     = -3
    >> Floor[Pi]
     = 3
    >> Floor[7, 5]
     = 5
    """

    summary_text = "greatest integer less than or equal to a number"


class Ceiling(_Rounding):
    """Ceiling[x]: the least whole number not less than x; Ceiling[x, a]: the least multiple of a
    not less than x.

    >> Ceiling[5/2]
     = 3
    >> Ceiling[-2.5]
     = -2
    >> Ceiling[7, 5]
     = 10
    """

    summary_text = "least integer greater than or equal to a number"


class Round(_Rounding):
    """Round[x]: the whole number nearest x, the even one at an exact half; Round[x, a]: the
    multiple of a nearest x.

    >> Round[2.5]
     = 2
    >> Round[3.5]
     = 4
    >> Round[7, 5]
     = 5
    >> Round[3.14159, 0.01]
     = 3.14
    """

    summary_text = "closest integer or multiple"


class IntegerPart(Builtin):
    """IntegerPart[x]: x with its fractional digits dropped, rounded towards zero.

    >> IntegerPart[2.7]
     = 2
    >> IntegerPart[-7/2]
     = -3
    >> IntegerPart[Pi]
     = 3
    """

    attributes = _ROUNDING
    expected_args = 1
    summary_text = "integer part"

    def eval(self, x, evaluation):
        "IntegerPart[x_]"
        return round_number(x, "IntegerPart", evaluation)


class FractionalPart(Builtin):
    """FractionalPart[x]: x less its integer part, with the sign of x.

    >> FractionalPart[2.5]
     = 0.5
    >> FractionalPart[-7/2]
     = -1 / 2
    >> FractionalPart[Pi]
     = -3 + Pi
    """

    attributes = _ROUNDING
    expected_args = 1
    summary_text = "fractional part"

    def eval(self, x, evaluation):
        "FractionalPart[x_]"
        if x.has_form("System`DirectedInfinity", 1):
            return None
        whole = round_number(x, "IntegerPart", evaluation)
        if whole is None:
            return None
        negated = evaluated("Times", Integer(-1), whole, evaluation=evaluation)
        return evaluated("Plus", x, negated, evaluation=evaluation)


# -- numerator and denominator ------------------------------------------------------------------


def _negative_exponent(factor):
    """For a factor b ^ e whose exponent e is a negative number (or a product with a negative
    coefficient), b ^ -e; else None."""
    if (
        type(factor) is not Expression
        or factor.head is not SymbolPower
        or len(factor.elements) != 2
    ):
        return None
    base, exponent = factor.elements
    coefficient = exponent
    if type(exponent) is Expression and exponent.head is SymbolTimes and exponent.elements:
        coefficient = exponent.elements[0]
    if not isinstance(coefficient, (Integer, Rational, Real)) or coefficient.value >= 0:
        return None
    return Expression(SymbolPower, base, Expression(SymbolTimes, Integer(-1), exponent))


def _split_fraction(expr) -> tuple[list, list]:
    """The factors of the numerator and of the denominator of expr."""
    factors = expr.elements if type(expr) is Expression and expr.head is SymbolTimes else (expr,)
    upper, lower = [], []
    for factor in factors:
        if type(factor) is Rational:
            upper.append(factor.numerator)
            lower.append(factor.denominator)
            continue
        inverted = _negative_exponent(factor)
        if inverted is not None:
            lower.append(inverted)
        else:
            upper.append(factor)
    return upper, lower


def _product(factors: list, evaluation):
    if not factors:
        return Integer1
    return Expression(SymbolTimes, *factors).evaluate(evaluation)


class _FractionPart(Builtin):
    attributes = A_LISTABLE | A_PROTECTED
    expected_args = 1
    # 0 for the numerator, 1 for the denominator
    part = 0

    def eval(self, expr, evaluation):
        "%(name)s[expr_]"
        return _product(_split_fraction(expr)[self.part], evaluation)


class Numerator(_FractionPart):
    """Numerator[expr]: the factors of expr without negative exponents.

    >> Numerator[3/4]
     = 3
    >> Numerator[(x + 1)/(x - 1)]
     = 1 + x
    >> Numerator[a b^-2]
     = a
    """

    summary_text = "numerator of an expression"


class Denominator(_FractionPart):
    """Denominator[expr]: the factors of expr with negative exponents, made positive.

    >> Denominator[3/4]
     = 4
    >> Denominator[(x + 1)/(x - 1)]
     = -1 + x
    >> Denominator[x]
     = 1
    """

    summary_text = "denominator of an expression"
    part = 1
