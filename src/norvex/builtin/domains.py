"""The standard domains, and whether a single explicit value belongs to one.

Each domain contributes the decisions Element[x, domain] for what it can tell from x itself
(numbers, numeric constants, truth values); anything else stays undecided.
"""

from norvex.core.atoms import Complex, Integer, Number, Rational, Real
from norvex.core.attributes import A_PROTECTED, A_READ_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.libraries import sympy
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue


def _truth(value):
    if value is None:
        return None
    return SymbolTrue if value else SymbolFalse


def _sympy_property(x, name: str):
    """A SymPy fact about an explicit numeric x (True, False or None)."""
    if not x.is_numeric():
        return None
    converted = x.to_sympy()
    if converted is None:
        return None
    return getattr(converted, name)


class _Domain(Builtin):
    attributes = A_PROTECTED | A_READ_PROTECTED


class Integers(_Domain):
    """Integers: the domain of integers."""

    summary_text = "the domain of integers"

    def eval_element(self, x, evaluation):
        """Element[x_, Integers]"""
        if isinstance(x, Number):
            return _truth(type(x) is Integer)
        return _truth(_sympy_property(x, "is_integer"))


class Rationals(_Domain):
    """Rationals: the domain of rational numbers."""

    summary_text = "the domain of rational numbers"

    def eval_element(self, x, evaluation):
        """Element[x_, Rationals]"""
        if isinstance(x, Number):
            return _truth(type(x) in (Integer, Rational))
        return _truth(_sympy_property(x, "is_rational"))


class Reals(_Domain):
    """Reals: the domain of real numbers."""

    summary_text = "the domain of real numbers"

    def eval_element(self, x, evaluation):
        """Element[x_, Reals]"""
        if isinstance(x, Number):
            return _truth(type(x) in (Integer, Rational, Real))
        return _truth(_sympy_property(x, "is_extended_real"))


class Complexes(_Domain):
    """Complexes: the domain of complex numbers."""

    summary_text = "the domain of complex numbers"

    def eval_element(self, x, evaluation):
        """Element[x_, Complexes]"""
        if isinstance(x, Number):
            return SymbolTrue
        return _truth(_sympy_property(x, "is_complex"))


class Algebraics(_Domain):
    """Algebraics: the domain of algebraic numbers."""

    summary_text = "the domain of algebraic numbers"

    def eval_element(self, x, evaluation):
        """Element[x_, Algebraics]"""
        if type(x) in (Integer, Rational):
            return SymbolTrue
        if type(x) is Complex and x.is_exact():
            return SymbolTrue
        if isinstance(x, Number):
            return None
        return _truth(_sympy_property(x, "is_algebraic"))


class Primes(_Domain):
    """Primes: the domain of prime numbers."""

    summary_text = "the domain of prime numbers"

    def eval_element(self, x, evaluation):
        """Element[x_, Primes]"""
        if type(x) is Integer:
            return _truth(x.value > 1 and sympy.isprime(x.value))
        if isinstance(x, Number):
            return SymbolFalse
        return _truth(_sympy_property(x, "is_prime"))


class Booleans(_Domain):
    """Booleans: the domain of truth values, True and False."""

    summary_text = "the domain of booleans"

    def eval_element(self, x, evaluation):
        """Element[x_, Booleans]"""
        if x is SymbolTrue or x is SymbolFalse:
            return SymbolTrue
        if isinstance(x, Number) or isinstance(x, Symbol) and x.is_numeric():
            return SymbolFalse
        return None
