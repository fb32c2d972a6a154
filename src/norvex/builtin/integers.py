"""Division of integers and what follows from it: Mod, Quotient, GCD, LCM, modular powers and
inverses, the Chinese remainder, divisibility and parity."""

from fractions import Fraction
from functools import reduce
from math import gcd, lcm

from norvex.builtin.rounding import evaluated, round_number
from norvex.core.atoms import Integer, Integer0, Rational, Real, from_fraction
from norvex.core.attributes import (
    A_FLAT,
    A_LISTABLE,
    A_NUMERIC_FUNCTION,
    A_ONE_IDENTITY,
    A_ORDERLESS,
    A_PROTECTED,
)
from norvex.core.builtin import Builtin, Test
from norvex.core.expression import Expression
from norvex.core.libraries import sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue
from norvex.core.systemsymbols import SymbolComplexInfinity, SymbolIndeterminate

_NUMERIC = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
_COMMON = A_FLAT | A_LISTABLE | A_ONE_IDENTITY | A_ORDERLESS | A_PROTECTED


def overflow(evaluation):
    """Overflow[], reported: an exact result too large to be worked out."""
    evaluation.message("Overflow", "ovfl")
    return Expression(Symbol("System`Overflow"))


def exact_value(x) -> Fraction | None:
    """The value of an Integer or Rational as a Fraction, else None."""
    if type(x) is Integer:
        return Fraction(x.value)
    if type(x) is Rational:
        return x.value
    return None


def integer_values(items) -> list[int] | None:
    """The values of a sequence of Integers, or None when one is something else."""
    values = []
    for item in items:
        if type(item) is not Integer:
            return None
        values.append(item.value)
    return values


def _real_numbers(*items) -> bool:
    return all(type(item) in (Integer, Rational, Real) for item in items)


def _floored_ratio(m, n, d, evaluation):
    """Floor[(m - d) / n] for numeric m, n, d, or None when it cannot be told."""
    values = [exact_value(x) for x in (m, n, d)]
    if all(value is not None for value in values):
        return Integer((values[0] - values[2]) // values[1])
    if not all(x.is_numeric() for x in (m, n, d)):
        return None
    shifted = evaluated(
        "Plus", m, evaluated("Times", Integer(-1), d, evaluation=evaluation), evaluation=evaluation
    )
    ratio = evaluated(
        "Times",
        shifted,
        evaluated("Power", n, Integer(-1), evaluation=evaluation),
        evaluation=evaluation,
    )
    return round_number(ratio, "Floor", evaluation)


def _mod(m, n, d, evaluation):
    """m - n Floor[(m - d) / n]: the remainder of m on division by n, in [d, d + n)."""
    if not all(x.is_numeric() for x in (m, n, d)):
        return None
    if n.is_zero:
        evaluation.message("Mod", "indet", Expression(Symbol("System`Mod"), m, n))
        return SymbolIndeterminate
    values = [exact_value(x) for x in (m, n, d)]
    if all(value is not None for value in values):
        m_value, n_value, d_value = values
        return from_fraction(m_value - n_value * ((m_value - d_value) // n_value))
    if _real_numbers(m, n, d):
        m_value, n_value, d_value = (float(x.value) for x in (m, n, d))
        # the remainder of floats is exact, where m - n Floor[m / n] would round
        return Real(d_value + (m_value - d_value) % n_value)
    quotient = _floored_ratio(m, n, d, evaluation)
    if quotient is None:
        return None
    subtracted = evaluated("Times", Integer(-1), n, quotient, evaluation=evaluation)
    return evaluated("Plus", m, subtracted, evaluation=evaluation)


class Mod(Builtin):
    """Mod[m, n]: the remainder of m on division by n, with the sign of n; Mod[m, n, d]: the
    remainder in the range d to d + n.

    >> Mod[7, 3]
     = 1
    >> Mod[-7, 3]
     = 2
    >> Mod[7, 3, 1]
     = 1
    >> Mod[5.5, 2]
     = 1.5
    >> Mod[x, 3]
     = Mod[x, 3]
    """

    attributes = _NUMERIC
    expected_args = (2, 3)
    messages = {"indet": "Indeterminate expression `1` encountered."}
    summary_text = "the remainder on division"

    def eval(self, m, n, evaluation):
        "Mod[m_, n_]"
        return _mod(m, n, Integer0, evaluation)

    def eval_offset(self, m, n, d, evaluation):
        "Mod[m_, n_, d_]"
        return _mod(m, n, d, evaluation)


def _quotient(m, n, d, evaluation):
    if not all(x.is_numeric() for x in (m, n, d)):
        return None
    if n.is_zero:
        evaluation.message("Quotient", "infy", Expression(Symbol("System`Quotient"), m, n))
        return SymbolComplexInfinity
    if _real_numbers(m, n, d) and not all(exact_value(x) is not None for x in (m, n, d)):
        m_value, n_value, d_value = (float(x.value) for x in (m, n, d))
        return Integer(int((m_value - d_value) // n_value))
    return _floored_ratio(m, n, d, evaluation)


class Quotient(Builtin):
    """Quotient[m, n]: the whole number of times n goes into m, Floor[m / n]; Quotient[m, n, d]:
    Floor[(m - d) / n].

    >> Quotient[17, 5]
     = 3
    >> Quotient[-17, 5]
     = -4
    >> Quotient[7.5, 2]
     = 3
    """

    attributes = _NUMERIC
    expected_args = (2, 3)
    messages = {"infy": "Infinite expression `1` encountered."}
    summary_text = "integer quotient"

    def eval(self, m, n, evaluation):
        "Quotient[m_, n_]"
        return _quotient(m, n, Integer0, evaluation)

    def eval_offset(self, m, n, d, evaluation):
        "Quotient[m_, n_, d_]"
        return _quotient(m, n, d, evaluation)


class QuotientRemainder(Builtin):
    """QuotientRemainder[m, n]: {Quotient[m, n], Mod[m, n]}.

    >> QuotientRemainder[17, 5]
     = {3, 2}
    >> QuotientRemainder[-17, 5]
     = {-4, 3}
    """

    attributes = _NUMERIC
    expected_args = 2
    messages = {"divz": "The argument `1` in `2` should be nonzero."}
    summary_text = "integer quotient and remainder"

    def eval(self, m, n, evaluation):
        "QuotientRemainder[m_, n_]"
        if not (m.is_numeric() and n.is_numeric()):
            return None
        if n.is_zero:
            expr = Expression(Symbol("System`QuotientRemainder"), m, n)
            evaluation.message("QuotientRemainder", "divz", n, expr)
            return None
        quotient = _quotient(m, n, Integer0, evaluation)
        remainder = _mod(m, n, Integer0, evaluation)
        if quotient is None or remainder is None:
            return None
        return ListExpression(quotient, remainder)


def _exact_values(items) -> list[Fraction] | None:
    values = [exact_value(item) for item in items]
    return None if any(value is None for value in values) else values


def _gcd_of(values: list[Fraction]) -> Fraction:
    # The greatest common divisor of fractions: that of the numerators over the least common
    # multiple of the denominators.
    numerator = reduce(gcd, (value.numerator for value in values), 0)
    denominator = reduce(lcm, (value.denominator for value in values), 1)
    return Fraction(numerator, denominator)


def _lcm_of(values: list[Fraction]) -> Fraction:
    if any(value == 0 for value in values):
        return Fraction(0)
    numerator = reduce(lcm, (abs(value.numerator) for value in values), 1)
    denominator = reduce(gcd, (value.denominator for value in values), 0)
    return Fraction(numerator, denominator or 1)


class _Common(Builtin):
    attributes = _COMMON

    def eval(self, items, evaluation):
        "%(name)s[items___]"
        values = _exact_values(items.get_sequence())
        return None if values is None else from_fraction(self.common(values))


class GCD(_Common):
    """GCD[n1, n2, ...]: the greatest common divisor of integers (or rationals).

    >> GCD[12, 18]
     = 6
    >> GCD[1/2, 3/4]
     = 1 / 4
    >> GCD[]
     = 0
    """

    summary_text = "greatest common divisor"
    common = staticmethod(_gcd_of)


class LCM(_Common):
    """LCM[n1, n2, ...]: the least common multiple of integers (or rationals).

    >> LCM[4, 6]
     = 12
    >> LCM[1/2, 3/4]
     = 3 / 2
    >> LCM[]
     = 1
    """

    summary_text = "least common multiple"
    common = staticmethod(_lcm_of)


class ExtendedGCD(Builtin):
    """ExtendedGCD[n1, n2, ...]: {g, {r1, r2, ...}} with g the greatest common divisor of the
    integers and r1 n1 + r2 n2 + ... = g.

    >> ExtendedGCD[3, 5]
     = {1, {2, -1}}
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = (1, None)
    summary_text = "extended greatest common divisor"

    def eval(self, items, evaluation):
        "ExtendedGCD[items__]"
        values = integer_values(items.get_sequence())
        if values is None:
            return None
        g, coefficients = abs(values[0]), [1 if values[0] >= 0 else -1]
        for value in values[1:]:
            # g' = r g + s value; the earlier coefficients scale by r.
            r, s, g = sympy.core.intfunc.igcdex(g, value)
            coefficients = [c * r for c in coefficients] + [s]
        return ListExpression(Integer(g), ListExpression(*(Integer(c) for c in coefficients)))


# A modular power costs about the bits of the exponent times the square of the bits of the
# modulus; beyond this it takes more than seconds.
MAX_POWER_MOD_WORK = 1 << 40


class PowerMod(Builtin):
    """PowerMod[a, b, m]: a ^ b modulo m, worked out without the full power; a negative b takes
    a power of the inverse of a modulo m.

    >> PowerMod[2, 10, 1000]
     = 24
    >> PowerMod[3, -1, 7]
     = 5
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = 3
    messages = {
        "ninv": "`1` is not invertible modulo `2`.",
        "divz": "The argument `1` in `2` should be nonzero.",
        "largp": "The arguments of `1` are too large for this implementation.",
    }
    summary_text = "modular exponentiation"

    def eval(self, a, b, m, evaluation):
        "PowerMod[a_Integer, b_Integer, m_Integer]"
        if m.value == 0:
            evaluation.message(
                "PowerMod", "divz", m, Expression(Symbol("System`PowerMod"), a, b, m)
            )
            return None
        if b.value < 0 and gcd(a.value, m.value) != 1:
            evaluation.message("PowerMod", "ninv", a, m)
            return None
        if abs(b.value).bit_length() * abs(m.value).bit_length() ** 2 > MAX_POWER_MOD_WORK:
            evaluation.message("PowerMod", "largp", Expression(Symbol("System`PowerMod"), a, b, m))
            return None
        return Integer(pow(a.value, b.value, m.value))


class ModularInverse(Builtin):
    """ModularInverse[k, n]: the number r in 0 .. n - 1 with r k = 1 modulo n; unevaluated when
    k and n have a common divisor.

    >> ModularInverse[3, 7]
     = 5
    >> ModularInverse[2, 4]
     = ModularInverse[2, 4]
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = 2
    summary_text = "modular inverse"

    def eval(self, k, n, evaluation):
        "ModularInverse[k_Integer, n_Integer]"
        if n.value == 0 or gcd(k.value, n.value) != 1:
            return None
        return Integer(pow(k.value, -1, n.value))


class ChineseRemainder(Builtin):
    """ChineseRemainder[{r1, r2, ...}, {m1, m2, ...}]: the least non-negative x with x = ri
    modulo mi for every i; unevaluated when there is none.

    >> ChineseRemainder[{2, 3, 2}, {3, 5, 7}]
     = 23
    """

    attributes = A_PROTECTED
    expected_args = 2
    summary_text = "solve simultaneous congruences"

    def eval(self, remainders, moduli, evaluation):
        "ChineseRemainder[remainders_List, moduli_List]"
        r = integer_values(remainders.elements)
        m = integer_values(moduli.elements)
        if r is None or m is None or len(r) != len(m) or not r or any(x <= 0 for x in m):
            return None
        solution = sympy.ntheory.modular.solve_congruence(*zip(r, m, strict=True))
        return None if solution is None else Integer(solution[0])


class Divisible(Builtin):
    """Divisible[n, m]: True when n is an integer multiple of m.

    >> Divisible[10, 5]
     = True
    >> Divisible[10, 4]
     = False
    >> Divisible[3/2, 1/2]
     = True
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = 2
    messages = {"divz": "The argument `1` in `2` should be nonzero."}
    summary_text = "test whether one number is divisible by another"

    def eval(self, n, m, evaluation):
        "Divisible[n_, m_]"
        values = _exact_values((n, m))
        if values is None:
            return None
        if values[1] == 0:
            evaluation.message("Divisible", "divz", m, Expression(Symbol("System`Divisible"), n, m))
            return None
        return SymbolTrue if (values[0] / values[1]).denominator == 1 else SymbolFalse


class CoprimeQ(Builtin):
    """CoprimeQ[n1, n2, ...]: True when no two of the integers have a common divisor but 1.

    >> CoprimeQ[8, 15]
     = True
    >> CoprimeQ[6, 9]
     = False
    >> CoprimeQ[4, 9, 25]
     = True
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = (1, None)
    summary_text = "test whether elements are relatively prime"

    def eval(self, items, evaluation):
        "CoprimeQ[items__]"
        values = _exact_values(items.get_sequence())
        if values is None or any(value.denominator != 1 for value in values):
            return SymbolFalse
        if len(values) == 1:
            return SymbolTrue if abs(values[0]) == 1 else SymbolFalse
        pairs = ((a, b) for i, a in enumerate(values) for b in values[i + 1 :])
        coprime = all(gcd(a.numerator, b.numerator) == 1 for a, b in pairs)
        return SymbolTrue if coprime else SymbolFalse


class EvenQ(Test):
    """EvenQ[expr]: True when expr is an even integer.

    >> EvenQ[4]
     = True
    >> EvenQ[3]
     = False
    >> EvenQ[x]
     = False
    """

    summary_text = "test whether one number is divisible by 2"

    def test(self, expr) -> bool:
        return type(expr) is Integer and expr.value % 2 == 0


class OddQ(Test):
    """OddQ[expr]: True when expr is an odd integer.

    >> OddQ[3]
     = True
    >> OddQ[4]
     = False
    >> OddQ[2.]
     = False
    """

    summary_text = "test whether one number is not divisible by 2"

    def test(self, expr) -> bool:
        return type(expr) is Integer and expr.value % 2 == 1
