"""SymPy objects with the names a user reads: `x`, `f`, not the prefixed names the
evaluator gives SymPy inside (which keep user names apart from SymPy's own)."""

from typing import Any

from norvex.core.convert.sympy import sympy_symbol_prefix
from norvex.core.element import BaseElement
from norvex.core.libraries import sympy


def plain_sympy(expr: BaseElement) -> Any:
    """The SymPy object for `expr`, its symbols and functions with their plain names, so
    that `sympy.latex` reads well; None when SymPy has no form for it. `from_sympy` brings
    it back."""
    converted = expr.to_sympy(convert_all_global_functions=True)
    if not isinstance(converted, sympy.Basic):
        return converted

    def plain(name: str) -> str:
        if name.startswith(sympy_symbol_prefix + "Global`"):
            return name[len(sympy_symbol_prefix + "Global`") :]
        return name

    def renamed(node):
        if isinstance(node, sympy.Symbol):
            return sympy.Symbol(plain(node.name), **node.assumptions0)
        if isinstance(node, sympy.core.function.AppliedUndef):
            return sympy.Function(plain(node.func.__name__))(*map(renamed, node.args))
        if not node.args:
            return node
        return node.func(*map(renamed, node.args))

    return renamed(converted)
