"""The logical connectives And, Or, Not, Xor, Nand, Nor, Implies and Equivalent, and TrueQ."""

from norvex.builtin.numbers import flat_operands
from norvex.core.attributes import (
    A_FLAT,
    A_HOLD_ALL,
    A_ONE_IDENTITY,
    A_ORDERLESS,
    A_PROTECTED,
)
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


class Xor(Builtin):
    """`Xor[e1, e2, ...]`: True when an odd number of the ei are True.

    >> Xor[True, False, True]
     = False
    >> Xor[a, True]
     = !a
    """

    attributes = A_FLAT | A_ONE_IDENTITY | A_ORDERLESS | A_PROTECTED
    summary_text = "logic exclusive disjunction"

    def eval(self, items, evaluation):
        "Xor[items___]"
        given = items.get_sequence()
        unknown = [item for item in given if item is not SymbolTrue and item is not SymbolFalse]
        odd = sum(item is SymbolTrue for item in given) % 2 == 1
        if not unknown:
            return SymbolTrue if odd else SymbolFalse
        if len(unknown) == len(given):
            return None
        rest = unknown[0] if len(unknown) == 1 else Expression("System`Xor", *unknown)
        return Expression("System`Not", rest) if odd else rest


class _NegatedConnective(Builtin):
    """Nand or Nor: the negation of And or Or, decided as they are."""

    attributes = A_HOLD_ALL | A_PROTECTED
    connective = ""

    def eval(self, items, evaluation):
        "%(name)s[items___]"
        value = Expression(self.connective, *items.get_sequence()).evaluate(evaluation)
        if value is SymbolTrue:
            return SymbolFalse
        if value is SymbolFalse:
            return SymbolTrue
        if value.has_form(self.connective, None):
            return None
        return Expression("System`Not", value)


class Nand(_NegatedConnective):
    """`Nand[e1, e2, ...]`: the negation of e1 && e2 && ...

    >> Nand[True, False]
     = True
    """

    connective = "System`And"
    summary_text = "logic not-and"


class Nor(_NegatedConnective):
    """`Nor[e1, e2, ...]`: the negation of e1 || e2 || ...

    >> Nor[False, False]
     = True
    """

    connective = "System`Or"
    summary_text = "logic not-or"


class Implies(Builtin):
    """`Implies[p, q]`: p implies q; True when p is False or q is True.

    >> Implies[False, q]
     = True
    >> Implies[True, q]
     = q
    """

    expected_args = 2
    rules = {
        "Implies[False, q_]": "True",
        "Implies[True, q_]": "q",
        "Implies[p_, True]": "True",
        "Implies[p_, False]": "Not[p]",
    }
    summary_text = "logic implication"


class Equivalent(Builtin):
    """`Equivalent[e1, e2, ...]`: True when the ei are all True or all False.

    >> Equivalent[True, True]
     = True
    >> Equivalent[True, False]
     = False
    """

    attributes = A_ORDERLESS | A_PROTECTED
    summary_text = "logic equivalence"

    def eval(self, items, evaluation):
        "Equivalent[items___]"
        given = items.get_sequence()
        if all(item is SymbolTrue or item is SymbolFalse for item in given):
            return SymbolTrue if len({item.name for item in given}) <= 1 else SymbolFalse
        return None


class TrueQ(Builtin):
    """`TrueQ[expr]`: True when expr is True, False for anything else.

    >> {TrueQ[1 < 2], TrueQ[x]}
     = {True, False}
    """

    expected_args = 1
    summary_text = "test whether an expression is True"

    def eval(self, expr, evaluation):
        "TrueQ[expr_]"
        return SymbolTrue if expr is SymbolTrue else SymbolFalse
