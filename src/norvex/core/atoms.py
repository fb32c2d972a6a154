"""Number and string atoms."""

from fractions import Fraction

from norvex.core.symbols import Atom
from norvex.core.systemsymbols import (
    SymbolComplex,
    SymbolInteger,
    SymbolRational,
    SymbolReal,
    SymbolString,
)

__all__ = [
    "Atom", "Number", "Integer", "Rational", "Real", "Complex", "String",
    "Integer0", "Integer1", "IntegerM1", "Integer2", "NORVEX3_COMPLEX_I", "NORVEX3_COMPLEX_I_NEG",
]  # fmt: skip


class Number(Atom):
    """Base of the numeric atoms. `value` is the host number."""

    __slots__ = ()

    def is_numeric(self, evaluation=None) -> bool:
        return True

    def sameQ(self, other) -> bool:
        return type(other) is type(self) and other == self

    def is_exact(self) -> bool:
        return True

    # Integer, Rational and Real keep the host number in `value`; Complex overrides these.
    @property
    def is_zero(self) -> bool:
        return self.value == 0

    @property
    def element_order(self) -> tuple:
        return (0, 0, self.value, 0, 1)

    def __eq__(self, other):
        return type(other) is type(self) and other.value == self.value

    def __hash__(self):
        return hash((type(self), self.value))

    def __reduce__(self):
        return (type(self), (self.value,))


class Integer(Number):
    """An exact integer of any size; `value` is a Python int."""

    __slots__ = ("value",)

    def __init__(self, value):
        self.value = int(value)

    def get_head(self):
        return SymbolInteger

    def get_int_value(self):
        return self.value

    def __str__(self):
        return str(self.value)


class Rational(Number):
    """An exact fraction in lowest terms, the sign on the numerator. `value` is a Fraction."""

    __slots__ = ("value",)

    def __init__(self, numerator, denominator=1):
        if isinstance(numerator, Fraction) and denominator == 1:
            self.value = numerator
            return
        numerator, denominator = int(numerator), int(denominator)
        if denominator == 0:
            raise ZeroDivisionError("Rational with a zero denominator")
        self.value = Fraction(numerator, denominator)

    def get_head(self):
        return SymbolRational

    @property
    def numerator(self) -> Integer:
        return Integer(self.value.numerator)

    @property
    def denominator(self) -> Integer:
        return Integer(self.value.denominator)

    def __reduce__(self):
        return (Rational, (self.value.numerator, self.value.denominator))

    def __str__(self):
        return f"Rational[{self.value.numerator}, {self.value.denominator}]"


class Real(Number):
    """An inexact real number: a machine real (`value` a float, `precision` None), or one of
    arbitrary precision (`value` an mpmath number, `precision` its decimal digits)."""

    __slots__ = ("value", "precision")

    def __init__(self, value, precision=None):
        if precision is None:
            self.value = float(value)
            self.precision = None
            return
        from norvex.core.libraries import mpmath

        self.precision = float(precision)
        with mpmath.workdps(int(self.precision) + 5):
            self.value = mpmath.mpf(value)

    def get_head(self):
        return SymbolReal

    def is_exact(self) -> bool:
        return False

    @property
    def element_order(self) -> tuple:
        return (0, 0, float(self.value), 0, 1)

    def __reduce__(self):
        if self.precision is None:
            return (Real, (self.value,))
        return (Real, (str(self.value), self.precision))

    def __str__(self):
        if self.precision is not None:
            from norvex.core.forms.numbers import precise_real_text

            return precise_real_text(self.value, self.precision, marked=True)
        text = repr(self.value)
        if "e" in text:
            mantissa, exponent = text.split("e")
            if "." not in mantissa:
                mantissa += "."
            return f"{mantissa}*^{int(exponent)}"
        return text[:-1] if text.endswith(".0") else text


class Complex(Number):
    """A complex number; `real` and `imag` are real-number atoms of the same exactness."""

    __slots__ = ("real", "imag")

    def __init__(self, real, imag):
        real, imag = _as_number(real), _as_number(imag)
        if isinstance(real, Complex) or isinstance(imag, Complex):
            raise ValueError("the parts of a Complex must be real numbers")
        # An inexact part makes both inexact.
        if isinstance(real, Real) and not isinstance(imag, Real):
            imag = Real(float(imag.value))
        elif isinstance(imag, Real) and not isinstance(real, Real):
            real = Real(float(real.value))
        self.real = real
        self.imag = imag

    def get_head(self):
        return SymbolComplex

    @property
    def value(self) -> complex:
        return complex(float(self.real.value), float(self.imag.value))

    def is_exact(self) -> bool:
        return not isinstance(self.real, Real)

    @property
    def is_zero(self) -> bool:
        return self.real.is_zero and self.imag.is_zero

    @property
    def element_order(self) -> tuple:
        return (0, 0, self.real.value, self.imag.value, 1)

    def __eq__(self, other):
        return type(other) is Complex and other.real == self.real and other.imag == self.imag

    def __hash__(self):
        return hash((Complex, self.real, self.imag))

    def __reduce__(self):
        return (Complex, (self.real, self.imag))

    def __str__(self):
        return f"Complex[{self.real}, {self.imag}]"


class String(Atom):
    """A string; `value` is a Python str."""

    __slots__ = ("value",)

    def __init__(self, value):
        self.value = str(value)

    def get_head(self):
        return SymbolString

    def get_string_value(self):
        return self.value

    def sameQ(self, other) -> bool:
        return type(other) is String and other.value == self.value

    @property
    def element_order(self) -> tuple:
        # Alphabetical, case aside; of two strings that differ only in case, the one with the
        # lower-case letter first comes first ("a" before "A" before "b").
        return (0, 1, (self.value.lower(), self.value.swapcase()), 0, 1)

    def __eq__(self, other):
        return type(other) is String and other.value == self.value

    def __hash__(self):
        return hash((String, self.value))

    def __reduce__(self):
        return (String, (self.value,))

    def __str__(self):
        escaped = self.value.replace("\\", "\\\\").replace('"', '\\"')
        return f'"{escaped}"'


def _as_number(value) -> Number:
    if isinstance(value, Number):
        return value
    if isinstance(value, bool):
        raise TypeError("a truth value is not a number")
    if isinstance(value, int):
        return Integer(value)
    if isinstance(value, float):
        return Real(value)
    if isinstance(value, Fraction):
        return from_fraction(value)
    raise TypeError(f"cannot make a number of {type(value).__name__}")


def from_fraction(value: Fraction) -> Number:
    """The exact atom for a fraction: an Integer when the denominator is 1."""
    if value.denominator == 1:
        return Integer(value.numerator)
    return Rational(value)


Integer0 = Integer(0)
Integer1 = Integer(1)
IntegerM1 = Integer(-1)
Integer2 = Integer(2)
NORVEX3_COMPLEX_I = Complex(Integer0, Integer1)
NORVEX3_COMPLEX_I_NEG = Complex(Integer0, IntegerM1)
