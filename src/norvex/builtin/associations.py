"""Associations: `<|key -> value, ...|>`, keys mapped to values, and the builtins that read and
make them: Keys, Values, Lookup, KeyExistsQ, assoc[key], Key, Missing, GroupBy, KeySort,
AssociationMap, KeyValueMap."""

from norvex.core.attributes import A_PROTECTED
from norvex.core.builtin import Builtin, Test
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolList

SymbolAssociation = Symbol("System`Association")
SymbolMissing = Symbol("System`Missing")
SymbolRule = Symbol("System`Rule")
SymbolRuleDelayed = Symbol("System`RuleDelayed")

_RULE_HEADS = ("System`Rule", "System`RuleDelayed")


def _is_rule(element: BaseElement) -> bool:
    return element.has_form(_RULE_HEADS, 2)


def is_association(expr: BaseElement) -> bool:
    return (
        isinstance(expr, Expression)
        and expr.head is SymbolAssociation
        and all(_is_rule(rule) for rule in expr.elements)
    )


def association_rules(items) -> list | None:
    """The rules of the items of an association (rules, lists of rules, associations), a later
    rule for a key replacing the earlier in its place; None when an item is none of these."""
    by_key: dict = {}
    order: list = []

    def add(item) -> bool:
        if _is_rule(item):
            key = item.elements[0]
            if key not in by_key:
                order.append(key)
            by_key[key] = item
            return True
        if isinstance(item, Expression) and item.head in (SymbolList, SymbolAssociation):
            return all(add(inner) for inner in item.elements)
        return False

    if not all(add(item) for item in items):
        return None
    return [by_key[key] for key in order]


def association_lookup(expr: Expression, key: BaseElement) -> BaseElement | None:
    """The value for `key` in the association `expr`, None when it has no such key."""
    for rule in expr.elements:
        if rule.elements[0].sameQ(key):
            return rule.elements[1]
    return None


def missing_key(key: BaseElement) -> Expression:
    from norvex.core.atoms import String

    return Expression(SymbolMissing, String("KeyAbsent"), key)


def make_association(pairs) -> Expression:
    """The association of (key, value) pairs, in their order."""
    return Expression(SymbolAssociation, *(Expression(SymbolRule, k, v) for k, v in pairs))


class Association(Builtin):
    """`<|key1 -> value1, key2 -> value2, ...|>`: values looked up by their keys; `assoc[key]`
    gives the value for key, or Missing["KeyAbsent", key].

    >> <|a -> 1, b -> 2|>[b]
     = 2
    >> <|a -> 1, a -> 3|>
     = <|a -> 3|>
    """

    summary_text = "an association of keys with values"

    def eval(self, items, evaluation):
        "Association[items___]"
        given = items.get_sequence()
        rules = association_rules(given)
        if rules is None or (
            len(rules) == len(given) and all(map(BaseElement.sameQ, rules, given))
        ):
            return None
        return Expression(SymbolAssociation, *rules)

    def eval_lookup(self, items, key, evaluation):
        "Association[items___][key_]"
        assoc = Expression(SymbolAssociation, *items.get_sequence())
        if not is_association(assoc):
            return None
        value = association_lookup(assoc, key)
        return missing_key(key) if value is None else value


class AssociationQ(Test):
    """`AssociationQ[expr]`: whether expr is an association.

    >> AssociationQ[<|a -> 1|>]
     = True
    """

    summary_text = "test whether an expression is an association"

    def test(self, expr) -> bool:
        return is_association(expr)


def _rules_of(expr: BaseElement):
    """The rules of an association or a list of rules, None for anything else."""
    if is_association(expr):
        return expr.elements
    if isinstance(expr, Expression) and expr.head is SymbolList:
        if all(_is_rule(rule) for rule in expr.elements):
            return expr.elements
    if _is_rule(expr):
        return (expr,)
    return None


class Keys(Builtin):
    """`Keys[assoc]`: the keys of an association (or a list of rules), in order.

    >> Keys[<|a -> 1, b -> 2|>]
     = {a, b}
    """

    expected_args = 1
    messages = {"invrl": "The argument `1` is not a valid Association or a list of rules."}
    summary_text = "the keys of an association"
    element = 0

    def eval(self, expr, evaluation):
        "%(name)s[expr_]"
        rules = _rules_of(expr)
        if rules is None:
            evaluation.message(self.get_name(), "invrl", expr)
            return None
        if _is_rule(expr):
            return expr.elements[self.element]
        return ListExpression(*(rule.elements[self.element] for rule in rules))


class Values(Keys):
    """`Values[assoc]`: the values of an association (or a list of rules), in order.

    >> Values[<|a -> 1, b -> 2|>]
     = {1, 2}
    """

    summary_text = "the values of an association"
    element = 1


class Lookup(Builtin):
    """`Lookup[assoc, key]`: the value for key, Missing["KeyAbsent", key] when there is none;
    `Lookup[assoc, key, default]` gives default instead; a list of keys gives a list.

    >> Lookup[<|a -> 1|>, b, 0]
     = 0
    >> Lookup[{<|a -> 1|>, <|a -> 2|>}, a]
     = {1, 2}
    """

    expected_args = (2, 3)
    messages = {"invrl": Keys.messages["invrl"]}
    summary_text = "the value for a key in an association"

    def eval(self, assoc, key, evaluation):
        "Lookup[assoc_, key_]"
        return self._lookup(assoc, key, None, evaluation)

    def eval_default(self, assoc, key, default, evaluation):
        "Lookup[assoc_, key_, default_]"
        return self._lookup(assoc, key, default, evaluation)

    def _lookup(self, assoc, key, default, evaluation):
        if isinstance(assoc, Expression) and assoc.head is SymbolList and assoc.elements:
            if all(is_association(item) for item in assoc.elements):
                return ListExpression(
                    *(self._lookup(item, key, default, evaluation) for item in assoc.elements)
                )
        rules = _rules_of(assoc)
        if rules is None:
            evaluation.message("Lookup", "invrl", assoc)
            return None
        table = {}
        for rule in rules:
            table.setdefault(rule.elements[0], rule.elements[1])

        def one(k):
            value = table.get(k)
            if value is not None:
                return value
            return missing_key(k) if default is None else default

        if isinstance(key, Expression) and key.head is SymbolList:
            return ListExpression(*(one(k) for k in key.elements))
        return one(key)


class KeyExistsQ(Builtin):
    """`KeyExistsQ[assoc, key]`: whether the association has the key.

    >> KeyExistsQ[<|a -> 1|>, a]
     = True
    """

    expected_args = 2
    summary_text = "test whether a key is in an association"

    def eval(self, assoc, key, evaluation):
        "KeyExistsQ[assoc_, key_]"
        from norvex.core.symbols import SymbolFalse, SymbolTrue

        rules = _rules_of(assoc)
        if rules is None:
            return None
        found = any(rule.elements[0].sameQ(key) for rule in rules)
        return SymbolTrue if found else SymbolFalse


class Key(Builtin):
    """`Key[k]`: the key k as an index; `Key[k][assoc]` is the value for k.

    >> Key[b][<|a -> 1, b -> 2|>]
     = 2
    """

    summary_text = "a key of an association, used as an index"

    def eval(self, k, assoc, evaluation):
        "Key[k_][assoc_?AssociationQ]"
        value = association_lookup(assoc, k)
        return missing_key(k) if value is None else value


class Missing(Builtin):
    """`Missing["KeyAbsent", key]` and the like: a value that is not there, and why.

    >> <|a -> 1|>[b]
     = Missing[KeyAbsent, b]
    """

    attributes = A_PROTECTED
    summary_text = "a value that is not there"


class GroupBy(Builtin):
    """`GroupBy[list, f]`: the association of each value of f with the elements of list
    giving it, in the order of their first appearance.

    >> GroupBy[{1, 2, 3, 4}, # > 2 &]
     = <|False -> {1, 2}, True -> {3, 4}|>
    """

    expected_args = 2
    summary_text = "group elements by the values of a function"

    def eval(self, expr, f, evaluation):
        "GroupBy[expr_List, f_]"
        groups: dict = {}
        for item in expr.elements:
            groups.setdefault(Expression(f, item).evaluate(evaluation), []).append(item)
        return make_association((key, ListExpression(*items)) for key, items in groups.items())


class KeySort(Builtin):
    """`KeySort[assoc]`: the association with its entries in the canonical order of their
    keys.

    >> KeySort[<|b -> 1, a -> 2|>]
     = <|a -> 2, b -> 1|>
    """

    expected_args = 1
    summary_text = "sort an association by its keys"

    def eval(self, assoc, evaluation):
        "KeySort[assoc_?AssociationQ]"
        ordered = sorted(assoc.elements, key=lambda rule: rule.elements[0].element_order)
        return Expression(assoc.head, *ordered)


class AssociationMap(Builtin):
    """`AssociationMap[f, keys]`: the association of each key with f[key].

    >> AssociationMap[f, {a, b}]
     = <|a -> f[a], b -> f[b]|>
    """

    expected_args = 2
    summary_text = "an association of keys with the values of a function"

    def eval(self, f, keys, evaluation):
        "AssociationMap[f_, keys_List]"
        return make_association((key, Expression(f, key)) for key in keys.elements)


class KeyValueMap(Builtin):
    """`KeyValueMap[f, assoc]`: the list of f[key, value] for the entries of assoc.

    >> KeyValueMap[f, <|a -> 1, b -> 2|>]
     = {f[a, 1], f[b, 2]}
    """

    expected_args = 2
    summary_text = "map a function over the keys and values of an association"

    def eval(self, f, assoc, evaluation):
        "KeyValueMap[f_, assoc_?AssociationQ]"
        return ListExpression(*(Expression(f, *rule.elements) for rule in assoc.elements))
