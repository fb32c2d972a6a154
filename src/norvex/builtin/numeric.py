"""Numeric functions of one argument: absolute value, sign and the elementary functions."""

from norvex.core.attributes import A_LISTABLE, A_NUMERIC_FUNCTION, A_PROTECTED
from norvex.core.builtin import Builtin, MPMathFunction, SympyFunction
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
