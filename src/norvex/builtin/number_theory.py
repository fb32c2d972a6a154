"""Primes, factorisation and the functions of the divisors of an integer, by SymPy's number
theory.

Inputs whose answer would take minutes are turned down with a message: a factorisation stops
at a composite part too large to split quickly, and prime counting and searching have bounds
on their arguments. SymPy's number theory is Python code here, so Ctrl-C stops it.
"""

from fractions import Fraction

import sympy
from sympy.functions.combinatorial.numbers import divisor_sigma, mobius, totient
from sympy.ntheory import factorint, isprime, perfect_power, pollard_pm1, pollard_rho

from norvex.builtin.integers import exact_value
from norvex.core.atoms import Integer, Rational, Real
from norvex.core.attributes import A_LISTABLE, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.list import ListExpression
from norvex.core.symbols import SymbolFalse, SymbolTrue

_LISTABLE = A_LISTABLE | A_PROTECTED

# Composite parts up to this many bits SymPy splits within seconds; larger ones only when a
# bounded search finds a factor.
MAX_FULL_FACTOR_BITS = 120
# Trial division goes this far before the other methods.
TRIAL_LIMIT = 1 << 16
# Counting primes up to this takes SymPy seconds.
MAX_PRIME_PI = 10**11
# Primes are searched for among numbers of at most this many bits, at most this many steps away.
MAX_NEXT_PRIME_BITS = 4096
MAX_NEXT_PRIME_STEPS = 10**5
# Lists of more divisors are not built.
MAX_DIVISORS = 10**6

_FACTOR_MESSAGE = {"lrg": "`1` has a composite factor of `2` digits, too large to split quickly."}


def _split(composite: int) -> int | None:
    """A proper factor of a composite number by a bounded search, or None."""
    return pollard_rho(composite, retries=2, max_steps=20000) or pollard_pm1(composite, B=20000)


def factor_integer(n: int, evaluation, symbol: str) -> dict[int, int] | None:
    """The prime factorisation {p: e} of n > 0, or None (with a message of `symbol`) when a
    composite part of it is too large to split quickly."""
    found: dict[int, int] = {}
    pending = list(
        factorint(n, limit=TRIAL_LIMIT, use_rho=False, use_pm1=False, use_ecm=False).items()
    )
    while pending:
        part, exponent = pending.pop()
        if part < TRIAL_LIMIT * TRIAL_LIMIT or isprime(part):
            found[part] = found.get(part, 0) + exponent
            continue
        power = perfect_power(part)
        if power:
            pending.append((power[0], exponent * power[1]))
            continue
        if part.bit_length() <= MAX_FULL_FACTOR_BITS:
            pending.extend((p, e * exponent) for p, e in factorint(part).items())
            continue
        factor = _split(part)
        if not factor:
            evaluation.message(symbol, "lrg", Integer(n), Integer(len(str(part))))
            return None
        pending.extend([(factor, exponent), (part // factor, exponent)])
    return dict(sorted(found.items()))


def _positive_factorable(n, evaluation, symbol: str) -> int | None:
    """|n| for an Integer n != 0 whose factorisation can be worked out, else None."""
    if type(n) is not Integer or n.value == 0:
        return None
    if factor_integer(abs(n.value), evaluation, symbol) is None:
        return None
    return abs(n.value)


class PrimeQ(Builtin):
    """PrimeQ[n]: True when n is a prime number, or the negative of one.

    PrimeQ[7] is True, PrimeQ[1] is False, PrimeQ[-3] is True, PrimeQ[2^89 - 1] is True.
    """

    attributes = _LISTABLE
    expected_args = 1
    summary_text = "test whether a number is prime"

    def eval(self, n, evaluation):
        "PrimeQ[n_]"
        if type(n) is not Integer:
            return SymbolFalse
        return SymbolTrue if isprime(abs(n.value)) else SymbolFalse


def _next_prime(n: int, step: int) -> int:
    """The next prime after n upwards (step 1) or downwards (step -1), among the primes and
    their negatives."""
    if step > 0:
        if n >= -2:
            return int(sympy.nextprime(max(n, 1)))
        return -int(sympy.prevprime(-n))
    if n <= 2:
        return -int(sympy.nextprime(max(-n, 1)))
    return int(sympy.prevprime(n))


class NextPrime(Builtin):
    """NextPrime[x]: the least prime above x; NextPrime[x, k]: the k-th prime above x (below x
    for a negative k), the negatives of primes counting as primes.

    NextPrime[10] is 11, NextPrime[10, 3] is 17, NextPrime[10, -1] is 7, NextPrime[2, -1] is -2.
    """

    attributes = _LISTABLE
    expected_args = (1, 2)
    messages = {"largp": "Argument `1` is too large for this implementation."}
    summary_text = "next prime"

    def eval(self, x, evaluation):
        "NextPrime[x_]"
        return self.eval_steps(x, Integer(1), evaluation)

    def eval_steps(self, x, k, evaluation):
        "NextPrime[x_, k_Integer]"
        if type(x) not in (Integer, Rational, Real) or k.value == 0:
            return None
        if abs(k.value) > MAX_NEXT_PRIME_STEPS:
            evaluation.message("NextPrime", "largp", k)
            return None
        value = Fraction(x.value)
        # From a non-integer x the search starts at the whole number on the far side of it.
        start = int(value // 1) if k.value > 0 else -int(-value // 1)
        if abs(start).bit_length() > MAX_NEXT_PRIME_BITS:
            evaluation.message("NextPrime", "largp", x)
            return None
        step = 1 if k.value > 0 else -1
        for _ in range(abs(k.value)):
            start = _next_prime(start, step)
        return Integer(start)


class PrimePi(Builtin):
    """PrimePi[x]: the number of primes not greater than x.

    PrimePi[100] is 25, PrimePi[10^9] is 50847534, PrimePi[-3] is 0.
    """

    attributes = _LISTABLE
    expected_args = 1
    messages = {"largp": "Argument `1` is too large for this implementation."}
    summary_text = "amount of prime numbers less than or equal to x"

    def eval(self, x, evaluation):
        "PrimePi[x_]"
        if type(x) not in (Integer, Rational, Real):
            return None
        if x.value > MAX_PRIME_PI:
            evaluation.message("PrimePi", "largp", x)
            return None
        bound = int(Fraction(x.value) // 1)
        return Integer(int(sympy.primepi(bound)) if bound >= 2 else 0)


def _factor_list(factors: dict[int, int]) -> ListExpression:
    return ListExpression(
        *(ListExpression(Integer(p), Integer(e)) for p, e in sorted(factors.items()))
    )


class FactorInteger(Builtin):
    """FactorInteger[n]: the list of {p, e} for the primes p dividing n, with their exponents e;
    a negative n has the factor {-1, 1}, a rational n negative exponents for its denominator.

    FactorInteger[60] is {{2, 2}, {3, 1}, {5, 1}}, FactorInteger[-10/9] is
    {{-1, 1}, {2, 1}, {3, -2}, {5, 1}}, FactorInteger[1] is {{1, 1}}.
    """

    attributes = _LISTABLE
    expected_args = 1
    messages = _FACTOR_MESSAGE
    summary_text = "list of prime factors and exponents"

    def eval(self, n, evaluation):
        "FactorInteger[n_]"
        value = exact_value(n)
        if value is None:
            return None
        if value.numerator in (0, 1, -1) and value.denominator == 1:
            return ListExpression(ListExpression(Integer(value.numerator), Integer(1)))
        factors: dict[int, int] = {-1: 1} if value < 0 else {}
        for part, sign in ((abs(value.numerator), 1), (value.denominator, -1)):
            if part == 1:
                continue
            found = factor_integer(part, evaluation, "FactorInteger")
            if found is None:
                return None
            factors.update({p: sign * e for p, e in found.items()})
        return _factor_list(factors)


class Divisors(Builtin):
    """Divisors[n]: the positive integers dividing n, in ascending order.

    Divisors[12] is {1, 2, 3, 4, 6, 12}, Divisors[-6] is {1, 2, 3, 6}.
    """

    attributes = _LISTABLE
    expected_args = 1
    messages = {
        **_FACTOR_MESSAGE,
        "size": "A list of `1` divisors is too long to be built.",
    }
    summary_text = "integer divisors"

    def eval(self, n, evaluation):
        "Divisors[n_Integer]"
        value = _positive_factorable(n, evaluation, "Divisors")
        if value is None:
            return None
        count = int(sympy.divisor_count(value))
        if count > MAX_DIVISORS:
            evaluation.message("Divisors", "size", Integer(count))
            return None
        return ListExpression(*(Integer(d) for d in sympy.divisors(value)))


class DivisorSigma(Builtin):
    """DivisorSigma[k, n]: the sum of the k-th powers of the divisors of n.

    DivisorSigma[1, 6] is 12, DivisorSigma[0, 12] is 6, DivisorSigma[2, 4] is 21.
    """

    attributes = _LISTABLE
    expected_args = 2
    messages = _FACTOR_MESSAGE
    summary_text = "divisor function"

    def eval(self, k, n, evaluation):
        "DivisorSigma[k_Integer, n_Integer]"
        if k.value < 0:
            return None
        value = _positive_factorable(n, evaluation, "DivisorSigma")
        return None if value is None else Integer(int(divisor_sigma(value, k.value)))


class EulerPhi(Builtin):
    """EulerPhi[n]: the number of integers 1 .. n that have no divisor in common with n but 1.

    EulerPhi[10] is 4, EulerPhi[1] is 1, EulerPhi[-10] is 4, EulerPhi[0] is 0.
    """

    attributes = _LISTABLE
    expected_args = 1
    messages = _FACTOR_MESSAGE
    summary_text = "Euler totient function"

    def eval(self, n, evaluation):
        "EulerPhi[n_Integer]"
        if n.value == 0:
            return Integer(0)
        value = _positive_factorable(n, evaluation, "EulerPhi")
        return None if value is None else Integer(int(totient(value)))


class MoebiusMu(Builtin):
    """MoebiusMu[n]: 0 when a square divides n, else 1 or -1 for an even or odd number of prime
    factors.

    MoebiusMu[6] is 1, MoebiusMu[30] is -1, MoebiusMu[12] is 0, MoebiusMu[1] is 1.
    """

    attributes = _LISTABLE
    expected_args = 1
    messages = _FACTOR_MESSAGE
    summary_text = "Möbius function"

    def eval(self, n, evaluation):
        "MoebiusMu[n_Integer]"
        value = _positive_factorable(n, evaluation, "MoebiusMu")
        return None if value is None else Integer(int(mobius(value)))


class PrimePowerQ(Builtin):
    """PrimePowerQ[n]: True when n is a power p^k, k >= 1, of a prime p (or its negative).

    PrimePowerQ[8] is True, PrimePowerQ[12] is False, PrimePowerQ[1] is False.
    """

    attributes = _LISTABLE
    expected_args = 1
    summary_text = "test whether a number is a prime power"

    def eval(self, n, evaluation):
        "PrimePowerQ[n_]"
        if type(n) is not Integer or abs(n.value) < 2:
            return SymbolFalse
        value = abs(n.value)
        power = perfect_power(value)
        base = power[0] if power else value
        return SymbolTrue if isprime(base) else SymbolFalse


class SquareFreeQ(Builtin):
    """SquareFreeQ[expr]: True when no square of a prime (or, for a polynomial, of a
    non-constant polynomial) divides expr.

    SquareFreeQ[10] is True, SquareFreeQ[12] is False, SquareFreeQ[x^2 + 2 x + 1] is False.
    """

    attributes = _LISTABLE
    expected_args = 1
    messages = _FACTOR_MESSAGE
    summary_text = "test whether an expression is square free"

    def eval(self, expr, evaluation):
        "SquareFreeQ[expr_]"
        if type(expr) is Integer:
            if expr.value == 0:
                return SymbolFalse
            factors = factor_integer(abs(expr.value), evaluation, "SquareFreeQ")
            if factors is None:
                return None
            return SymbolTrue if all(e == 1 for e in factors.values()) else SymbolFalse
        if type(expr) is Rational or expr.is_numeric():
            return SymbolFalse
        converted = expr.to_sympy()
        if converted is None or not converted.free_symbols or not converted.is_polynomial():
            return SymbolFalse
        try:
            _, factors = sympy.sqf_list(converted)
        except sympy.PolynomialError:
            return SymbolFalse
        return SymbolTrue if all(e == 1 for _, e in factors) else SymbolFalse
