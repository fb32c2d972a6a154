"""Dynamic scoping: symbols that carry other values for the extent of one evaluation (what
Block, and the iterators of Sum, Table and the like, do)."""

from collections.abc import Callable

from norvex.core.evaluation.evaluator import LIMIT_SYMBOLS
from norvex.core.symbols import Symbol


def dynamic_scoping(func: Callable, vars: dict, evaluation, definitions: bool = False):
    """Call `func(evaluation)` while each symbol named in `vars` (full names) has the value
    given there (None: no value at all) and, with `definitions`, none of its definitions for
    f[...] either; what the symbols had comes back afterwards, also when `func` raises."""
    from norvex.core.rules import Rule

    known = evaluation.definitions
    if known is None:
        return func(evaluation)
    saved = []
    limits = any(name in LIMIT_SYMBOLS for name in vars)
    try:
        for name, value in vars.items():
            definition = known.get_definition(name)
            saved.append(
                (definition, definition.ownvalues, definition.downvalues, definition.upvalues)
            )
            symbol = Symbol(name)
            definition.ownvalues = [] if value is None else [Rule(symbol, value)]
            if definitions:
                definition.downvalues = []
                definition.upvalues = []
        if limits:
            evaluation.read_limits()
        return func(evaluation)
    finally:
        for definition, ownvalues, downvalues, upvalues in reversed(saved):
            definition.ownvalues = ownvalues
            definition.downvalues = downvalues
            definition.upvalues = upvalues
        if limits:
            evaluation.read_limits()
