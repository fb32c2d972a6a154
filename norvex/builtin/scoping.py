"""Scoping: symbols that carry other values for the extent of one evaluation."""

from collections.abc import Callable

from norvex.core.attributes import A_HOLD_ALL, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.element import BaseElement
from norvex.core.symbols import Symbol

# Symbols whose values the evaluator keeps at hand: it reads them again when they change.
_LIMITS = frozenset({"System`$RecursionLimit", "System`$IterationLimit"})


def dynamic_scoping(func: Callable, vars: dict, evaluation):
    """Call `func(evaluation)` while each symbol named in `vars` (full names) has the value
    given there (None: no value at all); the values they had come back afterwards, also when
    `func` raises."""
    from norvex.core.rules import Rule

    definitions = evaluation.definitions
    if definitions is None:
        return func(evaluation)
    saved = []
    limits = any(name in _LIMITS for name in vars)
    try:
        for name, value in vars.items():
            definition = definitions.get_definition(name)
            saved.append((definition, definition.ownvalues))
            symbol = Symbol(name)
            definition.ownvalues = [] if value is None else [Rule(symbol, value)]
        if limits:
            evaluation.read_limits()
        return func(evaluation)
    finally:
        for definition, ownvalues in reversed(saved):
            definition.ownvalues = ownvalues
        if limits:
            evaluation.read_limits()


class Block(Builtin):
    """`Block[{x, y = v, ...}, expr]`: evaluates `expr` with x having no value and y the value
    v; the symbols get their values back afterwards."""

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = 2
    messages = {
        "lvsym": (
            "Local variable specification contains `1`, which is not a symbol or an "
            "assignment to a symbol."
        ),
        "lvlist": "Local variable specification `1` is not a List.",
    }
    summary_text = "evaluate an expression using local values for some given symbols"

    def eval(self, vars, expr, evaluation):
        "Block[vars_, expr_]"
        if not vars.has_form("System`List", None):
            evaluation.message("Block", "lvlist", vars)
            return None
        scoped: dict[str, BaseElement | None] = {}
        for spec in vars.elements:
            if type(spec) is Symbol:
                scoped[spec.name] = None
            elif spec.has_form("System`Set", 2) and type(spec.elements[0]) is Symbol:
                scoped[spec.elements[0].name] = spec.elements[1].evaluate(evaluation)
            else:
                evaluation.message("Block", "lvsym", spec)
                return None
        return dynamic_scoping(lambda ev: expr.evaluate(ev), scoped, evaluation)
