"""SymPy, mpmath and regex, imported when a name of theirs is first read.

Importing SymPy takes longer than starting the whole system without it, and most inputs
(`Range[10]`, `f[x_] := x^2; f[3]`, `StringJoin`) never need it, nor mpmath, nor the regular
expressions of string patterns. Modules of the system write
`from norvex.core.libraries import sympy` and use `sympy.Symbol` as usual: the module is
imported on the first such read, so the start does not pay for it.

    >>> from norvex.core.libraries import sympy
    >>> sympy.Integer(2) + 1
    3
"""

import importlib
from typing import TYPE_CHECKING


class LazyModule:
    """Stands for the module `name` and imports it when one of its names is first read.

    Each name read is kept on the instance, so that later reads are as fast as reads of the
    module itself."""

    def __init__(self, name: str):
        self.__name = name

    def __getattr__(self, attribute: str):
        if attribute.startswith("_LazyModule__"):
            # read before __init__ ran (a copy, say): not a name of the module
            raise AttributeError(attribute)
        value = getattr(importlib.import_module(self.__name), attribute)
        setattr(self, attribute, value)
        return value

    def __repr__(self) -> str:
        return f"<module {self.__name!r}, imported when first used>"


if TYPE_CHECKING:
    import mpmath as mpmath
    import regex as regex
    import sympy as sympy
else:
    mpmath = LazyModule("mpmath")
    regex = LazyModule("regex")
    sympy = LazyModule("sympy")
