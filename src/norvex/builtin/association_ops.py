"""Building and cutting associations: AssociationThread, Merge, KeyTake, KeyDrop and
KeySelect."""

from norvex.builtin.associations import is_association, make_association
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import SymbolTrue


def _is_list(element) -> bool:
    return element.has_form("System`List", None)


class AssociationThread(Builtin):
    """`AssociationThread[{k1, k2, ...}, {v1, v2, ...}]`: the association of each ki to vi;
    `AssociationThread[{k1, ...} -> {v1, ...}]` as well.

    >> AssociationThread[{a, b}, {1, 2}]
     = <|a -> 1, b -> 2|>
    """

    expected_args = (1, 2)
    messages = {"idim": "`1` and `2` must have the same length."}
    rules = {"AssociationThread[keys_List -> values_List]": "AssociationThread[keys, values]"}
    summary_text = "an association of keys to values"

    def eval(self, keys, values, evaluation):
        "AssociationThread[keys_List, values_List]"
        if len(keys.elements) != len(values.elements):
            evaluation.message("AssociationThread", "idim", keys, values)
            return None
        last: dict = {}
        for key, value in zip(keys.elements, values.elements, strict=True):
            last[key] = value
        return make_association(last.items())


class Merge(Builtin):
    """`Merge[{assoc1, assoc2, ...}, f]`: the association of every key of the associations to
    f applied to the list of its values.

    >> Merge[{<|a -> 1|>, <|a -> 2, b -> 3|>}, Total]
     = <|a -> 3, b -> 3|>
    """

    expected_args = (1, 2)
    rules = {"Merge[f_][assocs_]": "Merge[assocs, f]"}
    summary_text = "merge associations, combining the values of a key"

    def eval(self, assocs, f, evaluation):
        "Merge[assocs_List, f_]"
        values: dict = {}
        for assoc in assocs.elements:
            if is_association(assoc):
                rules = assoc.elements
            elif assoc.has_form(("System`Rule", "System`RuleDelayed"), 2):
                rules = (assoc,)
            else:
                return None
            for rule in rules:
                values.setdefault(rule.elements[0], []).append(rule.elements[1])
        return make_association(
            (key, Expression(f, ListExpression(*found))) for key, found in values.items()
        )


class _KeyCut(Builtin):
    """KeyTake or KeyDrop: the entries of an association whose keys are (or are not) among
    the keys given."""

    expected_args = (1, 2)
    keep = True

    def eval(self, assoc, keys, evaluation):
        "%(name)s[assoc_, keys_]"
        if not is_association(assoc):
            return None
        wanted = keys.elements if _is_list(keys) else (keys,)
        if self.keep:
            by_key = {rule.elements[0]: rule for rule in assoc.elements}
            kept = [by_key[key] for key in dict.fromkeys(wanted) if key in by_key]
        else:
            dropped = set(wanted)
            kept = [rule for rule in assoc.elements if rule.elements[0] not in dropped]
        return Expression(assoc.head, *kept)


class KeyTake(_KeyCut):
    """`KeyTake[assoc, {k1, k2, ...}]`: the entries of assoc for the keys ki, in their order.

    >> KeyTake[<|a -> 1, b -> 2, c -> 3|>, {c, a}]
     = <|c -> 3, a -> 1|>
    """

    rules = {"KeyTake[keys_][assoc_]": "KeyTake[assoc, keys]"}
    summary_text = "the entries for given keys"


class KeyDrop(_KeyCut):
    """`KeyDrop[assoc, {k1, k2, ...}]`: assoc without the entries for the keys ki.

    >> KeyDrop[<|a -> 1, b -> 2, c -> 3|>, {a}]
     = <|b -> 2, c -> 3|>
    """

    rules = {"KeyDrop[keys_][assoc_]": "KeyDrop[assoc, keys]"}
    summary_text = "drop the entries for given keys"
    keep = False


class KeySelect(Builtin):
    """`KeySelect[assoc, crit]`: the entries of assoc whose keys crit gives True for.

    >> KeySelect[<|1 -> a, 2 -> b, 3 -> c|>, OddQ]
     = <|1 -> a, 3 -> c|>
    """

    expected_args = (1, 2)
    rules = {"KeySelect[crit_][assoc_]": "KeySelect[assoc, crit]"}
    summary_text = "the entries whose keys satisfy a criterion"

    def eval(self, assoc, crit, evaluation):
        "KeySelect[assoc_, crit_]"
        if not is_association(assoc):
            return None
        return Expression(
            assoc.head,
            *(
                rule
                for rule in assoc.elements
                if Expression(crit, rule.elements[0]).evaluate(evaluation) is SymbolTrue
            ),
        )
