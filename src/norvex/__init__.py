"""norvex: a term-rewriting engine for symbolic computation.

>>> import norvex
>>> norvex.evaluate("Sum[k, {k, 1, 10}]").to_python()
55
>>> norvex.Session().run("Sum[k, {k, 1, n}]")
'n (1 + n) / 2'

`Session` keeps definitions across inputs; `evaluate` and `parse` use one default session,
made when first needed. Results are expressions (`Expression`, `Symbol`, `Integer` ...):
`.to_python()` gives numbers, strings, lists and truth values as Python values,
`to_sympy(result)` a SymPy object with plain symbol names, and in a notebook a result shows
as TeX. The evaluator and the builtins load on first use, so `import norvex` stays quick.
"""

from typing import TYPE_CHECKING, Any

__version__ = "0.1.0"

__all__ = [
    "BaseElement",
    "Complex",
    "Expression",
    "Integer",
    "ListExpression",
    "Rational",
    "Real",
    "Session",
    "String",
    "Symbol",
    "SyntaxError_",
    "evaluate",
    "from_sympy",
    "parse",
    "to_sympy",
]

if TYPE_CHECKING:
    from norvex.api import evaluate, from_sympy, parse, to_sympy
    from norvex.core.atoms import Complex, Integer, Rational, Real, String
    from norvex.core.expression import Expression
    from norvex.core.list import ListExpression
    from norvex.core.parser import SyntaxError_
    from norvex.core.symbols import BaseElement, Symbol
    from norvex.session import Session

_HOMES = {
    "Session": "norvex.session",
    "evaluate": "norvex.api",
    "parse": "norvex.api",
    "from_sympy": "norvex.api",
    "to_sympy": "norvex.api",
    "Expression": "norvex.core.expression",
    "ListExpression": "norvex.core.list",
    "Symbol": "norvex.core.symbols",
    "BaseElement": "norvex.core.symbols",
    "SyntaxError_": "norvex.core.parser",
    **dict.fromkeys(("Complex", "Integer", "Rational", "Real", "String"), "norvex.core.atoms"),
}


def __getattr__(name: str) -> Any:
    # The public names load the evaluator and the builtins only when first asked for.
    home = _HOMES.get(name)
    if home is None:
        raise AttributeError(f"module 'norvex' has no attribute {name!r}")
    import importlib

    value = getattr(importlib.import_module(home), name)
    globals()[name] = value
    return value


def __dir__() -> list[str]:
    return sorted([*globals(), *__all__])
