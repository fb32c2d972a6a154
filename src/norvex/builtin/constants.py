"""Mathematical constants and the symbols for infinite and undefined values."""

import math

from norvex.core.attributes import A_CONSTANT, A_PROTECTED, A_READ_PROTECTED
from norvex.core.builtin import Builtin, Predefined, SympyObject
from norvex.core.libraries import sympy

_CONSTANT = A_CONSTANT | A_PROTECTED | A_READ_PROTECTED


class _MathConstant(Predefined, SympyObject):
    """A numeric constant: it stays a symbol, N gives its value, SymPy knows it by name."""

    attributes = _CONSTANT


class Pi(_MathConstant):
    """Pi: the ratio of a circle's circumference to its diameter."""

    summary_text = "Pi, the ratio of circumference to diameter"
    sympy_name = "pi"


class E(_MathConstant):
    """E: the base of natural logarithms."""

    summary_text = "exponential constant E"
    sympy_name = "E"


class EulerGamma(_MathConstant):
    """EulerGamma: Euler's constant."""

    summary_text = "Euler's constant gamma"
    sympy_name = "EulerGamma"


class GoldenRatio(_MathConstant):
    """GoldenRatio: (1 + Sqrt[5]) / 2."""

    summary_text = "the golden ratio"
    sympy_name = "GoldenRatio"


class Catalan(_MathConstant):
    """Catalan: Catalan's constant."""

    summary_text = "Catalan's constant"
    sympy_name = "Catalan"


class Degree(_MathConstant):
    """Degree: Pi / 180, the size of one degree in radians."""

    summary_text = "conversion factor from degrees to radians"

    def to_sympy(self, expr, **kwargs):
        return sympy.pi / 180


class Infinity(Predefined):
    """Infinity: the positive real infinity, DirectedInfinity[1]."""

    summary_text = "infinite quantity"
    attributes = _CONSTANT
    rules = {"Infinity": "DirectedInfinity[1]"}
    messages = {"indet": "Indeterminate expression `1` encountered."}


class ComplexInfinity(Predefined):
    """ComplexInfinity: an infinite quantity of unknown direction, DirectedInfinity[]."""

    summary_text = "infinite quantity with an undetermined direction"
    attributes = _CONSTANT
    rules = {"ComplexInfinity": "DirectedInfinity[]"}


class Indeterminate(Predefined, SympyObject):
    """Indeterminate: a numeric quantity whose value cannot be determined (0 / 0)."""

    summary_text = "indeterminate value"
    attributes = _CONSTANT
    sympy_name = "nan"


class Undefined(Builtin):
    """Undefined: a value that is not defined (a conditional expression off its condition)."""

    summary_text = "undefined value"
    attributes = _CONSTANT


class MachinePrecision(_MathConstant):
    """MachinePrecision: the number of decimal digits of a machine real, 53 Log10[2]."""

    summary_text = "the precision of machine reals"

    def to_sympy(self, expr, **kwargs):
        return sympy.Float(53 * math.log10(2))
