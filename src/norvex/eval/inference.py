"""What the current assumptions are, and deciding conditions under them."""

from norvex.core.symbols import SymbolFalse, SymbolTrue
from norvex.core.systemsymbols import SymbolAssumptions


def assumptions_of(value) -> tuple:
    """The conditions a value of `$Assumptions` (or of an `Assumptions` option) stands for."""
    if value is SymbolTrue:
        return ()
    if value.has_form(("List", "And"), None):
        conditions = []
        for element in value.elements:
            conditions.extend(assumptions_of(element))
        return tuple(conditions)
    return (value,)


def conditions_in_force(value, evaluation) -> tuple:
    """The conditions of an assumptions value; False among them is reported and left out."""
    conditions = assumptions_of(value)
    if SymbolFalse in conditions:
        evaluation.message("$Assumptions", "faas")
        return tuple(condition for condition in conditions if condition is not SymbolFalse)
    return conditions


def get_assumptions_list(evaluation) -> tuple:
    """The conditions of `$Assumptions` in force, in order; the value True means none."""
    value = SymbolAssumptions.evaluate(evaluation)
    if value is SymbolAssumptions:
        return ()
    return conditions_in_force(value, evaluation)
