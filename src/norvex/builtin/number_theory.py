"""Primes, factorisation and the functions of the divisors of an integer, by SymPy's number
theory.

Inputs whose answer would take minutes are turned down with a message: a factorisation stops
at a composite part too large to split quickly, and prime counting and searching have bounds
on their arguments. SymPy's number theory is Python code here, so Ctrl-C stops it.
"""

from fractions import Fraction
from math import gcd

from norvex.builtin.integers import exact_value, overflow
from norvex.builtin.numbers import MAX_EXACT_BITS
from norvex.core.atoms import Integer, Rational, Real
from norvex.core.attributes import A_LISTABLE, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.libraries import sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue

_LISTABLE = A_LISTABLE | A_PROTECTED

# Composite parts up to this many bits SymPy splits within seconds; larger ones only when a
# bounded search finds a factor.
MAX_FULL_FACTOR_BITS = 120
# Trial division goes this far before the other methods.
TRIAL_LIMIT = 1 << 16
# Counting primes up to this takes SymPy seconds.
MAX_PRIME_PI = 10**11
# Primes are searched for at most this many steps away, and for at most this many steps times
# the cube of the bits of the start (what a step costs, roughly): a second or two.
MAX_NEXT_PRIME_STEPS = 10**5
MAX_NEXT_PRIME_WORK = 1 << 33
# Testing a number of more bits for primality takes SymPy more than seconds.
MAX_PRIMALITY_BITS = 1 << 14
# Lists of more divisors are not built.
MAX_DIVISORS = 10**6

_LARGE_MESSAGE = {"largp": "Argument `1` is too large for this implementation."}
_FACTOR_MESSAGE = {
    "lrg": "`1` has a composite factor of `2` digits, too large to split quickly.",
    **_LARGE_MESSAGE,
}


def prime_test(n: int, evaluation, symbol: str, argument: int | None = None) -> bool | None:
    """Whether n > 0 is prime, or None when n is too large to tell quickly, with a message of
    `symbol` naming `argument` (by default n)."""
    if n.bit_length() > MAX_PRIMALITY_BITS:
        evaluation.message(symbol, "largp", Integer(n if argument is None else argument))
        return None
    return sympy.isprime(n)


def _split(composite: int) -> int | None:
    """A proper factor of a composite number by a bounded search, or None."""
    return sympy.pollard_rho(composite, retries=2, max_steps=20000) or sympy.pollard_pm1(
        composite, B=20000
    )


def _small_factors(n: int) -> tuple[dict[int, int], int]:
    """The primes below the trial limit dividing n, with their exponents, and what is left of
    n without them."""
    found = {}
    for p in sympy.primerange(2, TRIAL_LIMIT):
        if n % p == 0:
            exponent = int(sympy.multiplicity(p, n))
            found[p] = exponent
            n //= p**exponent
    return found, n


def factor_integer(n: int, evaluation, symbol: str) -> dict[int, int] | None:
    """The prime factorisation {p: e} of n > 0, or None (with a message of `symbol`) when a
    part of it is too large to split or to test quickly."""
    if n.bit_length() > MAX_PRIMALITY_BITS:
        # SymPy's factorint would test the whole of n for primality first
        found, rest = _small_factors(n)
    else:
        found = sympy.factorint(n, limit=TRIAL_LIMIT, use_rho=False, use_pm1=False, use_ecm=False)
        rest = 1
    pending = [(rest, 1)] if rest > 1 else []
    pending.extend((p, e) for p, e in found.items() if p >= TRIAL_LIMIT)
    found = {p: e for p, e in found.items() if p < TRIAL_LIMIT}
    while pending:
        part, exponent = pending.pop()
        if part < TRIAL_LIMIT * TRIAL_LIMIT:
            found[part] = found.get(part, 0) + exponent
            continue
        power = sympy.perfect_power(part)
        if power:
            pending.append((power[0], exponent * power[1]))
            continue
        is_prime = prime_test(part, evaluation, symbol, n)
        if is_prime is None:
            return None
        if is_prime:
            found[part] = found.get(part, 0) + exponent
            continue
        if part.bit_length() <= MAX_FULL_FACTOR_BITS:
            pending.extend((p, e * exponent) for p, e in sympy.factorint(part).items())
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


def _group_order_factorable(n, evaluation, symbol: str) -> int | None:
    """|n| for an Integer n != 0 when both it and the order EulerPhi[n] of its group of units
    can be factored (orders and generators are found from these factors), else None."""
    value = _positive_factorable(n, evaluation, symbol)
    if value is None or factor_integer(int(sympy.totient(value)), evaluation, symbol) is None:
        return None
    return value


class PrimeQ(Builtin):
    """PrimeQ[n]: True when n is a prime number, or the negative of one.

    >> PrimeQ[7]
     = True
    >> PrimeQ[1]
     = False
    >> PrimeQ[-3]
     = True
    >> PrimeQ[2^89 - 1]
     = True
    """

    attributes = _LISTABLE
    expected_args = 1
    messages = _LARGE_MESSAGE
    summary_text = "test whether a number is prime"

    def eval(self, n, evaluation):
        "PrimeQ[n_]"
        if type(n) is not Integer:
            return SymbolFalse
        is_prime = prime_test(abs(n.value), evaluation, "PrimeQ")
        if is_prime is None:
            return None
        return SymbolTrue if is_prime else SymbolFalse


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

    >> NextPrime[10]
     = 11
    >> NextPrime[10, 3]
     = 17
    >> NextPrime[10, -1]
     = 7
    >> NextPrime[2, -1]
     = -2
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
        bits = abs(start).bit_length()
        if abs(k.value) * max(bits, 32) ** 3 > MAX_NEXT_PRIME_WORK:
            evaluation.message("NextPrime", "largp", x)
            return None
        step = 1 if k.value > 0 else -1
        for _ in range(abs(k.value)):
            start = _next_prime(start, step)
        return Integer(start)


class PrimePi(Builtin):
    """PrimePi[x]: the number of primes not greater than x.

    >> PrimePi[100]
     = 25
    >> PrimePi[10^9]
     = 50847534
    >> PrimePi[-3]
     = 0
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

    >> FactorInteger[60]
     = {{2, 2}, {3, 1}, {5, 1}}
    >> FactorInteger[-10/9]
     = {{-1, 1}, {2, 1}, {3, -2}, {5, 1}}
    >> FactorInteger[1]
     = {{1, 1}}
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

    >> Divisors[12]
     = {1, 2, 3, 4, 6, 12}
    >> Divisors[-6]
     = {1, 2, 3, 6}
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

    >> DivisorSigma[1, 6]
     = 12
    >> DivisorSigma[0, 12]
     = 6
    >> DivisorSigma[2, 4]
     = 21
    """

    attributes = _LISTABLE
    expected_args = 2
    messages = _FACTOR_MESSAGE
    summary_text = "divisor function"

    def eval(self, k, n, evaluation):
        "DivisorSigma[k_Integer, n_Integer]"
        if k.value < 0:
            return None
        if k.value * abs(n.value).bit_length() > MAX_EXACT_BITS:
            return overflow(evaluation)
        value = _positive_factorable(n, evaluation, "DivisorSigma")
        return None if value is None else Integer(int(sympy.divisor_sigma(value, k.value)))


class EulerPhi(Builtin):
    """EulerPhi[n]: the number of integers 1 .. n that have no divisor in common with n but 1.

    >> EulerPhi[10]
     = 4
    >> EulerPhi[1]
     = 1
    >> EulerPhi[-10]
     = 4
    >> EulerPhi[0]
     = 0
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
        return None if value is None else Integer(int(sympy.totient(value)))


class MoebiusMu(Builtin):
    """MoebiusMu[n]: 0 when a square divides n, else 1 or -1 for an even or odd number of prime
    factors.

    >> MoebiusMu[6]
     = 1
    >> MoebiusMu[30]
     = -1
    >> MoebiusMu[12]
     = 0
    >> MoebiusMu[1]
     = 1
    """

    attributes = _LISTABLE
    expected_args = 1
    messages = _FACTOR_MESSAGE
    summary_text = "Möbius function"

    def eval(self, n, evaluation):
        "MoebiusMu[n_Integer]"
        value = _positive_factorable(n, evaluation, "MoebiusMu")
        return None if value is None else Integer(int(sympy.mobius(value)))


class PrimePowerQ(Builtin):
    """PrimePowerQ[n]: True when n is a power p^k, k >= 1, of a prime p (or its negative).

    >> PrimePowerQ[8]
     = True
    >> PrimePowerQ[12]
     = False
    >> PrimePowerQ[1]
     = False
    """

    attributes = _LISTABLE
    expected_args = 1
    messages = _LARGE_MESSAGE
    summary_text = "test whether a number is a prime power"

    def eval(self, n, evaluation):
        "PrimePowerQ[n_]"
        if type(n) is not Integer or abs(n.value) < 2:
            return SymbolFalse
        value = abs(n.value)
        if value.bit_length() > MAX_PRIMALITY_BITS:
            evaluation.message("PrimePowerQ", "largp", n)
            return None
        power = sympy.perfect_power(value)
        base = power[0] if power else value
        return SymbolTrue if sympy.isprime(base) else SymbolFalse


class SquareFreeQ(Builtin):
    """SquareFreeQ[expr]: True when no square of a prime (or, for a polynomial, of a
    non-constant polynomial) divides expr.

    >> SquareFreeQ[10]
     = True
    >> SquareFreeQ[12]
     = False
    >> SquareFreeQ[x^2 + 2 x + 1]
     = False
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


class IntegerExponent(Builtin):
    """IntegerExponent[n, b]: the highest power of b that divides n; IntegerExponent[n]: of 10,
    the number of zeros at the end of n.

    >> IntegerExponent[48, 2]
     = 4
    >> IntegerExponent[1000]
     = 3
    >> IntegerExponent[0, 2]
     = Infinity
    """

    attributes = _LISTABLE
    expected_args = (1, 2)
    messages = {"ibase": "Base `1` is not an integer greater than 1."}
    summary_text = "number of trailing zeros in a base"

    def eval(self, n, evaluation):
        "IntegerExponent[n_Integer]"
        return self.eval_base(n, Integer(10), evaluation)

    def eval_base(self, n, base, evaluation):
        "IntegerExponent[n_Integer, base_]"
        if type(base) is not Integer or base.value < 2:
            evaluation.message("IntegerExponent", "ibase", base)
            return None
        if n.value == 0:
            return Symbol("System`Infinity")
        return Integer(int(sympy.multiplicity(base.value, abs(n.value))))


class _FactorCount(Builtin):
    attributes = _LISTABLE
    expected_args = 1
    messages = _FACTOR_MESSAGE
    # whether each prime counts as often as it divides
    with_multiplicity = True

    def eval(self, n, evaluation):
        "%(name)s[n_Integer]"
        if n.value == 0:
            return None
        factors = factor_integer(abs(n.value), evaluation, self.get_name())
        if factors is None:
            return None
        return Integer(sum(factors.values()) if self.with_multiplicity else len(factors))


class PrimeOmega(_FactorCount):
    """PrimeOmega[n]: the number of prime factors of n, each counted as often as it divides n.

    >> PrimeOmega[12]
     = 3
    >> PrimeOmega[1]
     = 0
    """

    summary_text = "number of prime factors counted with multiplicity"


class PrimeNu(_FactorCount):
    """PrimeNu[n]: the number of distinct primes dividing n.

    >> PrimeNu[12]
     = 2
    >> PrimeNu[1]
     = 0
    """

    summary_text = "number of distinct primes"
    with_multiplicity = False


class JacobiSymbol(Builtin):
    """JacobiSymbol[n, m]: the Jacobi symbol of n over the odd positive m (the Legendre symbol
    for a prime m): 1, -1, or 0 when they have a common divisor.

    >> JacobiSymbol[2, 7]
     = 1
    >> JacobiSymbol[3, 7]
     = -1
    >> JacobiSymbol[7, 21]
     = 0
    """

    attributes = _LISTABLE
    expected_args = 2
    summary_text = "Jacobi symbol"

    def eval(self, n, m, evaluation):
        "JacobiSymbol[n_Integer, m_Integer]"
        if m.value <= 0 or m.value % 2 == 0:
            return None
        return Integer(int(sympy.jacobi_symbol(n.value, m.value)))


class MultiplicativeOrder(Builtin):
    """MultiplicativeOrder[k, n]: the least e > 0 with k^e = 1 modulo n; unevaluated when k and
    n have a common divisor.

    >> MultiplicativeOrder[2, 7]
     = 3
    >> MultiplicativeOrder[10, 7]
     = 6
    """

    attributes = _LISTABLE
    expected_args = 2
    messages = _FACTOR_MESSAGE
    summary_text = "multiplicative order of an integer modulo n"

    def eval(self, k, n, evaluation):
        "MultiplicativeOrder[k_Integer, n_Integer]"
        modulus = abs(n.value)
        if modulus < 2 or gcd(k.value, modulus) != 1:
            return None
        if _group_order_factorable(n, evaluation, "MultiplicativeOrder") is None:
            return None
        return Integer(int(sympy.n_order(k.value % modulus, modulus)))


class PrimitiveRoot(Builtin):
    """PrimitiveRoot[n]: the least generator of the multiplicative group modulo n; unevaluated
    when n has none.

    >> PrimitiveRoot[7]
     = 3
    >> PrimitiveRoot[9]
     = 2
    >> PrimitiveRoot[8]
     = PrimitiveRoot[8]
    """

    attributes = _LISTABLE
    expected_args = 1
    messages = _FACTOR_MESSAGE
    summary_text = "primitive root of an integer"

    def eval(self, n, evaluation):
        "PrimitiveRoot[n_Integer]"
        if n.value < 2 or _group_order_factorable(n, evaluation, "PrimitiveRoot") is None:
            return None
        root = sympy.primitive_root(n.value)
        return None if root is None else Integer(int(root))
