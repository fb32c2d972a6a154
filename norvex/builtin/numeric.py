"""Numeric functions of one number: absolute value and sign."""

from norvex.core.attributes import A_LISTABLE, A_NUMERIC_FUNCTION, A_PROTECTED
from norvex.core.builtin import MPMathFunction, SympyFunction
from norvex.eval.numeric import eval_Sign


class Abs(MPMathFunction):
    """Abs[z]: the absolute value of z."""

    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "absolute value of a number"
    sympy_name = "Abs"
    mpmath_name = "fabs"


class Sign(SympyFunction):
    """Sign[x]: -1, 0 or 1 for a real x; x / Abs[x] for a complex one."""

    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "complex sign of a number"
    sympy_name = "sign"

    def eval(self, x, evaluation):
        """Sign[x_]"""
        return eval_Sign(x)
