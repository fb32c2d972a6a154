"""Numeric helpers of the builtins: the sign of an expression."""

from norvex.core.atoms import Complex, Integer, Integer0, Integer1, IntegerM1, Rational, Real
from norvex.core.element import BaseElement


def eval_Sign(expr: BaseElement) -> BaseElement | None:
    """The sign of `expr`: -1, 0 or 1 for a real number, z / Abs[z] for a complex one, or None
    when it cannot be told (a symbol, an expression of unknown sign)."""
    kind = type(expr)
    if kind is Integer or kind is Rational:
        value = expr.value
        return Integer1 if value > 0 else IntegerM1 if value < 0 else Integer0
    if kind is Real:
        value = expr.value
        return Integer1 if value > 0 else IntegerM1 if value < 0 else Integer0
    if kind is Complex and not expr.is_exact():
        value = expr.value
        if value == 0:
            return Integer0
        unit = value / abs(value)
        return Complex(Real(unit.real), Real(unit.imag))
    return _symbolic_sign(expr)


def _symbolic_sign(expr: BaseElement) -> BaseElement | None:
    from norvex.core.convert.sympy import from_sympy
    from norvex.core.libraries import sympy

    converted = expr.to_sympy()
    if converted is None:
        return None
    sign = sympy.sign(converted)
    if sign.has(sympy.sign) and converted.is_number and converted.is_zero is False:
        # SymPy leaves the sign of a complex number unevaluated; z / Abs[z] is it.
        sign = sympy.simplify(converted / sympy.Abs(converted))
    if sign.has(sympy.sign) or sign.has(sympy.Abs):
        return None
    return from_sympy(sign)
