"""Numeric functions: absolute value, sign and the elementary functions."""

import math

from norvex.core.atoms import Integer, Rational, Real
from norvex.core.attributes import A_LISTABLE, A_NUMERIC_FUNCTION, A_PROTECTED
from norvex.core.builtin import Builtin, MPMathFunction, SympyFunction
from norvex.core.builtin.mathematical import converted_elements
from norvex.core.convert.sympy import from_sympy
from norvex.core.expression import Expression
from norvex.core.libraries import mpmath, sympy
from norvex.core.symbols import Symbol
from norvex.eval.numeric import eval_Sign


class Abs(MPMathFunction):
    """Abs[z]: the absolute value of z."""

    expected_args = 1
    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "absolute value of a number"
    sympy_name = "Abs"
    mpmath_name = "fabs"


class Sign(SympyFunction):
    """Sign[x]: -1, 0 or 1 for a real x; x / Abs[x] for a complex one."""

    expected_args = 1
    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "complex sign of a number"
    sympy_name = "sign"

    def eval(self, x, evaluation):
        """Sign[x_]"""
        return eval_Sign(x)


class Exp(Builtin):
    """Exp[z]: the exponential function, E ^ z."""

    expected_args = 1
    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "exponential function"
    rules = {"Exp[z_]": "E ^ z"}


class Log(MPMathFunction):
    """Log[z]: the natural logarithm of z."""

    expected_args = (1, 2)
    summary_text = "natural logarithm"
    sympy_name = "log"
    mpmath_name = "log"
    rules = {"Log[0]": "-Infinity", "Log[1]": "0", "Log[E]": "1"}

    def eval_base(self, b, z, evaluation):
        """Log[b_, z_]"""
        numbers = (Integer, Rational, Real)
        if isinstance(b, numbers) and isinstance(z, numbers):
            if isinstance(b, Real) or isinstance(z, Real):
                if float(b.value) <= 0 or float(z.value) <= 0 or b.value == 1:
                    return None
                # Worked out beyond machine precision, so that whole answers come out whole.
                with mpmath.workdps(30):
                    quotient = mpmath.log(float(z.value)) / mpmath.log(float(b.value))
                return Real(float(quotient))
        return MPMathFunction.eval(self, Expression(Symbol("System`Sequence"), b, z), evaluation)

    def to_sympy(self, expr, **kwargs):
        if len(expr.elements) == 2:
            parts = converted_elements(expr, **kwargs)
            # SymPy takes the base second.
            return None if parts is None else sympy.log(parts[1], parts[0])
        return MPMathFunction.to_sympy(self, expr, **kwargs)


class Sin(MPMathFunction):
    """Sin[z]: the sine of z (in radians)."""

    expected_args = 1
    summary_text = "sine"
    sympy_name = "sin"
    mpmath_name = "sin"


class Cos(MPMathFunction):
    """Cos[z]: the cosine of z (in radians)."""

    expected_args = 1
    summary_text = "cosine"
    sympy_name = "cos"
    mpmath_name = "cos"


class Tan(MPMathFunction):
    """Tan[z]: the tangent of z (in radians)."""

    expected_args = 1
    summary_text = "tangent"
    sympy_name = "tan"
    mpmath_name = "tan"


class Log2(Builtin):
    """Log2[z]: the logarithm of z to base 2."""

    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "base-2 logarithm"
    rules = {"Log2[z_]": "Log[2, z]"}


class Log10(Builtin):
    """Log10[z]: the logarithm of z to base 10."""

    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "base-10 logarithm"
    rules = {"Log10[z_]": "Log[10, z]"}


def _elementary(name: str, sympy_name: str, mpmath_name: str, summary: str) -> type:
    """An elementary function computed by mpmath for inexact numbers, by SymPy otherwise."""
    return type(
        name,
        (MPMathFunction,),
        {
            "__doc__": f"{name}[z]: the {summary} of z.",
            "__module__": __name__,
            "summary_text": summary,
            "sympy_name": sympy_name,
            "mpmath_name": mpmath_name,
        },
    )


Sec = _elementary("Sec", "sec", "sec", "secant")
Csc = _elementary("Csc", "csc", "csc", "cosecant")
Cot = _elementary("Cot", "cot", "cot", "cotangent")
ArcSin = _elementary("ArcSin", "asin", "asin", "inverse sine")
ArcCos = _elementary("ArcCos", "acos", "acos", "inverse cosine")
ArcCot = _elementary("ArcCot", "acot", "acot", "inverse cotangent")
Sinh = _elementary("Sinh", "sinh", "sinh", "hyperbolic sine")
Cosh = _elementary("Cosh", "cosh", "cosh", "hyperbolic cosine")
Tanh = _elementary("Tanh", "tanh", "tanh", "hyperbolic tangent")
Coth = _elementary("Coth", "coth", "coth", "hyperbolic cotangent")
Sech = _elementary("Sech", "sech", "sech", "hyperbolic secant")
Csch = _elementary("Csch", "csch", "csch", "hyperbolic cosecant")
ArcSinh = _elementary("ArcSinh", "asinh", "asinh", "inverse hyperbolic sine")
ArcCosh = _elementary("ArcCosh", "acosh", "acosh", "inverse hyperbolic cosine")
ArcTanh = _elementary("ArcTanh", "atanh", "atanh", "inverse hyperbolic tangent")


class ArcTan(MPMathFunction):
    """ArcTan[z]: the inverse tangent of z; ArcTan[x, y]: the angle of the point {x, y}."""

    summary_text = "inverse tangent"
    sympy_name = "atan"
    mpmath_name = "atan"
    expected_args = (1, 2)

    def eval_point(self, x, y, evaluation):
        """ArcTan[x_, y_]"""
        if x.is_zero and y.is_zero:
            return None
        if all(isinstance(e, (Integer, Rational, Real)) for e in (x, y)) and (
            isinstance(x, Real) or isinstance(y, Real)
        ):
            return Real(math.atan2(float(y.value), float(x.value)))
        expr = Expression(Symbol("System`ArcTan"), x, y)
        converted = expr.to_sympy()
        if converted is None:
            return None
        result = from_sympy(converted)
        return None if result.sameQ(expr) else result

    def to_sympy(self, expr, **kwargs):
        if len(expr.elements) == 2:
            parts = converted_elements(expr, **kwargs)
            return None if parts is None else sympy.atan2(parts[1], parts[0])
        return MPMathFunction.to_sympy(self, expr, **kwargs)
