"""The logical connectives And, Or and Not."""

from norvex.builtin.numbers import flat_operands
from norvex.core.attributes import A_FLAT, A_HOLD_ALL, A_ONE_IDENTITY, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue


def _connective(items, evaluation, absorbing, neutral, head: str):
    """Evaluate the operands in order: `absorbing` ends it, `neutral` ones drop out."""
    elements = flat_operands(items, Symbol(head))
    kept = []
    changed = False
    for element in elements:
        value = element.evaluate(evaluation)
        if value is absorbing:
            return absorbing
        if value is neutral:
            changed = True
            continue
        if value is not element and not value.sameQ(element):
            changed = True
        if any(value.sameQ(other) for other in kept):
            # x && y && x is x && y.
            changed = True
            continue
        kept.append(value)
    if not kept:
        return neutral
    if len(kept) == 1:
        return kept[0]
    if not changed:
        return None
    return Expression(head, *kept)


class And(Builtin):
    """And[e1, e2, ...]: e1 && e2 && ..., evaluated from the left until one is False."""

    attributes = A_FLAT | A_HOLD_ALL | A_ONE_IDENTITY | A_PROTECTED
    summary_text = "logic conjunction"

    def eval(self, items, evaluation):
        """And[items___]"""
        return _connective(items, evaluation, SymbolFalse, SymbolTrue, "System`And")


class Or(Builtin):
    """Or[e1, e2, ...]: e1 || e2 || ..., evaluated from the left until one is True."""

    attributes = A_FLAT | A_HOLD_ALL | A_ONE_IDENTITY | A_PROTECTED
    summary_text = "logic (inclusive) disjunction"

    def eval(self, items, evaluation):
        """Or[items___]"""
        return _connective(items, evaluation, SymbolTrue, SymbolFalse, "System`Or")


class Not(Builtin):
    """Not[e]: !e."""

    attributes = A_PROTECTED
    summary_text = "logic negation"
    rules = {
        "Not[True]": "False",
        "Not[False]": "True",
        "Not[Not[expr_]]": "expr",
        # The negation of a relation between two quantities is the opposite relation.
        "Not[Equal[a_, b_]]": "Unequal[a, b]",
        "Not[Unequal[a_, b_]]": "Equal[a, b]",
        "Not[Less[a_, b_]]": "GreaterEqual[a, b]",
        "Not[LessEqual[a_, b_]]": "Greater[a, b]",
        "Not[Greater[a_, b_]]": "LessEqual[a, b]",
        "Not[GreaterEqual[a_, b_]]": "Less[a, b]",
    }
