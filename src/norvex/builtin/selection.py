"""Picking elements out of lists: AllTrue, AnyTrue, NoneTrue, TakeWhile, LengthWhile, Pick,
MaximalBy, MinimalBy, TakeLargest, TakeSmallest, MinMax, Commonest, ReverseSort,
DeleteDuplicatesBy, CountsBy, Catenate, Ratios and Nearest."""

from norvex.builtin.sorting import _numeric_value, _tally
from norvex.core.atoms import Integer
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import SymbolFalse, SymbolTrue

_NORMAL = "Nonatomic expression expected at position `1` in `2`."


def _passes(test, element, evaluation) -> bool:
    return Expression(test, element).evaluate(evaluation) is SymbolTrue


class _Quantified(Builtin):
    """AllTrue, AnyTrue or NoneTrue: whether test gives True for all, some or none of the
    elements, looking no further than it must."""

    expected_args = (1, 2)
    messages = {"normal": _NORMAL}
    # what a True from test makes the answer at once, and the answer when none does that
    decided_by: bool | None = None
    wanted = True

    def eval(self, expr, test, evaluation):
        "%(name)s[expr_, test_]"
        if not isinstance(expr, Expression):
            evaluation.message(self.get_name(), "normal", Integer(1), evaluation.current_expression)
            return None
        for element in expr.elements:
            if _passes(test, element, evaluation) is not self.wanted:
                return SymbolFalse if self.decided_by is None else self.decided_by
        return SymbolTrue if self.decided_by is None else _negated(self.decided_by)


def _negated(value):
    return SymbolFalse if value is SymbolTrue else SymbolTrue


class AllTrue(_Quantified):
    """`AllTrue[list, test]`: whether test gives True for every element of list.

    >> AllTrue[{2, 4, 6}, EvenQ]
     = True
    """

    summary_text = "whether all elements satisfy a test"
    rules = {"AllTrue[test_][expr_]": "AllTrue[expr, test]"}


class NoneTrue(_Quantified):
    """`NoneTrue[list, test]`: whether test gives True for no element of list.

    >> NoneTrue[{1, 3, 5}, EvenQ]
     = True
    """

    summary_text = "whether no element satisfies a test"
    rules = {"NoneTrue[test_][expr_]": "NoneTrue[expr, test]"}
    wanted = False


class AnyTrue(_Quantified):
    """`AnyTrue[list, test]`: whether test gives True for some element of list.

    >> AnyTrue[{1, 2, 3}, EvenQ]
     = True
    """

    summary_text = "whether some element satisfies a test"
    rules = {"AnyTrue[test_][expr_]": "AnyTrue[expr, test]"}
    wanted = False
    decided_by = SymbolTrue


def _leading(expr, test, evaluation) -> int:
    count = 0
    for element in expr.elements:
        if not _passes(test, element, evaluation):
            break
        count += 1
    return count


class TakeWhile(Builtin):
    """`TakeWhile[list, crit]`: the elements of list from the first on, up to the first for
    which crit does not give True.

    >> TakeWhile[{1, 2, 3, 10, 1}, # < 5 &]
     = {1, 2, 3}
    """

    expected_args = 2
    messages = {"normal": _NORMAL}
    summary_text = "the leading elements that satisfy a criterion"

    def eval(self, expr, crit, evaluation):
        "TakeWhile[expr_, crit_]"
        if not isinstance(expr, Expression):
            evaluation.message("TakeWhile", "normal", Integer(1), evaluation.current_expression)
            return None
        return Expression(expr.head, *expr.elements[: _leading(expr, crit, evaluation)])


class LengthWhile(Builtin):
    """`LengthWhile[list, crit]`: how many elements of list from the first on crit gives True
    for.

    >> LengthWhile[{1, 2, 3, 10, 1}, # < 5 &]
     = 3
    """

    expected_args = 2
    messages = {"normal": _NORMAL}
    summary_text = "the number of leading elements that satisfy a criterion"

    def eval(self, expr, crit, evaluation):
        "LengthWhile[expr_, crit_]"
        if not isinstance(expr, Expression):
            evaluation.message("LengthWhile", "normal", Integer(1), evaluation.current_expression)
            return None
        return Integer(_leading(expr, crit, evaluation))


class Pick(Builtin):
    """`Pick[list, sel]`: the elements of list whose counterparts in sel are True;
    `Pick[list, sel, patt]` those whose counterparts match patt. Nested lists are picked from
    at every depth.

    >> Pick[{a, b, c, d}, {True, False, True, False}]
     = {a, c}
    >> Pick[{a, b, c}, {1, 0, 1}, 1]
     = {a, c}
    >> Pick[{{1, 2}, {3, 4}}, {{True, False}, {False, True}}]
     = {{1}, {4}}
    """

    expected_args = (2, 3)
    messages = {"incomp": "Expressions `1` and `2` have incompatible shapes."}
    summary_text = "the elements picked out by a selector"

    def eval(self, expr, sel, evaluation):
        "Pick[expr_, sel_]"
        return self.eval_pattern(expr, sel, SymbolTrue, evaluation)

    def eval_pattern(self, expr, sel, pattern, evaluation):
        "Pick[expr_, sel_, pattern_]"
        from norvex.builtin.flow import matches

        def pick(part, selector):
            if matches(selector, pattern, evaluation):
                return part
            if not isinstance(selector, Expression) or not isinstance(part, Expression):
                return None
            if len(part.elements) != len(selector.elements):
                raise ValueError
            kept = []
            for element, chosen in zip(part.elements, selector.elements, strict=True):
                picked = pick(element, chosen)
                if picked is not None:
                    kept.append(picked)
            return Expression(part.head, *kept)

        try:
            picked = pick(expr, sel)
        except ValueError:
            evaluation.message("Pick", "incomp", expr, sel)
            return None
        return ListExpression() if picked is None else picked


def _extreme_by(expr, f, evaluation, sign: int):
    """The elements of expr whose values of f are greatest (sign 1) or least (-1), in their
    order; None when the values are not all real numbers."""
    if not isinstance(expr, Expression):
        return None
    values = [
        _numeric_value(Expression(f, e).evaluate(evaluation), evaluation) for e in expr.elements
    ]
    if any(value is None for value in values):
        return None
    if not values:
        return ListExpression()
    best = max(v * sign for v in values)
    return ListExpression(
        *(e for e, v in zip(expr.elements, values, strict=True) if v * sign == best)
    )


class MaximalBy(Builtin):
    """`MaximalBy[list, f]`: the elements of list for which f gives the largest value.

    >> MaximalBy[{{1, a}, {3, b}, {2, c}, {3, d}}, First]
     = {{3, b}, {3, d}}
    """

    expected_args = 2
    summary_text = "the elements with the largest value of a function"
    sign = 1

    def eval(self, expr, f, evaluation):
        "%(name)s[expr_, f_]"
        return _extreme_by(expr, f, evaluation, self.sign)


class MinimalBy(MaximalBy):
    """`MinimalBy[list, f]`: the elements of list for which f gives the smallest value.

    >> MinimalBy[{-3, 1, 2, -1}, Abs]
     = {1, -1}
    """

    summary_text = "the elements with the smallest value of a function"
    sign = -1


class TakeLargest(Builtin):
    """`TakeLargest[list, n]`: the n largest numbers of list, largest first.

    >> TakeLargest[{3, 1, 4, 1, 5, 9}, 2]
     = {9, 5}
    """

    expected_args = 2
    messages = {"insuff": "Cannot take `1` elements from a list of length `2`."}
    summary_text = "the largest elements of a list"
    sign = 1

    def eval(self, expr, n, evaluation):
        "%(name)s[expr_List, n_Integer]"
        values = [_numeric_value(e, evaluation) for e in expr.elements]
        if any(value is None for value in values) or n.value < 0:
            return None
        if n.value > len(values):
            evaluation.message(self.get_name(), "insuff", n, Integer(len(values)))
            return None
        ranked = sorted(
            zip(values, expr.elements, strict=True), key=lambda pair: -self.sign * pair[0]
        )
        return ListExpression(*(e for _, e in ranked[: n.value]))


class TakeSmallest(TakeLargest):
    """`TakeSmallest[list, n]`: the n smallest numbers of list, smallest first.

    >> TakeSmallest[{3, 1, 4, 1, 5, 9}, 3]
     = {1, 1, 3}
    """

    summary_text = "the smallest elements of a list"
    sign = -1


class MinMax(Builtin):
    """`MinMax[list]`: `{Min[list], Max[list]}`.

    >> MinMax[{3, 1, 4, 1, 5}]
     = {1, 5}
    """

    expected_args = 1
    rules = {"MinMax[list_List]": "{Min[list], Max[list]}"}
    summary_text = "the smallest and the largest element"


class Commonest(Builtin):
    """`Commonest[list]`: the elements that occur most often in list, in the order they first
    appear; `Commonest[list, n]` the n commonest.

    >> Commonest[{a, b, a, c, b}]
     = {a, b}
    >> Commonest[{1, 2, 2, 3, 3, 3}, 2]
     = {3, 2}
    """

    expected_args = (1, 2)
    summary_text = "the most frequent elements"

    def eval(self, expr, evaluation):
        "Commonest[expr_List]"
        counts = list(_tally(expr.elements).items())
        if not counts:
            return ListExpression()
        most = max(count for _, count in counts)
        return ListExpression(*(e for e, count in counts if count == most))

    def eval_count(self, expr, n, evaluation):
        "Commonest[expr_List, n_Integer]"
        if n.value < 0:
            return None
        ranked = sorted(_tally(expr.elements).items(), key=lambda pair: -pair[1])
        return ListExpression(*(e for e, _ in ranked[: n.value]))


class ReverseSort(Builtin):
    """`ReverseSort[list]`: the elements of list in reverse canonical order;
    `ReverseSort[list, p]` in the reverse of the order p gives.

    >> ReverseSort[{3, 1, 2}]
     = {3, 2, 1}
    """

    expected_args = (1, 2)
    rules = {
        "ReverseSort[list_]": "Reverse[Sort[list]]",
        "ReverseSort[list_, p_]": "Reverse[Sort[list, p]]",
    }
    summary_text = "sort in reverse order"


class DeleteDuplicatesBy(Builtin):
    """`DeleteDuplicatesBy[list, f]`: the elements of list, each dropped whose value of f an
    earlier one has.

    >> DeleteDuplicatesBy[{{a, 1}, {b, 2}, {c, 1}}, Last]
     = {{a, 1}, {b, 2}}
    """

    expected_args = 2
    summary_text = "delete elements with the same value of a function"

    def eval(self, expr, f, evaluation):
        "DeleteDuplicatesBy[expr_List, f_]"
        seen = set()
        kept = []
        for element in expr.elements:
            key = Expression(f, element).evaluate(evaluation)
            if key not in seen:
                seen.add(key)
                kept.append(element)
        return ListExpression(*kept)


class CountsBy(Builtin):
    """`CountsBy[list, f]`: an association of each value of f on the elements of list to how
    many elements give it.

    >> CountsBy[{1, 2, 3, 4, 5}, OddQ]
     = <|True -> 3, False -> 2|>
    """

    expected_args = 2
    rules = {"CountsBy[list_List, f_]": "Counts[Map[f, list]]"}
    summary_text = "count the elements by the values of a function"


class Catenate(Builtin):
    """`Catenate[{list1, list2, ...}]`: the elements of the lists one after another.

    >> Catenate[{{a, b}, {c}, {}}]
     = {a, b, c}
    """

    expected_args = 1
    rules = {"Catenate[lists_List]": "Apply[Join, lists]"}
    summary_text = "join the lists of a list"


class Ratios(Builtin):
    """`Ratios[list]`: the ratios of successive elements of list.

    >> Ratios[{1, 2, 6, 24}]
     = {2, 3, 4}
    """

    expected_args = 1
    rules = {"Ratios[list_List /; Length[list] > 0]": "Rest[list] / Most[list]"}
    summary_text = "the ratios of successive elements"


class Nearest(Builtin):
    """`Nearest[list, x]`: the elements of list nearest to x (all of them at the least
    distance); `Nearest[list, x, n]` the n nearest, nearest first. Numbers are as near as the
    absolute value of their difference, vectors as their Euclidean distance.

    >> Nearest[{1, 5, 10}, 6]
     = {5}
    >> Nearest[{1, 4, 6, 10}, 5]
     = {4, 6}
    >> Nearest[{{0, 0}, {1, 1}, {3, 3}}, {2, 1.5}, 2]
     = {{1, 1}, {3, 3}}
    """

    expected_args = (2, 3)
    summary_text = "the elements nearest to a value"

    def eval(self, items, x, evaluation):
        "Nearest[items_List, x_]"
        distances = self._distances(items, x, evaluation)
        if distances is None:
            return None
        if not distances:
            return ListExpression()
        least = min(d for d, _ in distances)
        return ListExpression(*(e for d, e in distances if d == least))

    def eval_count(self, items, x, n, evaluation):
        "Nearest[items_List, x_, n_Integer?NonNegative]"
        distances = self._distances(items, x, evaluation)
        if distances is None:
            return None
        ranked = sorted(distances, key=lambda pair: pair[0])
        return ListExpression(*(e for _, e in ranked[: n.value]))

    @staticmethod
    def _distances(items, x, evaluation) -> list | None:
        found = []
        for element in items.elements:
            difference = Expression("System`Subtract", element, x)
            distance = Expression("System`Norm", difference).evaluate(evaluation)
            value = _numeric_value(distance, evaluation)
            if value is None:
                return None
            found.append((value, element))
        return found


class CountDistinct(Builtin):
    """`CountDistinct[list]`: the number of distinct elements of list.

    >> CountDistinct[{1, 2, 1, 3}]
     = 3
    """

    expected_args = 1
    rules = {"CountDistinct[list_List]": "Length[DeleteDuplicates[list]]"}
    summary_text = "the number of distinct elements"


class SelectFirst(Builtin):
    """`SelectFirst[list, crit]`: the first element of list that crit gives True for, else
    Missing["NotFound"]; `SelectFirst[list, crit, default]` gives default then.

    >> SelectFirst[{1, 2, 3, 4}, EvenQ]
     = 2
    >> SelectFirst[{1, 3}, EvenQ]
     = Missing[NotFound]
    """

    expected_args = (2, 3)
    rules = {
        "SelectFirst[list_, crit_]": 'SelectFirst[list, crit, Missing["NotFound"]]',
        "SelectFirst[crit_][list_]": "SelectFirst[list, crit]",
    }
    summary_text = "the first element that satisfies a criterion"

    def eval(self, expr, crit, default, evaluation):
        "SelectFirst[expr_, crit_, default_]"
        if not isinstance(expr, Expression):
            return None
        for element in expr.elements:
            if _passes(crit, element, evaluation):
                return element
        return default


class FirstPosition(Builtin):
    """`FirstPosition[expr, pattern]`: the position of the first part of expr that matches
    pattern, else Missing["NotFound"]; `FirstPosition[expr, pattern, default]` gives default
    then.

    >> FirstPosition[{a, b, c, b}, b]
     = {2}
    >> FirstPosition[{{1, 2}, {3, 4}}, _?(# > 2 &)]
     = {2, 1}
    >> FirstPosition[{a}, z]
     = Missing[NotFound]
    """

    expected_args = (2, 3)
    rules = {
        "FirstPosition[expr_, pattern_]": 'FirstPosition[expr, pattern, Missing["NotFound"]]',
        "FirstPosition[expr_, pattern_, default_]": (
            "Replace[Position[expr, pattern], {{} -> default, {p_, ___} :> p}]"
        ),
    }
    summary_text = "the position of the first part that matches a pattern"
