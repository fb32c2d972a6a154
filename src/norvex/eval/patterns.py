"""Host helpers of the pattern builtins."""

from norvex.core.atoms import Integer
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol
from norvex.core.systemsymbols import SymbolDefault


def get_default_value(name: str, evaluation, k: int | None = None, n: int | None = None):
    """The default of argument `k` of `n` of the function `name`, from its `Default` values.

    Tries `Default[name, k, n]`, then `Default[name, k]`, then `Default[name]`; None when no
    default is defined.
    """
    definitions = evaluation.definitions if evaluation is not None else None
    if definitions is None:
        return None
    rules = definitions.get_definition(name).defaultvalues
    if not rules:
        return None
    symbol = Symbol(name)
    forms = []
    if k is not None and n is not None:
        forms.append(Expression(SymbolDefault, symbol, Integer(k), Integer(n)))
    if k is not None:
        forms.append(Expression(SymbolDefault, symbol, Integer(k)))
    forms.append(Expression(SymbolDefault, symbol))
    for form in forms:
        for rule in rules:
            result = rule.apply(form, evaluation, fully=True)
            if result is not None:
                return result.evaluate(evaluation)
    return None
