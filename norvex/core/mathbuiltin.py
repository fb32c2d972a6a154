"""Builtin bases for mathematical functions: SymPy-backed, mpmath-backed and iterated ones."""

from norvex.core.attributes import A_LISTABLE, A_NUMERIC_FUNCTION, A_PROTECTED
from norvex.core.builtin import Builtin


class SympyObject(Builtin):
    """A builtin with a SymPy counterpart named `sympy_name` (by default the lower-cased name)."""

    sympy_name: str | None = None

    def get_sympy_names(self) -> list[str]:
        if self.sympy_name:
            return [self.sympy_name]
        return []


class SympyFunction(SympyObject):
    """A function evaluated through SymPy when its arguments are exact."""

    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED


class MPMathFunction(SympyFunction):
    """A function evaluated through mpmath when its arguments are inexact."""

    mpmath_name: str | None = None


class IterationFunction(Builtin):
    """A builtin that walks iterators {i, imin, imax, di} and combines the values."""

    attributes = A_PROTECTED
    rules: dict = {}
    throw_iterb = True

    def get_result(self, elements):
        raise NotImplementedError
