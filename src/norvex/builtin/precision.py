"""Numbers of arbitrary precision: N[expr, n], the precision and accuracy of numbers, and
SetPrecision. mpmath carries the digits; SymPy's evalf works the values out."""

import math

from norvex.core.atoms import Complex, Integer, Number, Rational, Real
from norvex.core.attributes import A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.convert.sympy import NestedTooDeeply
from norvex.core.expression import Expression
from norvex.core.libraries import sympy
from norvex.core.symbols import Symbol
from norvex.eval.nevaluator import eval_N

# The decimal digits of a machine real.
MACHINE_PRECISION = 53 * math.log10(2)

SymbolMachinePrecision = Symbol("System`MachinePrecision")
SymbolInfinity = Symbol("System`Infinity")


def _from_evalf(value, digits: float):
    """The number for a SymPy value worked out by evalf, or None when it is not a number."""
    if value.is_Float:
        return Real(value._mpf_, digits)
    if value.is_Rational:
        return Real(sympy.Float(value, int(digits) + 5)._mpf_, digits)
    if value.is_number and value.is_finite:
        real, imag = value.as_real_imag()
        if real.is_Number and imag.is_Number:
            return Complex(
                _from_evalf(sympy.Float(real), digits), _from_evalf(sympy.Float(imag), digits)
            )
    return None


def numeric_value(expr, digits: float, evaluation):
    """`expr` with its numeric parts worked out to `digits` significant digits; a machine
    real among them makes them machine reals, a number of fewer digits makes them that
    precise (digits it never had cannot be made up)."""
    if _is_machine(expr):
        return eval_N(expr, evaluation)
    least = _precision(expr)
    if least is not None and least < digits:
        digits = least
    if isinstance(expr, Number) or expr.is_numeric():
        converted = expr.to_sympy(evaluation=evaluation)
        if converted is not None:
            try:
                value = converted.evalf(int(math.ceil(digits)) + 2)
            except (TypeError, ValueError, ArithmeticError):
                value = None
            number = _from_evalf(value, digits) if value is not None else None
            if number is not None:
                return number
    if not isinstance(expr, Expression) or expr.has_form(
        ("Hold", "HoldForm", "HoldComplete"), None
    ):
        return expr
    elements = [numeric_value(element, digits, evaluation) for element in expr.elements]
    return Expression(expr.head, *elements).evaluate(evaluation)


def requested_digits(precision) -> float | None:
    if precision is SymbolMachinePrecision:
        return None
    if isinstance(precision, (Integer, Rational, Real)) and precision.value > 0:
        return float(precision.value)
    return None


class N(Builtin):
    """N[expr]: the numeric value of expr as machine reals; N[expr, n] to n significant
    digits.

    >> N[Pi, 30]
     = 3.14159265358979323846264338328
    """

    expected_args = (1, 2)
    attributes = A_PROTECTED
    summary_text = "numeric value"
    messages = {"precbd": "Requested precision `1` is not a machine-sized real number."}

    def eval(self, expr, evaluation):
        """N[expr_]"""
        return self.eval_precision(expr, SymbolMachinePrecision, evaluation)

    def eval_precision(self, expr, precision, evaluation):
        """N[expr_, precision_]"""
        digits = None
        if precision is not SymbolMachinePrecision:
            digits = requested_digits(precision)
            if digits is None:
                evaluation.message("N", "precbd", precision)
                return None
        # The walks over expr recurse on Python's stack.
        try:
            if digits is None:
                return eval_N(expr, evaluation)
            return numeric_value(expr, digits, evaluation)
        except RecursionError:
            raise NestedTooDeeply(evaluation) from None


def _precision(expr) -> float | None:
    """The least precision of the inexact numbers in `expr`: MACHINE_PRECISION for machine
    reals, None when all are exact."""
    if type(expr) is Real:
        return MACHINE_PRECISION if expr.precision is None else expr.precision
    if type(expr) is Complex:
        found = [p for p in (_precision(expr.real), _precision(expr.imag)) if p is not None]
        return min(found) if found else None
    if isinstance(expr, Expression):
        found = [p for p in map(_precision, expr.elements) if p is not None]
        return min(found) if found else None
    return None


def _is_machine(expr) -> bool:
    if type(expr) is Real:
        return expr.precision is None
    if type(expr) is Complex:
        return _is_machine(expr.real) or _is_machine(expr.imag)
    return isinstance(expr, Expression) and any(map(_is_machine, expr.elements))


class Precision(Builtin):
    """Precision[x]: the number of significant decimal digits of x; MachinePrecision for
    machine reals, Infinity for exact numbers.

    >> Precision[N[Pi, 30]]
     = 30.
    """

    summary_text = "significant digits of a number"

    def eval(self, x, evaluation):
        "Precision[x_]"
        if _is_machine(x):
            return SymbolMachinePrecision
        precision = _precision(x)
        return SymbolInfinity if precision is None else Real(precision)


class Accuracy(Builtin):
    """Accuracy[x]: the number of significant decimal digits after the decimal point of x.

    >> Accuracy[N[100, 20]]
     = 18.
    """

    summary_text = "significant digits after the decimal point"

    def eval(self, x, evaluation):
        "Accuracy[x_]"
        precision = _precision(x)
        if precision is None:
            return SymbolInfinity
        size = abs(complex(x.value)) if isinstance(x, Number) else 0
        if size == 0:
            return Real(precision)
        return Real(precision - math.log10(size))


class SetPrecision(Builtin):
    """SetPrecision[expr, n]: the numbers in expr as numbers of precision n, exact ones
    included.

    >> SetPrecision[1/3, 20]
     = 0.33333333333333333333
    """

    summary_text = "set the precision of numbers"

    def eval(self, expr, n, evaluation):
        "SetPrecision[expr_, n_]"
        if n is SymbolMachinePrecision:
            return eval_N(expr, evaluation)
        digits = requested_digits(n)
        if digits is None:
            return None
        return _with_precision(expr, digits, evaluation)


def _with_precision(expr, digits: float, evaluation):
    if type(expr) is Real:
        return Real(expr.value, digits)
    if isinstance(expr, (Integer, Rational)):
        return numeric_value(expr, digits, evaluation)
    if type(expr) is Complex:
        return Complex(
            _with_precision(expr.real, digits, evaluation),
            _with_precision(expr.imag, digits, evaluation),
        )
    if isinstance(expr, Expression):
        elements = [_with_precision(e, digits, evaluation) for e in expr.elements]
        return numeric_value(Expression(expr.head, *elements), digits, evaluation)
    if expr.is_numeric():
        return numeric_value(expr, digits, evaluation)
    return expr
