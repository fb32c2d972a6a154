"""Counting functions: binomial and multinomial coefficients, the double factorial, Fibonacci
and Lucas numbers, Catalan, Stirling and Bernoulli numbers, and partitions.

Whole-number arguments are worked out exactly (SymPy's combinatorial numbers); inexact ones by
mpmath; symbolic ones stay as they are unless SymPy rewrites them. Exact results that would take
too long to work out end in Overflow[], as powers and factorials do.
"""

import math

from norvex.builtin.integers import integer_values, overflow
from norvex.builtin.numbers import MAX_EXACT_BITS, MAX_EXACT_FACTORIAL
from norvex.core.atoms import Integer, Number, Rational, Real
from norvex.core.attributes import A_LISTABLE, A_NUMERIC_FUNCTION, A_ORDERLESS, A_PROTECTED
from norvex.core.builtin import MPMathFunction
from norvex.core.convert.sympy import from_sympy
from norvex.core.libraries import imported, mpmath, sympy
from norvex.core.systemsymbols import SymbolComplexInfinity

# Beyond these the exact numbers take SymPy more than a second or two.
MAX_STIRLING = 2000
MAX_BERNOULLI = 20000
MAX_PARTITIONS = 10**8
# Fibonacci and Lucas numbers grow by log2 of the golden ratio bits a step.
MAX_FIBONACCI = int(MAX_EXACT_BITS / math.log2((1 + math.sqrt(5)) / 2))


# SymPy works out symbolic and exact non-integer arguments up to this size.
MAX_SYMBOLIC_ARGUMENT = 1000


def _too_large(arg) -> bool:
    return type(arg) in (Integer, Rational) and abs(arg.value) > MAX_SYMBOLIC_ARGUMENT


class _Counting(MPMathFunction):
    """A counting function: `exact` works out whole-number arguments; inexact numbers go to
    mpmath, anything else to SymPy."""

    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED

    def eval(self, z, evaluation):
        "%(name)s[z__]"
        args = z.get_sequence()
        if not self._takes(len(args)):
            return None
        values = integer_values(args)
        if values is not None:
            return self.exact(values, evaluation)
        if any(isinstance(arg, Number) and not arg.is_exact() for arg in args):
            return self.inexact(z, evaluation)
        return self.symbolic(z, evaluation)

    def _takes(self, count: int) -> bool:
        expected = self.expected_args
        if expected is None:
            return True
        least, most = (expected, expected) if isinstance(expected, int) else expected
        return least <= count and (most is None or count <= most)

    def exact(self, values: list[int], evaluation):
        return None

    def inexact(self, z, evaluation):
        """The value for arguments one of which is an inexact number: mpmath's, for a function
        mpmath has."""
        if self.mpmath_name is None:
            return None
        return MPMathFunction.eval(self, z, evaluation)

    def symbolic(self, z, evaluation):
        """The value for arguments not all whole numbers and none inexact: SymPy's, for
        arguments small enough that SymPy does not spend long on them."""
        if any(_too_large(arg) for arg in z.get_sequence()):
            return None
        return MPMathFunction.eval(self, z, evaluation)


def _binomial(n: int, k: int) -> int:
    """n choose k for whole numbers, negative n included."""
    if n >= 0:
        return math.comb(n, k) if 0 <= k <= n else 0
    if k >= 0:
        return (-1) ** k * math.comb(k - n - 1, k)
    if k <= n:
        return (-1) ** (n - k) * math.comb(-k - 1, n - k)
    return 0


def _binomial_bits(n: int, k: int) -> int:
    size = abs(n) + abs(k)
    return min(abs(k), abs(n - k)) * max(size, 2).bit_length()


class Binomial(_Counting):
    """Binomial[n, k]: the binomial coefficient, n! / (k! (n - k)!), for any numbers n and k.

    >> Binomial[5, 2]
     = 10
    >> Binomial[-3, 2]
     = 6
    >> Binomial[1/2, 3]
     = 1 / 16
    >> Binomial[n, 1]
     = n
    """

    expected_args = 2
    summary_text = "binomial coefficient"
    sympy_name = "binomial"
    mpmath_name = "binomial"
    rules = {"Binomial[n_, 0]": "1", "Binomial[n_, 1]": "n", "Binomial[n_, n_]": "1"}

    def exact(self, values, evaluation):
        n, k = values
        if _binomial_bits(n, k) > MAX_EXACT_BITS:
            return overflow(evaluation)
        return Integer(_binomial(n, k))


class Multinomial(_Counting):
    """Multinomial[n1, n2, ...]: (n1 + n2 + ...)! / (n1! n2! ...).

    >> Multinomial[2, 3]
     = 10
    >> Multinomial[1, 2, 3]
     = 60
    >> Multinomial[]
     = 1
    """

    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_ORDERLESS | A_PROTECTED
    summary_text = "multinomial coefficient"

    def eval_none(self, evaluation):
        "Multinomial[]"
        return Integer(1)

    def exact(self, values, evaluation):
        if any(value < 0 for value in values):
            return None
        if sum(values) > MAX_EXACT_FACTORIAL:
            return overflow(evaluation)
        result, total = 1, 0
        for value in values:
            total += value
            result *= math.comb(total, value)
        return Integer(result)

    def symbolic(self, z, evaluation):
        return None

    def inexact(self, z, evaluation):
        args = z.get_sequence()
        if not all(type(arg) in (Integer, Rational, Real) for arg in args):
            return None
        try:
            with mpmath.workdps(30):
                values = [mpmath.mpf(float(arg.value)) for arg in args]
                value = mpmath.gamma(sum(values) + 1)
                for v in values:
                    value /= mpmath.gamma(v + 1)
                number = float(value)
        except (ValueError, ZeroDivisionError):
            # a pole of the gamma function
            return None
        return Real(number) if math.isfinite(number) else None


class Factorial2(_Counting):
    """Factorial2[n] (n!!): the product n (n - 2) (n - 4) ... down to 1 or 2.

    >> Factorial2[7]
     = 105
    >> Factorial2[8]
     = 384
    >> Factorial2[0]
     = 1
    >> Factorial2[-3]
     = -1
    """

    expected_args = 1
    summary_text = "double factorial"
    sympy_name = "factorial2"
    mpmath_name = "fac2"

    def exact(self, values, evaluation):
        (n,) = values
        if n < 0 and n % 2 == 0:
            return SymbolComplexInfinity
        if n > 2 * MAX_EXACT_FACTORIAL:
            return overflow(evaluation)
        return from_sympy(sympy.factorial2(n))


def _alternating(n: int, parity: int) -> int:
    """The sign (-1) ^ (n + parity)."""
    return -1 if (n + parity) % 2 else 1


# Polynomials of higher degree are left as they are.
MAX_POLYNOMIAL_DEGREE = 1000


def _fibonacci_polynomial(n: int, x):
    if not 0 <= n <= MAX_POLYNOMIAL_DEGREE:
        return None
    if n == 0:
        return Integer(0)
    return from_sympy(sympy.expand(sympy.fibonacci(n, x)))


class Fibonacci(_Counting):
    """Fibonacci[n]: the n-th Fibonacci number; Fibonacci[n, x]: the Fibonacci polynomial.

    >> Fibonacci[10]
     = 55
    >> Fibonacci[-4]
     = -3
    >> Fibonacci[4, x]
     = 2 x + x ^ 3
    """

    expected_args = (1, 2)
    summary_text = "Fibonacci number"
    sympy_name = "fibonacci"
    mpmath_name = "fib"

    def exact(self, values, evaluation):
        n = values[0]
        if len(values) == 2:
            return _fibonacci_polynomial(n, values[1])
        if abs(n) > MAX_FIBONACCI:
            return overflow(evaluation)
        if n < 0:
            # F(-n) = (-1) ^ (n + 1) F(n)
            return Integer(_alternating(-n, 1) * int(sympy.fibonacci(-n)))
        return Integer(int(sympy.fibonacci(n)))

    def symbolic(self, z, evaluation):
        args = z.get_sequence()
        if len(args) != 2 or type(args[0]) is not Integer:
            return None
        x = args[1].to_sympy()
        return None if x is None else _fibonacci_polynomial(args[0].value, x)


class LucasL(_Counting):
    """LucasL[n]: the n-th Lucas number, 2, 1, 3, 4, 7, 11, ...

    >> LucasL[10]
     = 123
    >> LucasL[-3]
     = -4
    >> LucasL[0]
     = 2
    """

    expected_args = 1
    summary_text = "Lucas number"
    sympy_name = "lucas"

    def exact(self, values, evaluation):
        (n,) = values
        if abs(n) > MAX_FIBONACCI:
            return overflow(evaluation)
        if n < 0:
            # L(-n) = (-1) ^ n L(n)
            return Integer(_alternating(-n, 0) * int(sympy.lucas(-n)))
        return Integer(int(sympy.lucas(n)))

    def inexact(self, z, evaluation):
        (x,) = z.get_sequence()
        if type(x) is not Real:
            return None
        # L(x) = phi ^ x + cos(pi x) phi ^ -x
        phi = (1 + math.sqrt(5)) / 2
        value = x.value
        try:
            return Real(phi**value + math.cos(math.pi * value) * phi**-value)
        except OverflowError:
            return overflow(evaluation)


class CatalanNumber(_Counting):
    """CatalanNumber[n]: the n-th Catalan number, Binomial[2 n, n] / (n + 1).

    >> CatalanNumber[5]
     = 42
    >> CatalanNumber[0]
     = 1
    >> CatalanNumber[-1]
     = -1 / 2
    """

    expected_args = 1
    summary_text = "Catalan number"
    sympy_name = "catalan"

    def exact(self, values, evaluation):
        (n,) = values
        if n > MAX_EXACT_FACTORIAL:
            return overflow(evaluation)
        return from_sympy(sympy.catalan(n))

    def inexact(self, z, evaluation):
        (x,) = z.get_sequence()
        if type(x) is not Real:
            return None
        return from_sympy(sympy.catalan(sympy.Float(x.value)).evalf())


class _Stirling(_Counting):
    expected_args = 2
    kind = 1

    def exact(self, values, evaluation):
        n, k = values
        if n < 0 or k < 0:
            return None
        if n > MAX_STIRLING:
            return overflow(evaluation)
        numbers = imported("sympy.functions.combinatorial.numbers")
        return Integer(int(numbers.stirling(n, k, kind=self.kind, signed=self.kind == 1)))

    def symbolic(self, z, evaluation):
        return None


class StirlingS1(_Stirling):
    """StirlingS1[n, k]: the Stirling number of the first kind, with its sign: (-1)^(n - k)
    times the number of permutations of n elements with k cycles.

    >> StirlingS1[5, 2]
     = -50
    >> StirlingS1[4, 4]
     = 1
    >> StirlingS1[3, 5]
     = 0
    """

    summary_text = "Stirling numbers of the first kind"


class StirlingS2(_Stirling):
    """StirlingS2[n, k]: the Stirling number of the second kind, the number of ways to split n
    elements into k non-empty sets.

    >> StirlingS2[5, 2]
     = 15
    >> StirlingS2[4, 4]
     = 1
    >> StirlingS2[3, 5]
     = 0
    """

    summary_text = "Stirling numbers of the second kind"
    kind = 2


class BernoulliB(_Counting):
    """BernoulliB[n]: the n-th Bernoulli number, with BernoulliB[1] = -1/2; BernoulliB[n, x]:
    the Bernoulli polynomial.

    >> BernoulliB[2]
     = 1 / 6
    >> BernoulliB[3]
     = 0
    >> BernoulliB[2, x]
     = 1 / 6 - x + x ^ 2
    """

    expected_args = (1, 2)
    summary_text = "Bernoulli number"
    sympy_name = "bernoulli"

    def exact(self, values, evaluation):
        n = values[0]
        if n < 0:
            return None
        if n > MAX_BERNOULLI:
            return overflow(evaluation)
        if len(values) == 2:
            if n > MAX_POLYNOMIAL_DEGREE:
                return None
            return from_sympy(sympy.expand(sympy.bernoulli(n, values[1])))
        # The first Bernoulli number is taken as -1/2 (SymPy takes +1/2).
        return from_sympy(sympy.Rational(-1, 2) if n == 1 else sympy.bernoulli(n))

    def symbolic(self, z, evaluation):
        args = z.get_sequence()
        if len(args) != 2 or type(args[0]) is not Integer:
            return None
        if not 0 <= args[0].value <= MAX_POLYNOMIAL_DEGREE:
            return None
        x = args[1].to_sympy()
        if x is None:
            return None
        return from_sympy(sympy.expand(sympy.bernoulli(args[0].value, x)))


class PartitionsP(_Counting):
    """PartitionsP[n]: the number of ways to write n as a sum of positive integers, the order of
    the terms not counting.

    >> PartitionsP[5]
     = 7
    >> PartitionsP[100]
     = 190569292
    >> PartitionsP[-1]
     = 0
    """

    expected_args = 1
    summary_text = "number of unrestricted partitions"

    def exact(self, values, evaluation):
        (n,) = values
        if n > MAX_PARTITIONS:
            return overflow(evaluation)
        return Integer(int(sympy.partition(n)) if n >= 0 else 0)

    def symbolic(self, z, evaluation):
        return None
