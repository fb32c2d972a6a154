"""The sign of a quantity: Positive, Negative, NonNegative and NonPositive.

Numbers and numeric quantities (Pi - 3) are decided; a quantity off the real line is none of
them; a symbolic one stays as it is.
"""

from collections.abc import Callable

from norvex.core.atoms import Complex, Integer, Number, Rational, Real
from norvex.core.attributes import A_LISTABLE, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.symbols import SymbolFalse, SymbolTrue


def _sign(x) -> int | None:
    """-1, 0 or 1 for a real quantity x; 2 for one off the real line; None when unknown."""
    if type(x) in (Integer, Rational, Real):
        return (x.value > 0) - (x.value < 0)
    if type(x) is Complex:
        return 2 if not x.imag.is_zero else _sign(x.real)
    if isinstance(x, Number) or not x.is_numeric():
        return None
    converted = x.to_sympy()
    if converted is None:
        return None
    if converted.is_extended_real is False:
        return 2
    if converted.is_zero:
        return 0
    if converted.is_extended_positive:
        return 1
    if converted.is_extended_negative:
        return -1
    return None


class _SignTest(Builtin):
    attributes = A_LISTABLE | A_PROTECTED
    expected_args = 1
    holds: Callable[[int], bool] = staticmethod(lambda sign: sign > 0)

    def eval(self, x, evaluation):
        "%(name)s[x_]"
        sign = _sign(x)
        if sign is None:
            return None
        return SymbolTrue if sign != 2 and self.holds(sign) else SymbolFalse


class Positive(_SignTest):
    """Positive[x]: True when x is a positive real number, False when it is some other number.

    >> Positive[3]
     = True
    >> Positive[-1/2]
     = False
    >> Positive[Pi - 3]
     = True
    >> Positive[x]
     = Positive[x]
    """

    summary_text = "test whether an expression is a positive number"


class Negative(_SignTest):
    """Negative[x]: True when x is a negative real number, False when it is some other number.

    >> Negative[-3]
     = True
    >> Negative[0]
     = False
    >> Negative[I]
     = False
    """

    summary_text = "test whether an expression is a negative number"
    holds = staticmethod(lambda sign: sign < 0)


class NonNegative(_SignTest):
    """NonNegative[x]: True when x is a real number not below 0.

    >> NonNegative[0]
     = True
    >> NonNegative[-2.5]
     = False
    """

    summary_text = "test whether an expression is a non-negative number"
    holds = staticmethod(lambda sign: sign >= 0)


class NonPositive(_SignTest):
    """NonPositive[x]: True when x is a real number not above 0.

    >> NonPositive[0]
     = True
    >> NonPositive[E]
     = False
    """

    summary_text = "test whether an expression is a non-positive number"
    holds = staticmethod(lambda sign: sign <= 0)
