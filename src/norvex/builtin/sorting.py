"""Order and counting: Sort, SortBy, Ordering, Union, Intersection, Complement,
DeleteDuplicates, Tally, Counts, and the extremes and averages Max, Min, Mean, Median."""

import functools
import math
from fractions import Fraction

from norvex.builtin.associations import make_association
from norvex.builtin.lists import NORMAL, nonatomic
from norvex.core.atoms import Integer, Rational, Real, from_fraction
from norvex.core.attributes import (
    A_FLAT,
    A_NUMERIC_FUNCTION,
    A_ONE_IDENTITY,
    A_ORDERLESS,
    A_PROTECTED,
)
from norvex.core.builtin import Builtin
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolList, SymbolTrue

SymbolDirectedInfinity = Symbol("System`DirectedInfinity")


def canonical_sorted(items) -> list:
    """`items` in the canonical order of expressions."""
    if all(type(item) is Integer for item in items):
        return sorted(items, key=lambda item: item.value)
    return sorted(items, key=lambda item: item.element_order)


def _ordered_by(p, evaluation):
    """A comparison of two elements by the ordering function p: a first when p[a, b] is
    True, b first when p[b, a] is."""

    def compare(a, b) -> int:
        if Expression(p, a, b).evaluate(evaluation) is SymbolTrue:
            return -1
        if Expression(p, b, a).evaluate(evaluation) is SymbolTrue:
            return 1
        return 0

    return functools.cmp_to_key(compare)


class Sort(Builtin):
    """`Sort[list]`: the elements of list in canonical order (numbers by value, then strings,
    symbols and expressions); `Sort[list, p]` in the order given by the ordering function p.

    >> Sort[{3, b, 1, a}]
     = {1, 3, a, b}
    >> Sort[{1, 3, 2}, Greater]
     = {3, 2, 1}
    """

    expected_args = (1, 2)
    messages = {"normal": NORMAL}
    summary_text = "sort lexicographically or with any specified ordering function"

    def eval(self, expr, evaluation):
        "Sort[expr_]"
        if not nonatomic(expr, evaluation, "Sort"):
            return None
        return Expression(expr.head, *canonical_sorted(expr.elements))

    def eval_by(self, expr, p, evaluation):
        "Sort[expr_, p_]"
        if not nonatomic(expr, evaluation, "Sort"):
            return None
        return Expression(expr.head, *sorted(expr.elements, key=_ordered_by(p, evaluation)))


def _keyed(expr, f, evaluation) -> list:
    return [(Expression(f, item).evaluate(evaluation), item) for item in expr.elements]


class SortBy(Builtin):
    """`SortBy[list, f]`: the elements of list in the canonical order of their values of f
    (equal ones in canonical order of their own).

    >> SortBy[{{b, 2}, {a, 3}, {c, 1}}, Last]
     = {{c, 1}, {b, 2}, {a, 3}}
    """

    expected_args = (1, 2)
    messages = {"normal": NORMAL}
    summary_text = "sort by the values of a function"
    rules = {"SortBy[f_][expr_]": "SortBy[expr, f]"}

    def eval(self, expr, f, evaluation):
        "SortBy[expr_, f_]"
        if not nonatomic(expr, evaluation, "SortBy"):
            return None
        keyed = _keyed(expr, f, evaluation)
        keyed.sort(key=lambda pair: (pair[0].element_order, pair[1].element_order))
        return Expression(expr.head, *(item for _, item in keyed))


class Ordering(Builtin):
    """`Ordering[list]`: the positions of the elements of list in sorted order;
    `Ordering[list, n]` the first n (the last n for -n); `Ordering[list, n, p]` by p.

    >> Ordering[{c, a, b}]
     = {2, 3, 1}
    """

    expected_args = (1, 3)
    summary_text = "the positions of the elements in sorted order"

    def eval(self, expr, evaluation):
        "Ordering[expr_]"
        return self._ordering(expr, None, None, evaluation)

    def eval_count(self, expr, n, evaluation):
        "Ordering[expr_, n_Integer]"
        return self._ordering(expr, n.value, None, evaluation)

    def eval_by(self, expr, n, p, evaluation):
        "Ordering[expr_, n_, p_]"
        count = n.value if type(n) is Integer else None
        if count is None and n is not Symbol("System`All"):
            return None
        return self._ordering(expr, count, p, evaluation)

    def _ordering(self, expr, count, p, evaluation):
        if not isinstance(expr, Expression):
            return None
        indexed = list(enumerate(expr.elements, 1))
        if p is None:
            indexed.sort(key=lambda pair: pair[1].element_order)
        else:
            order = _ordered_by(p, evaluation)
            indexed.sort(key=lambda pair: order(pair[1]))
        positions = [Integer(i) for i, _ in indexed]
        if count is not None:
            positions = positions[:count] if count >= 0 else positions[count:]
        return ListExpression(*positions)


def _same_heads(lists, evaluation, owner: str) -> bool:
    for item in lists:
        if not isinstance(item, Expression):
            evaluation.message(owner, "normal", Integer(1), evaluation.current_expression)
            return False
    head = lists[0].head
    if any(not item.head.sameQ(head) for item in lists):
        evaluation.message(
            owner, "heads", head, next(i.head for i in lists if not i.head.sameQ(head))
        )
        return False
    return True


_HEADS = "Heads `1` and `2` are expected to be the same."


class _SetOperation(Builtin):
    """The sorted distinct elements that `combine` picks from the elements of the lists."""

    messages = {"normal": NORMAL, "heads": _HEADS}

    def eval(self, lists, evaluation):
        "%(name)s[lists__]"
        items = lists.get_sequence()
        if not _same_heads(items, evaluation, self.get_name()):
            return None
        picked = self.combine([item.elements for item in items])
        return Expression(items[0].head, *canonical_sorted(list(picked)))

    def combine(self, element_lists: list) -> set:
        raise NotImplementedError


class Union(_SetOperation):
    """`Union[l1, l2, ...]`: the distinct elements of the lists, sorted.

    >> Union[{c, a}, {b, a}]
     = {a, b, c}
    """

    attributes = A_FLAT | A_ONE_IDENTITY | A_PROTECTED
    summary_text = "the sorted distinct elements of lists"

    def combine(self, element_lists: list) -> set:
        return {element for elements in element_lists for element in elements}

    def eval_none(self, evaluation):
        "Union[]"
        return ListExpression()


class Intersection(_SetOperation):
    """`Intersection[l1, l2, ...]`: the sorted distinct elements common to all the lists.

    >> Intersection[{a, b, c}, {b, c, d}]
     = {b, c}
    """

    attributes = A_FLAT | A_ONE_IDENTITY | A_PROTECTED
    summary_text = "the sorted elements common to lists"

    def combine(self, element_lists: list) -> set:
        return set(element_lists[0]).intersection(*element_lists[1:])


class Complement(_SetOperation):
    """`Complement[all, l1, l2, ...]`: the sorted distinct elements of all that are in none
    of the li.

    >> Complement[{a, b, c, d}, {b}, {d}]
     = {a, c}
    """

    summary_text = "the sorted elements of a list not in others"

    def combine(self, element_lists: list) -> set:
        return set(element_lists[0]).difference(*element_lists[1:])


def _distinct(items, same) -> list:
    kept: list = []
    for item in items:
        if not any(same(seen, item) for seen in kept):
            kept.append(item)
    return kept


class DeleteDuplicates(Builtin):
    """`DeleteDuplicates[list]`: list without the repetitions of its elements, each kept at
    its first place; `DeleteDuplicates[list, test]` counts a, b as the same when test[a, b]
    is True.

    >> DeleteDuplicates[{b, a, b, c, a}]
     = {b, a, c}
    """

    expected_args = (1, 2)
    messages = {"normal": NORMAL}
    summary_text = "delete repeated elements"

    def eval(self, expr, evaluation):
        "DeleteDuplicates[expr_]"
        if not nonatomic(expr, evaluation, "DeleteDuplicates"):
            return None
        return Expression(expr.head, *dict.fromkeys(expr.elements))

    def eval_test(self, expr, test, evaluation):
        "DeleteDuplicates[expr_, test_]"
        if not nonatomic(expr, evaluation, "DeleteDuplicates"):
            return None
        same = _test(test, evaluation)
        return Expression(expr.head, *_distinct(expr.elements, same))


def _test(f, evaluation):
    return lambda a, b: Expression(f, a, b).evaluate(evaluation) is SymbolTrue


def _tally(items) -> dict:
    counts: dict = {}
    for item in items:
        counts[item] = counts.get(item, 0) + 1
    return counts


class Tally(Builtin):
    """`Tally[list]`: {element, count} for each distinct element of list, in the order of
    their first appearance; `Tally[list, test]` counts the elements test finds alike.

    >> Tally[{a, b, a, c, a}]
     = {{a, 3}, {b, 1}, {c, 1}}
    """

    expected_args = (1, 2)
    summary_text = "count the distinct elements"

    def eval(self, expr, evaluation):
        "Tally[expr_List]"
        return ListExpression(
            *(ListExpression(k, Integer(n)) for k, n in _tally(expr.elements).items())
        )

    def eval_test(self, expr, test, evaluation):
        "Tally[expr_List, test_]"
        same = _test(test, evaluation)
        groups: list = []
        for item in expr.elements:
            for group in groups:
                if same(group[0], item):
                    group[1] += 1
                    break
            else:
                groups.append([item, 1])
        return ListExpression(*(ListExpression(k, Integer(n)) for k, n in groups))


class Counts(Builtin):
    """`Counts[list]`: the association of each distinct element of list with how often it
    occurs.

    >> Counts[{a, b, a}]
     = <|a -> 2, b -> 1|>
    """

    expected_args = 1
    summary_text = "the association of elements with their counts"

    def eval(self, expr, evaluation):
        "Counts[expr_List]"
        return make_association((k, Integer(n)) for k, n in _tally(expr.elements).items())


# -- extremes and averages -------------------------------------------------------------------


def _numeric_value(element: BaseElement, evaluation):
    """The real value of a number, an infinity or a numeric quantity such as Pi; None when it
    has none."""
    if type(element) in (Integer, Rational):
        return Fraction(element.value)
    if type(element) is Real:
        return element.value
    if element.has_form("System`DirectedInfinity", 1):
        direction = element.elements[0]
        if type(direction) is Integer and direction.value in (1, -1):
            return math.inf * direction.value
        return None
    if isinstance(element, Expression) or type(element) is Symbol:
        numeric = Expression("System`NumericQ", element).evaluate(evaluation)
        if numeric is SymbolTrue:
            approximate = Expression("System`N", element).evaluate(evaluation)
            if type(approximate) is Real:
                return approximate.value
    return None


def _flat_items(items) -> list:
    flat = []
    for item in items:
        if isinstance(item, Expression) and item.head is SymbolList:
            flat.extend(_flat_items(item.elements))
        else:
            flat.append(item)
    return flat


class Max(Builtin):
    """`Max[x1, x2, ...]`: the largest of the numbers, those in lists too; what cannot be
    compared stays: `Max[x, 3]` is Max[3, x]. `Max[]` is -Infinity.

    >> Max[{1, 5}, 3]
     = 5
    >> Max[Pi, 3]
     = Pi
    """

    attributes = A_FLAT | A_NUMERIC_FUNCTION | A_ONE_IDENTITY | A_ORDERLESS | A_PROTECTED
    summary_text = "the largest of numbers"
    sign = 1

    def eval(self, items, evaluation):
        "%(name)s[items___]"
        given = items.get_sequence()
        flat = _flat_items(given)
        best = None
        best_value = None
        others = []
        for item in flat:
            value = _numeric_value(item, evaluation)
            if value is None:
                others.append(item)
            elif best is None or self.sign * (value - best_value) > 0:
                best, best_value = item, value
        if not others:
            if best is None:
                return Expression(SymbolDirectedInfinity, Integer(-self.sign))
            return best
        kept = canonical_sorted(([best] if best is not None else []) + list(dict.fromkeys(others)))
        if len(kept) == 1:
            return kept[0]
        if len(kept) == len(given) and all(a.sameQ(b) for a, b in zip(kept, given, strict=True)):
            return None
        return Expression(Symbol(self.get_name()), *kept)


class Min(Max):
    """`Min[x1, x2, ...]`: the smallest of the numbers, those in lists too; what cannot be
    compared stays. `Min[]` is Infinity.

    >> Min[{4, 2}, 3]
     = 2
    """

    summary_text = "the smallest of numbers"
    sign = -1


class Mean(Builtin):
    """`Mean[list]`: the average of the elements of list (of vectors: their average vector).

    >> Mean[{1, 2, 3, 4}]
     = 5 / 2
    """

    expected_args = 1
    messages = {"rectn": "Rectangular array of real numbers is expected at position `1` in `2`."}
    summary_text = "the average of a list"

    def eval(self, expr, evaluation):
        "Mean[expr_List]"
        from norvex.builtin.lists import add_all

        items = expr.elements
        if not items:
            evaluation.message("Mean", "rectn", Integer(1), evaluation.current_expression)
            return None
        if all(type(item) is Integer for item in items):
            return from_fraction(Fraction(sum(item.value for item in items), len(items)))
        total = add_all(items, evaluation)
        return Expression(
            "System`Times", total, Expression("System`Power", Integer(len(items)), Integer(-1))
        )


class Median(Builtin):
    """`Median[list]`: the middle of the sorted numbers of list (the mean of the two middle
    ones for an even count).

    >> Median[{3, 1, 2, 10}]
     = 5 / 2
    """

    expected_args = 1
    messages = {"rectn": Mean.messages["rectn"]}
    summary_text = "the middle value of a list"

    def eval(self, expr, evaluation):
        "Median[expr_List]"
        items = expr.elements
        values = [_numeric_value(item, evaluation) for item in items]
        if not items or any(value is None for value in values):
            evaluation.message("Median", "rectn", Integer(1), evaluation.current_expression)
            return None
        ordered = [
            item
            for _, _, item in sorted(
                zip(values, range(len(items)), items, strict=True), key=lambda t: t[:2]
            )
        ]
        middle = len(ordered) // 2
        if len(ordered) % 2:
            return ordered[middle]
        return Expression(
            "System`Times",
            Expression("System`Plus", ordered[middle - 1], ordered[middle]),
            Rational(1, 2),
        )
