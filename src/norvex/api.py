"""The functions of `import norvex`: evaluation in a default session and SymPy conversion."""

from typing import Any

from norvex.core.symbols import BaseElement
from norvex.session import Input, Session

_default: Session | None = None


def default_session() -> Session:
    """The session `evaluate` and `parse` use, made on first use."""
    global _default
    if _default is None:
        _default = Session()
    return _default


def evaluate(source: Input) -> BaseElement:
    """Evaluate `source` (the text of inputs, an expression or a SymPy object) in the
    default session and give the result of the last input.

    >>> evaluate("1 + 1").to_python()
    2
    """
    return default_session().evaluate(source)


def parse(text: str) -> BaseElement:
    """The expression of `text`, unevaluated (the last one when there are several). Raises
    `norvex.SyntaxError_` with the position of a syntax error.

    >>> parse("f[x] + 1")
    <Expression: Plus[f[x], 1]>
    """
    from norvex.core.symbols import SymbolNull

    inputs = default_session().parse(text)
    return inputs[-1] if inputs else SymbolNull


def from_sympy(expr: Any) -> BaseElement:
    """The expression for a SymPy object (or a Python number, string or truth value); SymPy
    symbols become symbols of the same name.

    >>> import sympy
    >>> from_sympy(sympy.Symbol("x") ** 2)
    <Expression: Power[x, 2]>
    """
    from norvex.core.convert.sympy import from_sympy as convert

    return convert(expr)


def to_sympy(expr: BaseElement) -> Any:
    """The SymPy object for `expr`, its symbols and functions with their plain names (`x`,
    not the prefixed name the evaluator uses inside), so that `sympy.latex` reads well; None
    when SymPy has no form for it. `from_sympy` brings it back. Outside a session's work the
    builtins of the default session name SymPy's functions.

    >>> to_sympy(evaluate("x^2 + Sin[y]"))
    x**2 + sin(y)
    """
    from norvex.core.convert.plain import plain_sympy
    from norvex.core.current import current_definitions, definitions_in_use

    if current_definitions() is not None:
        return plain_sympy(expr)
    with definitions_in_use(default_session().definitions):
        return plain_sympy(expr)
