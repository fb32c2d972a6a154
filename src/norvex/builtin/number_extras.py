"""Numbers users reach for besides the usual functions: Pochhammer, LambertW, CubeRoot, Surd,
Signature, Subdivide, PerfectNumberQ and RandomPrime."""

from norvex.builtin.random import generator
from norvex.core.atoms import Integer, Integer0
from norvex.core.attributes import A_LISTABLE, A_NUMERIC_FUNCTION, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.libraries import sympy
from norvex.core.symbols import SymbolFalse, SymbolTrue

_FUNCTION = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED

# Longer lists of random primes are not drawn.
MAX_PRIMES = 10**6


class Pochhammer(Builtin):
    """`Pochhammer[a, n]`: the rising factorial a (a + 1) ... (a + n - 1), Gamma[a + n] /
    Gamma[a] for other n.

    >> Pochhammer[3, 4]
     = 360
    >> Pochhammer[x, 2]
     = x (1 + x)
    """

    attributes = _FUNCTION
    expected_args = 2
    rules = {
        "Pochhammer[a_, n_Integer?NonNegative] /; n <= 1000": "Product[a + k, {k, 0, n - 1}]",
        "Pochhammer[a_?NumericQ, n_?NumericQ] /; !IntegerQ[n]": "Gamma[a + n] / Gamma[a]",
    }
    summary_text = "the rising factorial"


class LambertW(Builtin):
    """`LambertW[z]`: the principal solution w of w E^w == z, ProductLog[z];
    `LambertW[k, z]` the k-th.

    >> LambertW[1] // N
     = 0.567143
    """

    attributes = _FUNCTION
    expected_args = (1, 2)
    rules = {"LambertW[z_]": "ProductLog[z]", "LambertW[k_, z_]": "ProductLog[k, z]"}
    summary_text = "the Lambert W function"


class Surd(Builtin):
    """`Surd[x, n]`: the real n-th root of x; of a negative x for odd n, the negative root.

    >> {Surd[-8, 3], Surd[16, 4], Surd[-27., 3]}
     = {-2, 2, -3.}
    """

    attributes = _FUNCTION
    expected_args = 2
    messages = {"noneg": "Surd is not defined for even roots of negative values."}
    rules = {
        "Surd[x_?Negative, n_Integer?OddQ]": "-(-x)^(1/n)",
        "Surd[x_?NonNegative, n_Integer?Positive]": "x^(1/n)",
    }
    summary_text = "the real root of a number"

    def eval_even(self, x, n, evaluation):
        "Surd[x_?Negative, n_Integer?EvenQ]"
        evaluation.message("Surd", "noneg")
        return None


class CubeRoot(Builtin):
    """`CubeRoot[x]`: the real cube root of x.

    >> {CubeRoot[-8], CubeRoot[27]}
     = {-2, 3}
    """

    attributes = _FUNCTION
    expected_args = 1
    rules = {"CubeRoot[x_?NumericQ]": "Surd[x, 3]"}
    summary_text = "the real cube root"


class Signature(Builtin):
    """`Signature[list]`: the sign of the permutation that sorts list: 1 for an even one, -1
    for an odd one, 0 when two elements are the same.

    >> {Signature[{1, 2, 3}], Signature[{2, 1, 3}], Signature[{a, c, b}], Signature[{1, 1}]}
     = {1, -1, -1, 0}
    """

    expected_args = 1
    summary_text = "the signature of a permutation"

    def eval(self, items, evaluation):
        "Signature[items_List]"
        keys = [element.element_order for element in items.elements]
        if len(set(items.elements)) < len(keys):
            return Integer0
        order = sorted(range(len(keys)), key=keys.__getitem__)
        swaps, seen = 0, [False] * len(order)
        for start in range(len(order)):
            length = 0
            at = start
            while not seen[at]:
                seen[at] = True
                at = order[at]
                length += 1
            swaps += max(length - 1, 0)
        return Integer(-1 if swaps % 2 else 1)


class Subdivide(Builtin):
    """`Subdivide[n]`: the list {0, 1/n, ..., 1}; `Subdivide[x, n]` from 0 to x,
    `Subdivide[a, b, n]` from a to b, in n equal steps.

    >> Subdivide[4]
     = {0, 1 / 4, 1 / 2, 3 / 4, 1}
    >> Subdivide[1, 2, 2]
     = {1, 3 / 2, 2}
    """

    expected_args = (1, 3)
    rules = {
        "Subdivide[n_Integer?Positive]": "Range[0, n] / n",
        "Subdivide[x_, n_Integer?Positive]": "x Range[0, n] / n",
        "Subdivide[a_, b_, n_Integer?Positive]": "a + (b - a) Range[0, n] / n",
    }
    summary_text = "equally spaced values"


class PerfectNumberQ(Builtin):
    """`PerfectNumberQ[n]`: whether n is the sum of its divisors other than itself.

    >> Select[Range[500], PerfectNumberQ]
     = {6, 28, 496}
    """

    expected_args = 1
    summary_text = "test whether a number is perfect"

    def eval(self, n, evaluation):
        "PerfectNumberQ[n_]"
        if type(n) is not Integer or n.value <= 0:
            return SymbolFalse
        return SymbolTrue if sympy.divisor_sigma(n.value) == 2 * n.value else SymbolFalse


class RandomPrime(Builtin):
    """`RandomPrime[{a, b}]`: a prime between a and b chosen at random; `RandomPrime[n]` one
    between 2 and n; `RandomPrime[range, k]` a list of k of them.

    >> PrimeQ[RandomPrime[{10, 20}]]
     = True
    >> Length[RandomPrime[100, 5]]
     = 5
    """

    expected_args = (1, 2)
    messages = {
        "noprime": "There are no primes in the specified interval.",
        "size": "A list of `1` elements is too long to be built.",
    }
    summary_text = "a random prime"

    def eval(self, bounds, evaluation):
        "RandomPrime[bounds_]"
        interval = self._interval(bounds)
        if interval is None:
            return None
        primes = self._primes(*interval, evaluation)
        return None if primes is None else primes(1)[0]

    def eval_count(self, bounds, k, evaluation):
        "RandomPrime[bounds_, k_Integer?NonNegative]"
        from norvex.core.list import ListExpression

        if k.value > MAX_PRIMES:
            evaluation.message("RandomPrime", "size", k)
            return None
        interval = self._interval(bounds)
        if interval is None:
            return None
        primes = self._primes(*interval, evaluation)
        return None if primes is None else ListExpression(*primes(k.value))

    @staticmethod
    def _interval(bounds) -> tuple[int, int] | None:
        if type(bounds) is Integer:
            return 2, bounds.value
        if bounds.has_form("System`List", 2) and all(type(b) is Integer for b in bounds.elements):
            return bounds.elements[0].value, bounds.elements[1].value
        return None

    def _primes(self, low: int, high: int, evaluation):
        """A drawer of k primes from low to high, or None (with noprime) when there are
        none."""
        low = max(low, 2)
        first = sympy.nextprime(low - 1) if low <= high else None
        if first is None or first > high:
            evaluation.message("RandomPrime", "noprime")
            return None
        source = generator(evaluation)

        def draw(count: int) -> list:
            found = []
            while len(found) < count:
                candidate = sympy.nextprime(source.randint(low, high) - 1)
                if candidate <= high:
                    found.append(Integer(int(candidate)))
            return found

        return draw
