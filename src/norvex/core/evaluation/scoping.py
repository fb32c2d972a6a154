"""Dynamic scoping: symbols that carry other values for the extent of one evaluation (what
Block, and the iterators of Sum, Table and the like, do)."""

from collections.abc import Callable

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
