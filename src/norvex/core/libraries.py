"""SymPy, mpmath, regex and NumPy, imported when a name of theirs is first read.

Importing SymPy takes longer than starting the whole system without it, and most inputs
(`Range[10]`, `f[x_] := x^2; f[3]`, `StringJoin`) never need it, nor mpmath, nor the regular
expressions of string patterns, nor the arrays of plots. Modules of the system write
`from norvex.core.libraries import sympy` and use `sympy.Symbol` as usual: the module is
imported on the first such read, so the start does not pay for it.

The first import then happens in the middle of an evaluation, which Ctrl-C or a time
constraint may interrupt at any moment. An import cut short leaves its package half made for
good (the modules it finished stay, the parent package is made anew without them), so
`imported` runs it in a thread of its own: the interruption stops the waiting evaluation, and
the import goes on to its end.

    >>> from norvex.core.libraries import sympy
    >>> sympy.Integer(2) + 1
    3
"""

import importlib
import sys
import threading
from types import ModuleType
from typing import TYPE_CHECKING


def imported(name: str) -> ModuleType:
    """The module `name`, imported first if need be, in a thread that no interruption of the
    caller stops half-way."""
    module = sys.modules.get(name)
    if module is not None:
        # Being imported by another thread, import_module waits for the end of it.
        return importlib.import_module(name)
    outcome: list = []

    def run() -> None:
        try:
            outcome.append(importlib.import_module(name))
        except BaseException as error:  # the caller gets it, whatever it is
            outcome.append(error)

    worker = threading.Thread(target=run, name=f"import {name}", daemon=True)
    worker.start()
    worker.join()
    if isinstance(outcome[0], BaseException):
        raise outcome[0]
    return outcome[0]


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
        value = getattr(imported(self.__name), attribute)
        setattr(self, attribute, value)
        return value

    def __repr__(self) -> str:
        return f"<module {self.__name!r}, imported when first used>"


class LibraryName:
    """A class attribute that stands for `library.name`, read from the library when it is first
    used, on the class as on its instances.

    >>> class Unit:
    ...     sympy_obj = LibraryName("sympy", "I")
    >>> Unit.sympy_obj
    I
    """

    def __init__(self, library: str, name: str):
        self.library = library
        self.name = name

    def __get__(self, instance: object, owner: type | None = None) -> object:
        return getattr(imported(self.library), self.name)


if TYPE_CHECKING:
    import mpmath as mpmath
    import numpy as numpy
    import regex as regex
    import sympy as sympy
else:
    mpmath = LazyModule("mpmath")
    numpy = LazyModule("numpy")
    regex = LazyModule("regex")
    sympy = LazyModule("sympy")
