"""Building and reshaping lists: Range, Table, Array, ConstantArray, Append, Prepend, Join,
Riffle, Reverse, RotateLeft, RotateRight, Partition, Split, SplitBy, Gather, GatherBy,
Transpose, Flatten, Total, Accumulate, Differences, Subsets, Permutations, Tuples, Outer,
Inner and Dot."""

import itertools
import math
from fractions import Fraction

from norvex.builtin.levels import INFINITE, LEVEL_MESSAGE, is_infinity, levels_argument, rebuild
from norvex.builtin.reshaping import (
    LevelsTooDeep,
    flatten_groups,
    join_at_level,
    partition_windows,
    reverse_levels,
    transpose,
)
from norvex.builtin.structure import dimensions
from norvex.builtin.walking import walks
from norvex.core.atoms import Complex, Integer, Number, Rational, Real, from_fraction
from norvex.core.attributes import (
    A_FLAT,
    A_HOLD_ALL,
    A_LISTABLE,
    A_ONE_IDENTITY,
    A_PROTECTED,
)
from norvex.core.builtin import Builtin
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolList, SymbolPlus, SymbolTimes, SymbolTrue

SymbolAll = Symbol("System`All")
SymbolAssociation = Symbol("System`Association")

# Longer ranges are not built.
MAX_RANGE_LENGTH = 10**7
# Longer iterations are not carried out.
MAX_ITERATION_LENGTH = 10**6

_SIZE = "A list of `1` elements is too long to be built."
NORMAL = "Nonatomic expression expected at position `1` in `2`."


def is_list(element: BaseElement) -> bool:
    return isinstance(element, Expression) and element.head is SymbolList


def _is_real_number(element: BaseElement) -> bool:
    return type(element) in (Integer, Rational, Real)


def _exact(element: BaseElement) -> bool:
    return type(element) in (Integer, Rational)


def numeric_steps(imin, imax, di) -> list | None:
    """imin, imin + di, ... up to imax for real numbers, built in Python; None when the bounds
    are not all real numbers or di is zero. Exact bounds give exact values; an inexact start
    or step gives machine reals."""
    if not (_is_real_number(imin) and _is_real_number(imax) and _is_real_number(di)):
        return None
    if di.is_zero:
        return None
    if type(imin) is Integer and type(di) is Integer and type(imax) in (Integer, Rational):
        stop = math.floor(imax.value) if di.value > 0 else math.ceil(imax.value)
        step = di.value
        return range(imin.value, stop + (1 if step > 0 else -1), step)
    if _exact(imin) and _exact(di):
        start, step = Fraction(imin.value), Fraction(di.value)
        count = math.floor((Fraction(imax.value) - start) / step) + 1
        return [from_fraction(start + k * step) for k in range(max(count, 0))]
    start, step = float(imin.value), float(di.value)
    span = (float(imax.value) - start) / step
    # A span that misses a whole number by rounding alone still reaches it.
    count = math.floor(span + 1e-10 * max(1.0, abs(span))) + 1
    return [Real(start + k * step) for k in range(max(count, 0))]


def _as_elements(values) -> list:
    if isinstance(values, range):
        return list(map(Integer, values))
    return values


class Range(Builtin):
    """`Range[imax]`, `Range[imin, imax]`, `Range[imin, imax, di]`: the list imin, imin + di,
    ... up to imax.

    >> Range[2, 10, 3]
     = {2, 5, 8}
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = (1, 3)
    summary_text = "form a list from a range of numbers"
    messages = {"range": "Range bounds are not real numbers.", "size": _SIZE}

    def eval_to(self, imax, evaluation):
        "Range[imax_]"
        return self._range(Integer(1), imax, Integer(1), evaluation)

    def eval_from_to(self, imin, imax, evaluation):
        "Range[imin_, imax_]"
        return self._range(imin, imax, Integer(1), evaluation)

    def eval(self, imin, imax, di, evaluation):
        "Range[imin_, imax_, di_]"
        return self._range(imin, imax, di, evaluation)

    def _range(self, imin, imax, di, evaluation):
        if all(_is_real_number(x) for x in (imin, imax, di)) and not di.is_zero:
            span = (Fraction(imax.value) - Fraction(imin.value)) / Fraction(di.value)
            if span >= MAX_RANGE_LENGTH:
                evaluation.message("Range", "size", Integer(math.floor(span) + 1))
                return None
        values = numeric_steps(imin, imax, di)
        if values is None:
            evaluation.message("Range", "range")
            return None
        if walks is not None and isinstance(values, range):
            return walks.integer_list(values)
        return ListExpression(*_as_elements(values))


class _NoIteration(Exception):
    """An iterator that cannot be walked; its message has been given."""


def _iterator_values(iterator, evaluation, owner: str, position: int):
    """(variable or None, the values it takes) of an iterator {n}, {i, imax}, {i, imin, imax},
    {i, imin, imax, di} or {i, {values...}}; None (with a message) when it is no iterator or
    its bounds are not numbers; a bare count n is {n}."""
    if not iterator.has_form("System`List", None):
        count = iterator.evaluate(evaluation)
        if _is_real_number(count):
            iterator = ListExpression(count)
    if not iterator.has_form("System`List", 1, 2, 3, 4) or (
        len(iterator.elements) > 1 and type(iterator.elements[0]) is not Symbol
    ):
        evaluation.message(owner, "itform", iterator, Integer(position))
        return None
    if len(iterator.elements) == 1:
        variable, bounds = None, [Integer(1), iterator.elements[0]]
    else:
        variable, *bounds = iterator.elements
    bounds = [bound.evaluate(evaluation) for bound in bounds]
    if len(bounds) == 1:
        if is_list(bounds[0]):
            return variable, bounds[0].elements
        bounds.insert(0, Integer(1))
    imin, imax = bounds[0], bounds[1]
    di = bounds[2] if len(bounds) == 3 else Integer(1)
    if all(_is_real_number(x) for x in (imin, imax, di)) and not di.is_zero:
        span = (Fraction(imax.value) - Fraction(imin.value)) / Fraction(di.value)
        if span >= MAX_ITERATION_LENGTH:
            evaluation.message(owner, "steps", Integer(math.floor(span) + 1))
            return None
        return variable, numeric_steps(imin, imax, di)
    return variable, _symbolic_steps(imin, imax, di, evaluation, owner)


def _symbolic_steps(imin, imax, di, evaluation, owner: str):
    """The values of an iterator whose bounds are not all real numbers but whose number of
    steps is (as in {i, n, n + 2} or {k, I, I + 2}); None (with iterb) otherwise."""
    span = None
    if not (isinstance(di, Number) and di.is_zero):
        span = Expression(
            SymbolTimes,
            Expression(SymbolPlus, imax, Expression(SymbolTimes, Integer(-1), imin)),
            Expression("System`Power", di, Integer(-1)),
        ).evaluate(evaluation)
    if type(span) is Complex and span.imag.is_zero:
        span = span.real
    if span is None or not _is_real_number(span):
        evaluation.message(owner, "iterb")
        return None
    count = math.floor(Fraction(span.value) + Fraction(1, 10**10)) + 1
    if count > MAX_ITERATION_LENGTH:
        evaluation.message(owner, "steps", Integer(count))
        return None
    values = []
    value = imin
    for _ in range(max(count, 0)):
        values.append(value)
        value = Expression(SymbolPlus, value, di).evaluate(evaluation)
    return values


def each_value(variable: Symbol | None, values, body, evaluation) -> list:
    """`body()` for each value, `variable` having that value meanwhile as Block would give it;
    its own value comes back afterwards."""
    if variable is None:
        return [body() for _ in values]
    from norvex.core.rules import Rule

    definition = evaluation.definitions.get_definition(variable.name)
    saved = definition.ownvalues
    results = []
    try:
        if isinstance(values, range):
            for v in values:
                definition.ownvalues = [Rule(variable, Integer(v))]
                results.append(body())
        else:
            for value in values:
                definition.ownvalues = [Rule(variable, value)]
                results.append(body())
    finally:
        definition.ownvalues = saved
    return results


class Table(Builtin):
    """`Table[expr, {i, imin, imax, di}]`: the list of the values of expr for i from imin to
    imax in steps of di; also `{i, imax}`, `{i, imin, imax}`, `{i, {values...}}`, `{n}` or
    `n` (n copies), and several iterators for nested lists, later ones inside earlier ones.

    >> Table[i^2, {i, 4}]
     = {1, 4, 9, 16}
    >> Table[i + j, {i, 2}, {j, i}]
     = {{2}, {3, 4}}
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    messages = {
        "iterb": "Iterator does not have appropriate bounds.",
        "steps": "An iteration of `1` steps is too long to be carried out.",
        "itform": "Argument `1` at position `2` does not have the correct form for an iterator.",
    }
    summary_text = "make a table of values of an expression"

    def eval(self, expr, iterators, evaluation):
        "Table[expr_, iterators__]"
        try:
            return self._table(expr, iterators.get_sequence(), 2, evaluation)
        except _NoIteration:
            return None

    def _table(self, expr, iterators, position: int, evaluation):
        found = _iterator_values(iterators[0], evaluation, "Table", position)
        if found is None or found[1] is None:
            raise _NoIteration
        variable, values = found
        rest = iterators[1:]

        def inner():
            return self._table(expr, rest, position + 1, evaluation)

        if walks is not None:
            definition = None
            if variable is not None:
                definition = evaluation.definitions.get_definition(variable.name)
            if rest:
                return walks.table_values(definition, variable, values, inner, evaluation, False)
            return walks.table_values(definition, variable, values, expr, evaluation)
        body = inner if rest else lambda: expr.evaluate(evaluation)
        return ListExpression(*each_value(variable, values, body, evaluation))


def _dimensions_argument(selector) -> list[int] | None:
    if type(selector) is Integer and selector.value >= 0:
        return [selector.value]
    if is_list(selector) and all(type(n) is Integer and n.value >= 0 for n in selector.elements):
        return [n.value for n in selector.elements]
    return None


def _buildable(sizes: list[int], evaluation, owner: str) -> bool:
    """Whether an array of these dimensions is small enough to build; owner::size if not."""
    count = math.prod(sizes)
    if count > MAX_RANGE_LENGTH:
        evaluation.message(owner, "size", Integer(count))
        return False
    return True


class Array(Builtin):
    """`Array[f, n]`: {f[1], ..., f[n]}; `Array[f, {n, m, ...}]` the nested array of
    f[i, j, ...]; `Array[f, dims, origin]` counts from origin.

    >> Array[f, {2, 2}]
     = {{f[1, 1], f[1, 2]}, {f[2, 1], f[2, 2]}}
    """

    expected_args = (2, 3)
    messages = {"ilsmn": "Single or list of non-negative machine-sized integers expected at "
                "position `1` of `2`.", "size": _SIZE}  # fmt: skip
    summary_text = "form an array of any dimension by applying a function to successive indices"

    def eval(self, f, dims, evaluation):
        "Array[f_, dims_]"
        return self._array(f, dims, Integer(1), evaluation)

    def eval_origin(self, f, dims, origin, evaluation):
        "Array[f_, dims_, origin_Integer]"
        return self._array(f, dims, origin, evaluation)

    def _array(self, f, dims, origin, evaluation):
        sizes = _dimensions_argument(dims)
        if sizes is None:
            evaluation.message("Array", "ilsmn", Integer(2), evaluation.current_expression)
            return None
        if not _buildable(sizes, evaluation, "Array"):
            return None
        start = origin.value

        def build(depth: int, indices: tuple):
            if depth == len(sizes):
                return Expression(f, *indices)
            return ListExpression(
                *(build(depth + 1, (*indices, Integer(start + k))) for k in range(sizes[depth]))
            )

        return build(0, ())


class ConstantArray(Builtin):
    """`ConstantArray[c, n]`: the list of n copies of c; `{n, m, ...}` nests them.

    >> ConstantArray[0, {2, 3}]
     = {{0, 0, 0}, {0, 0, 0}}
    """

    expected_args = 2
    messages = {"ilsmn": Array.messages["ilsmn"], "size": _SIZE}
    summary_text = "form a constant array"

    def eval(self, c, dims, evaluation):
        "ConstantArray[c_, dims_]"
        sizes = _dimensions_argument(dims)
        if sizes is None:
            evaluation.message("ConstantArray", "ilsmn", Integer(2), evaluation.current_expression)
            return None
        if not _buildable(sizes, evaluation, "ConstantArray"):
            return None
        result = c
        for size in reversed(sizes):
            result = ListExpression(*([result] * size))
        return result


def nonatomic(expr, evaluation, owner: str, position: int = 1) -> bool:
    """Whether `expr` is an expression; an atom is reported as `owner::normal`."""
    if isinstance(expr, Expression):
        return True
    evaluation.message(owner, "normal", Integer(position), evaluation.current_expression)
    return False


class Append(Builtin):
    """`Append[expr, elem]`: expr with elem added at the end.

    >> Append[{a, b}, c]
     = {a, b, c}
    """

    expected_args = 2
    messages = {"normal": NORMAL}
    summary_text = "add an element at the end"
    at_end = True

    def eval(self, expr, elem, evaluation):
        "%(name)s[expr_, elem_]"
        if not nonatomic(expr, evaluation, self.get_name()):
            return None
        items = (*expr.elements, elem) if self.at_end else (elem, *expr.elements)
        return Expression(expr.head, *items)


class Prepend(Append):
    """`Prepend[expr, elem]`: expr with elem put first.

    >> Prepend[{a, b}, c]
     = {c, a, b}
    """

    summary_text = "add an element at the beginning"
    at_end = False


class Join(Builtin):
    """`Join[l1, l2, ...]`: the elements of the lists (of any one head) one after another;
    `Join[l1, l2, ..., n]` joins the parts at level n, the rows of matrices for n = 2.

    >> Join[{a, b}, {c}, {}]
     = {a, b, c}
    >> Join[{{1}, {2}}, {{3}, {4}}, 2]
     = {{1, 3}, {2, 4}}
    """

    attributes = A_FLAT | A_ONE_IDENTITY | A_PROTECTED
    messages = {
        "normal": NORMAL,
        "heads": "Heads `1` and `2` at positions `3` and `4` are expected to be the same.",
        "level": "Level `1` in `2` is not a positive integer.",
        "incpt": "The parts of the lists to be joined at level `1` in `2` do not line up.",
    }
    summary_text = "join lists together"

    def eval(self, lists, evaluation):
        "Join[lists___]"
        items = lists.get_sequence()
        if not items:
            return ListExpression()
        if len(items) > 1 and type(items[-1]) is Integer:
            return self._at_level(items[:-1], items[-1], evaluation)
        for index, item in enumerate(items, 1):
            if not nonatomic(item, evaluation, "Join", index):
                return None
        head = items[0].head
        for index, item in enumerate(items[1:], 2):
            if not item.head.sameQ(head):
                evaluation.message("Join", "heads", head, item.head, Integer(1), Integer(index))
                return None
        if head is SymbolAssociation:
            from norvex.builtin.associations import association_rules

            return Expression(head, *association_rules(items))
        return Expression(head, *itertools.chain.from_iterable(item.elements for item in items))

    def _at_level(self, items, level, evaluation):
        for index, item in enumerate(items, 1):
            if not nonatomic(item, evaluation, "Join", index):
                return None
        if level.value <= 0:
            evaluation.message("Join", "level", level, evaluation.current_expression)
            return None
        joined = join_at_level(list(items), level.value)
        if joined is None:
            evaluation.message("Join", "incpt", level, evaluation.current_expression)
        return joined


class Riffle(Builtin):
    """`Riffle[list, x]`: x put between the elements of list; `Riffle[list, {x1, x2, ...}]`
    puts the xi between them in turn.

    >> Riffle[{a, b, c}, x]
     = {a, x, b, x, c}
    """

    expected_args = 2
    summary_text = "interleave elements"

    def eval(self, expr, x, evaluation):
        "Riffle[expr_List, x_]"
        items = expr.elements
        if is_list(x) and len(x.elements) in (len(items), len(items) - 1) and x.elements:
            fillers = x.elements
        else:
            fillers = [x] * max(len(items) - 1, 0)
        result = []
        for index, item in enumerate(items):
            result.append(item)
            if index < len(fillers):
                result.append(fillers[index])
        return ListExpression(*result)


class Reverse(Builtin):
    """`Reverse[expr]`: the elements of expr in reverse order; `Reverse[expr, n]` reverses
    them at level n, `Reverse[expr, {n1, n2, ...}]` at each of the levels.

    >> Reverse[{1, 2, 3}]
     = {3, 2, 1}
    >> Reverse[{{1, 2}, {3, 4}}, 2]
     = {{2, 1}, {4, 3}}
    """

    expected_args = (1, 2)
    messages = {
        "normal": NORMAL,
        "ilsmp": "Positive integer or list of positive integers expected at position 2 of `1`.",
    }
    summary_text = "reverse the order of the elements"

    def eval(self, expr, evaluation):
        "Reverse[expr_]"
        if not nonatomic(expr, evaluation, "Reverse"):
            return None
        return Expression(expr.head, *reversed(expr.elements))

    def eval_levels(self, expr, form, evaluation):
        "Reverse[expr_, form_]"
        levels = form.elements if is_list(form) else (form,)
        if not levels or not all(type(n) is Integer and n.value > 0 for n in levels):
            evaluation.message("Reverse", "ilsmp", evaluation.current_expression)
            return None
        if not nonatomic(expr, evaluation, "Reverse"):
            return None
        return reverse_levels(expr, {n.value for n in levels})


class RotateLeft(Builtin):
    """`RotateLeft[expr]`, `RotateLeft[expr, n]`: the elements cycled n places (1 by default)
    to the left.

    >> RotateLeft[{a, b, c}]
     = {b, c, a}
    """

    summary_text = "cycle the elements to the left"
    direction = 1

    def eval(self, expr, evaluation):
        "%(name)s[expr_]"
        return self.eval_by(expr, Integer(1), evaluation)

    def eval_by(self, expr, n, evaluation):
        "%(name)s[expr_, n_Integer]"
        if not isinstance(expr, Expression) or not expr.elements:
            return expr if isinstance(expr, Expression) else None
        shift = (self.direction * n.value) % len(expr.elements)
        items = expr.elements
        return Expression(expr.head, *items[shift:], *items[:shift])


class RotateRight(RotateLeft):
    """`RotateRight[expr]`, `RotateRight[expr, n]`: the elements cycled n places (1 by
    default) to the right.

    >> RotateRight[{a, b, c}]
     = {c, a, b}
    """

    summary_text = "cycle the elements to the right"
    direction = -1


class Partition(Builtin):
    """`Partition[list, n]`: list cut into sublists of n elements, an incomplete rest dropped;
    `Partition[list, n, d]` starts the sublists d apart; `Partition[list, n, d, {kL, kR}]`
    puts the first element at position kL of the first sublist and the last element at or
    after position kR of the last (`k` for `{k, k}`), going on cyclically past the ends;
    `Partition[list, n, d, {kL, kR}, x]` pads with x instead (a list: its elements in turn,
    `{}`: no padding); `Partition[list, UpTo[n]]` keeps a shorter last sublist.

    >> Partition[{a, b, c, d, e}, 2]
     = {{a, b}, {c, d}}
    >> Partition[{a, b, c, d}, 2, 1]
     = {{a, b}, {b, c}, {c, d}}
    >> Partition[{a, b, c, d, e}, 2, 2, 1]
     = {{a, b}, {c, d}, {e, a}}
    >> Partition[{a, b, c, d, e}, 3, 3, {1, 1}, x]
     = {{a, b, c}, {d, e, x}}
    >> Partition[{a, b, c, d, e}, UpTo[2]]
     = {{a, b}, {c, d}, {e}}
    """

    expected_args = (2, 5)
    messages = {"ilsm": "Integer or list of integers expected at position `1` in `2`."}
    summary_text = "partition a list into sublists"

    def eval(self, expr, n, evaluation):
        "Partition[expr_, n_]"
        return self.eval_offset(expr, n, n, evaluation)

    def eval_offset(self, expr, n, d, evaluation):
        "Partition[expr_, n_, d_]"
        if n.has_form("System`UpTo", 1):
            return self._windows(expr, n.elements[0], d, ListExpression(Integer(1)), (), evaluation)
        return self._windows(expr, n, d, ListExpression(Integer(1), Integer(-1)), (), evaluation)

    def eval_overhang(self, expr, n, d, k, evaluation):
        "Partition[expr_, n_, d_, k_]"
        return self._windows(expr, n, d, k, None, evaluation)

    def eval_padded(self, expr, n, d, k, pad, evaluation):
        "Partition[expr_, n_, d_, k_, pad_]"
        padding = pad.elements if is_list(pad) else (pad,)
        return self._windows(expr, n, d, k, padding, evaluation)

    def _windows(self, expr, n, d, k, padding, evaluation):
        if d.has_form("System`UpTo", 1):
            d = d.elements[0]
        for position, value in ((2, n), (3, d)):
            if type(value) is not Integer or value.value <= 0:
                evaluation.message(
                    "Partition", "ilsm", Integer(position), evaluation.current_expression
                )
                return None
        overhang = k.elements if is_list(k) and len(k.elements) in (1, 2) else (k,)
        if not all(type(x) is Integer and x.value != 0 for x in overhang):
            evaluation.message("Partition", "ilsm", Integer(4), evaluation.current_expression)
            return None
        if not isinstance(expr, Expression):
            return None
        left, right = overhang[0].value, overhang[-1].value
        windows = partition_windows(expr.elements, n.value, d.value, left, right, padding)
        return ListExpression(*(Expression(expr.head, *window) for window in windows))


def _runs(items, same) -> list[list]:
    runs: list[list] = []
    for item in items:
        if runs and same(runs[-1][-1], item):
            runs[-1].append(item)
        else:
            runs.append([item])
    return runs


def _test(f, evaluation):
    return lambda a, b: Expression(f, a, b).evaluate(evaluation) is SymbolTrue


class Split(Builtin):
    """`Split[list]`: list cut into runs of identical elements; `Split[list, test]` keeps
    adjacent elements a, b together while test[a, b] is True.

    >> Split[{1, 1, 2, 3, 3, 3}]
     = {{1, 1}, {2}, {3, 3, 3}}
    """

    expected_args = (1, 2)
    summary_text = "split into runs of identical elements"

    def eval(self, expr, evaluation):
        "Split[expr_List]"
        runs = _runs(expr.elements, lambda a, b: a.sameQ(b))
        return ListExpression(*(ListExpression(*run) for run in runs))

    def eval_test(self, expr, test, evaluation):
        "Split[expr_List, test_]"
        runs = _runs(expr.elements, _test(test, evaluation))
        return ListExpression(*(ListExpression(*run) for run in runs))


class SplitBy(Builtin):
    """`SplitBy[list, f]`: list cut into runs of elements with the same value of f.

    >> SplitBy[{1, 3, 2, 4, 5}, # > 2 &]
     = {{1}, {3}, {2}, {4, 5}}
    """

    expected_args = 2
    summary_text = "split into runs of elements with the same value of a function"

    def eval(self, expr, f, evaluation):
        "SplitBy[expr_List, f_]"
        keyed = [(Expression(f, item).evaluate(evaluation), item) for item in expr.elements]
        runs = _runs(keyed, lambda a, b: a[0].sameQ(b[0]))
        return ListExpression(*(ListExpression(*(item for _, item in run)) for run in runs))


def _groups(items, key) -> list[list]:
    groups: dict = {}
    for item in items:
        groups.setdefault(key(item), []).append(item)
    return list(groups.values())


class Gather(Builtin):
    """`Gather[list]`: the identical elements of list gathered into sublists, in the order of
    their first appearance; `Gather[list, test]` gathers the elements test finds alike.

    >> Gather[{a, b, a, c, b}]
     = {{a, a}, {b, b}, {c}}
    """

    expected_args = (1, 2)
    summary_text = "gather sublists of identical elements"

    def eval(self, expr, evaluation):
        "Gather[expr_List]"
        return ListExpression(*(ListExpression(*g) for g in _groups(expr.elements, lambda x: x)))

    def eval_test(self, expr, test, evaluation):
        "Gather[expr_List, test_]"
        alike = _test(test, evaluation)
        groups: list[list] = []
        for item in expr.elements:
            for group in groups:
                if alike(group[0], item):
                    group.append(item)
                    break
            else:
                groups.append([item])
        return ListExpression(*(ListExpression(*g) for g in groups))


class GatherBy(Builtin):
    """`GatherBy[list, f]`: the elements of list gathered by their value of f.

    >> GatherBy[{1, 5, 2, 4, 3}, # > 2 &]
     = {{1, 2}, {5, 4, 3}}
    """

    expected_args = 2
    summary_text = "gather elements with the same value of a function"

    def eval(self, expr, f, evaluation):
        "GatherBy[expr_List, f_]"
        keyed = [(Expression(f, item).evaluate(evaluation), item) for item in expr.elements]
        groups = _groups(keyed, lambda pair: pair[0])
        return ListExpression(*(ListExpression(*(item for _, item in g)) for g in groups))


class Transpose(Builtin):
    """`Transpose[m]`: the matrix m with rows and columns exchanged; `Transpose[t, {n1, n2,
    ...}]` makes level k of the array t level nk of the result (a level named twice walks
    along the diagonal).

    >> Transpose[{{1, 2, 3}, {4, 5, 6}}]
     = {{1, 4}, {2, 5}, {3, 6}}
    >> Dimensions[Transpose[Array[a, {2, 3, 4}], {2, 3, 1}]]
     = {4, 2, 3}
    >> Transpose[{{a, b}, {c, d}}, {1, 1}]
     = {a, d}
    """

    expected_args = (1, 2)
    messages = {
        "nmtx": "The first two levels of `1` cannot be transposed.",
        "perm": "`1` is not a permutation.",
        "tperm": "Permutation `1` is longer than the dimensions `2` of the array `3`.",
    }
    summary_text = "transpose the first two levels of a list"

    def eval(self, m, evaluation):
        "Transpose[m_List]"
        rows = m.elements
        if not rows:
            return m
        if not all(is_list(row) for row in rows):
            if not any(is_list(row) for row in rows):
                return m
            evaluation.message("Transpose", "nmtx", m)
            return None
        width = len(rows[0].elements)
        if any(len(row.elements) != width for row in rows):
            evaluation.message("Transpose", "nmtx", m)
            return None
        return ListExpression(
            *(ListExpression(*(row.elements[j] for row in rows)) for j in range(width))
        )

    def eval_permutation(self, t, form, evaluation):
        "Transpose[t_List, form_]"
        targets = form.elements if is_list(form) else ()
        if not targets or not all(type(n) is Integer and n.value > 0 for n in targets):
            evaluation.message("Transpose", "perm", form)
            return None
        permutation = [n.value for n in targets]
        if set(permutation) != set(range(1, max(permutation) + 1)):
            evaluation.message("Transpose", "perm", form)
            return None
        sizes = dimensions(t, len(permutation))
        if len(sizes) < len(permutation):
            evaluation.message("Transpose", "tperm", form, ListExpression(*map(Integer, sizes)), t)
            return None
        return transpose(t, permutation, sizes)


def _flatten(expr: Expression, depth, head) -> list:
    elements = []
    # the lists being read, innermost last, each with the levels still to flatten below it
    reading = [(iter(expr.elements), depth)]
    while reading:
        items, below = reading[-1]
        for element in items:
            if below > 0 and isinstance(element, Expression) and element.head.sameQ(head):
                reading.append((iter(element.elements), below - 1))
                break
            elements.append(element)
        else:
            reading.pop()
    return elements


class Flatten(Builtin):
    """`Flatten[list]`: list with the nested lists (of its own head) spliced in at every
    depth; `Flatten[list, n]` to depth n (Infinity: all); `Flatten[list, n, h]` splices
    expressions with head h; `Flatten[list, {{s11, s12, ...}, {s21, ...}, ...}]` puts levels
    s11, s12, ... together into level 1 of the result, s21, ... into level 2 and so on
    (`{s1, s2, ...}`: one group).

    >> Flatten[{a, {b, {c}}}, 1]
     = {a, b, {c}}
    >> Flatten[{{1, 2, 3}, {4}, {5, 6}}, {{2}, {1}}]
     = {{1, 4, 5}, {2, 6}, {3}}
    >> Flatten[{{{1, 2}}, {{3, 4}}}, {1, 2}]
     = {{1, 2}, {3, 4}}
    """

    expected_args = (1, 3)
    messages = {
        "flpi": "Levels to be flattened together in `1` should be a positive integer.",
        "flrep": "Level `1` specified in `2` should not be repeated.",
        "fldep": (
            "Level `1` specified in `2` exceeds the levels, `3`, which can be flattened "
            "together in `4`."
        ),
    }
    summary_text = "flatten out any sequence of levels in a nested list"

    def eval(self, expr, evaluation):
        "Flatten[expr_]"
        if not isinstance(expr, Expression):
            return None
        return Expression(expr.head, *_flatten(expr, INFINITE, expr.head))

    def eval_depth(self, expr, n, evaluation):
        "Flatten[expr_, n_]"
        if not isinstance(expr, Expression):
            return None
        return self.eval_head(expr, n, expr.head, evaluation)

    def eval_head(self, expr, n, h, evaluation):
        "Flatten[expr_, n_, h_]"
        if not isinstance(expr, Expression):
            return None
        if is_list(n):
            return self._groups(expr, n, h, evaluation)
        if type(n) is Integer and n.value >= 0:
            depth = n.value
        elif is_infinity(n):
            depth = INFINITE
        else:
            evaluation.message("Flatten", "flpi", evaluation.current_expression)
            return None
        return Expression(expr.head, *_flatten(expr, depth, h))

    def _groups(self, expr, form, h, evaluation):
        items = form.elements
        groups = [item.elements if is_list(item) else (item,) for item in items]
        if not any(is_list(item) for item in items):
            groups = [items]
        levels = [level for group in groups for level in group]
        if not levels or not all(type(level) is Integer and level.value > 0 for level in levels):
            evaluation.message("Flatten", "flpi", evaluation.current_expression)
            return None
        seen = set()
        for level in levels:
            if level.value in seen:
                evaluation.message("Flatten", "flrep", level, form)
                return None
            seen.add(level.value)
        try:
            return flatten_groups(expr, [[level.value for level in g] for g in groups], h)
        except LevelsTooDeep as error:
            evaluation.message(
                "Flatten", "fldep", Integer(max(seen)), form, Integer(error.reachable), expr
            )
            return None


def add_all(items, evaluation) -> BaseElement:
    """The sum of `items`: in Python when they are all integers, else by Plus."""
    if all(type(item) is Integer for item in items):
        return Integer(sum(item.value for item in items))
    return Expression(SymbolPlus, *items).evaluate(evaluation)


class Total(Builtin):
    """`Total[list]`: the sum of the elements of list; `Total[list, n]` sums levels 1 through
    n, `Total[list, {n}]` level n alone, `Total[list, Infinity]` every level.

    >> Total[{1, 2, 3}]
     = 6
    >> Total[{{1, 2}, {3, 4}}, {2}]
     = {3, 7}
    """

    expected_args = (1, 2)
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "add all elements of a list"

    def eval(self, expr, evaluation):
        "Total[expr_]"
        from norvex.builtin.associations import is_association

        if is_association(expr):
            return add_all([rule.elements[1] for rule in expr.elements], evaluation)
        if not isinstance(expr, Expression):
            return expr
        return add_all(expr.elements, evaluation)

    def eval_levels(self, expr, form, evaluation):
        "Total[expr_, form_]"
        if is_infinity(form):
            if not isinstance(expr, Expression):
                return expr
            return add_all(_flatten(expr, INFINITE, expr.head), evaluation)
        levels = levels_argument(form, evaluation, "Total")
        if levels is None:
            return None
        # Summing at level n is putting Plus for the heads at level n - 1.
        levels.start -= levels.start > 0
        levels.stop -= levels.stop > 0
        summed = rebuild(
            expr,
            levels,
            lambda part, _: (
                Expression(SymbolPlus, *part.elements) if isinstance(part, Expression) else part
            ),
        )
        return summed


class Accumulate(Builtin):
    """`Accumulate[list]`: the running sums of the elements of list.

    >> Accumulate[{1, 2, 3, 4}]
     = {1, 3, 6, 10}
    """

    expected_args = 1
    summary_text = "running totals of the elements"

    def eval(self, expr, evaluation):
        "Accumulate[expr_List]"
        items = expr.elements
        if all(type(item) is Integer for item in items):
            return ListExpression(*map(Integer, itertools.accumulate(i.value for i in items)))
        sums = []
        total = None
        for item in items:
            total = item if total is None else add_all([total, item], evaluation)
            sums.append(total)
        return ListExpression(*sums)


class Differences(Builtin):
    """`Differences[list]`: the differences of successive elements; `Differences[list, n]`
    the n-th differences.

    >> Differences[{1, 4, 9, 16}]
     = {3, 5, 7}
    """

    expected_args = (1, 2)
    summary_text = "successive differences of the elements"

    def eval(self, expr, evaluation):
        "Differences[expr_List]"
        return self.eval_order(expr, Integer(1), evaluation)

    def eval_order(self, expr, n, evaluation):
        "Differences[expr_List, n_Integer]"
        if n.value < 0:
            return None
        items = list(expr.elements)
        for _ in range(n.value):
            if all(type(item) is Integer for item in items):
                items = [Integer(b.value - a.value) for a, b in itertools.pairwise(items)]
            else:
                items = [
                    Expression(SymbolPlus, b, Expression(SymbolTimes, Integer(-1), a)).evaluate(
                        evaluation
                    )
                    for a, b in itertools.pairwise(items)
                ]
        return ListExpression(*items)


def _size_bounds(selector, count: int):
    """(least, most) sizes of a size form: n (up to n), {n}, {m, n}, All; None for others."""
    if selector is SymbolAll:
        return 0, count
    if type(selector) is Integer and selector.value >= 0:
        return 0, selector.value
    if is_infinity(selector):
        return 0, count
    if is_list(selector) and 1 <= len(selector.elements) <= 2:
        items = selector.elements
        if all(type(item) is Integer and item.value >= 0 for item in items):
            return items[0].value, items[-1].value
        if (
            type(items[0]) is Integer
            and len(items) == 2
            and (items[1] is SymbolAll or is_infinity(items[1]))
        ):
            return items[0].value, count
    return None


# More subsets, permutations or tuples than this are not listed.
MAX_COMBINATIONS = 10**6


def _listable(total: int, evaluation, owner: str) -> bool:
    """Whether `total` combinations are few enough to list; owner::size if not."""
    if total > MAX_COMBINATIONS:
        evaluation.message(owner, "size", Integer(total))
        return False
    return True


class Subsets(Builtin):
    """`Subsets[list]`: all subsets of the elements of list, by size; `Subsets[list, n]` those
    of at most n elements, `{n}` exactly n, `{m, n}` m through n.

    >> Subsets[{a, b, c}, {2}]
     = {{a, b}, {a, c}, {b, c}}
    """

    expected_args = (1, 2)
    messages = {"nninfseq": "Position 2 of `1` must be All, Infinity, a non-negative integer, or "
                "a List whose first element (required) is a non-negative integer, and whose second "
                "element (optional) is a non-negative integer or Infinity.",
                "size": _SIZE}  # fmt: skip
    summary_text = "list all the subsets"

    def eval(self, expr, evaluation):
        "Subsets[expr_]"
        return self.eval_sizes(expr, SymbolAll, evaluation)

    def eval_sizes(self, expr, selector, evaluation):
        "Subsets[expr_, selector_]"
        if not isinstance(expr, Expression):
            return None
        items = expr.elements
        bounds = _size_bounds(selector, len(items))
        if bounds is None:
            evaluation.message("Subsets", "nninfseq", evaluation.current_expression)
            return None
        least, most = bounds[0], min(bounds[1], len(items))
        total = sum(math.comb(len(items), k) for k in range(least, most + 1))
        if not _listable(total, evaluation, "Subsets"):
            return None
        return ListExpression(
            *(
                Expression(expr.head, *subset)
                for k in range(least, most + 1)
                for subset in itertools.combinations(items, k)
            )
        )


class Permutations(Builtin):
    """`Permutations[list]`: the distinct orderings of the elements of list;
    `Permutations[list, n]` those of at most n elements, `{n}` exactly n.

    >> Permutations[{a, b, c}]
     = {{a, b, c}, {a, c, b}, {b, a, c}, {b, c, a}, {c, a, b}, {c, b, a}}
    """

    expected_args = (1, 2)
    messages = {"size": _SIZE}
    summary_text = "list all the permutations"

    def eval(self, expr, evaluation):
        "Permutations[expr_]"
        if not isinstance(expr, Expression):
            return None
        count = len(expr.elements)
        return self._permutations(expr, count, count, evaluation)

    def eval_sizes(self, expr, selector, evaluation):
        "Permutations[expr_, selector_]"
        if not isinstance(expr, Expression):
            return None
        bounds = _size_bounds(selector, len(expr.elements))
        if bounds is None:
            return None
        most = min(bounds[1], len(expr.elements))
        return self._permutations(expr, bounds[0], most, evaluation)

    def _permutations(self, expr, least, most, evaluation):
        items = expr.elements
        total = sum(math.perm(len(items), k) for k in range(least, most + 1))
        if not _listable(total, evaluation, "Permutations"):
            return None
        seen: dict = {}
        for k in range(least, most + 1):
            for permutation in itertools.permutations(items, k):
                seen.setdefault(permutation, None)
        return ListExpression(*(Expression(expr.head, *p) for p in seen))


class Tuples(Builtin):
    """`Tuples[list, n]`: all n-tuples of elements of list; `Tuples[{l1, l2, ...}]` the tuples
    with the i-th element from li.

    >> Tuples[{0, 1}, 2]
     = {{0, 0}, {0, 1}, {1, 0}, {1, 1}}
    """

    expected_args = (1, 2)
    messages = {"size": _SIZE}
    summary_text = "all tuples of elements"

    def eval(self, expr, n, evaluation):
        "Tuples[expr_, n_Integer]"
        if not isinstance(expr, Expression) or n.value < 0:
            return None
        choices = len(expr.elements)
        if n.value > MAX_RANGE_LENGTH:
            # Tuples too long to build; their count, too big to work out, shows as a power.
            if choices == 0:
                return ListExpression()
            count = n if choices == 1 else Expression("System`Power", Integer(choices), n)
            evaluation.message("Tuples", "size", count)
            return None
        if not _listable(choices**n.value, evaluation, "Tuples"):
            return None
        return ListExpression(
            *(Expression(expr.head, *t) for t in itertools.product(expr.elements, repeat=n.value))
        )

    def eval_lists(self, lists, evaluation):
        "Tuples[lists_List]"
        if not all(isinstance(item, Expression) for item in lists.elements):
            return None
        total = math.prod(len(item.elements) for item in lists.elements)
        if not _listable(total, evaluation, "Tuples"):
            return None
        return ListExpression(
            *(ListExpression(*t) for t in itertools.product(*(i.elements for i in lists.elements)))
        )


class Outer(Builtin):
    """`Outer[f, l1, l2, ...]`: the nested list of f[e1, e2, ...] for every element ei of each
    list li (at every level of its lists).

    >> Outer[f, {a, b}, {x, y}]
     = {{f[a, x], f[a, y]}, {f[b, x], f[b, y]}}
    """

    expected_args = (2, None)
    summary_text = "generalized outer product"

    def eval(self, f, lists, evaluation):
        "Outer[f_, lists__]"
        items = lists.get_sequence()
        if not all(isinstance(item, Expression) for item in items):
            return None

        def outer(index: int, chosen: tuple, current):
            if is_list(current):
                return ListExpression(*(outer(index, chosen, e) for e in current.elements))
            chosen = (*chosen, current)
            if index + 1 == len(items):
                return Expression(f, *chosen)
            return outer(index + 1, chosen, items[index + 1])

        return ListExpression(*(outer(0, (), e) for e in items[0].elements))


class _Incompatible(Exception):
    pass


def inner(f, a, b, g) -> BaseElement:
    """The generalized product of the tensors (nested lists) a and b: the last index of a
    contracted with the first of b, f combining the pairs and g the results."""
    if not is_list(a):
        raise _Incompatible
    if a.elements and is_list(a.elements[0]):
        return ListExpression(*(inner(f, row, b, g) for row in a.elements))
    if not is_list(b) or len(b.elements) != len(a.elements):
        raise _Incompatible
    rows = b.elements
    if rows and is_list(rows[0]):
        width = len(rows[0].elements)
        if any(not is_list(row) or len(row.elements) != width for row in rows):
            raise _Incompatible
        columns = [ListExpression(*(row.elements[j] for row in rows)) for j in range(width)]
        return ListExpression(*(inner(f, a, column, g) for column in columns))
    return Expression(g, *(Expression(f, x, y) for x, y in zip(a.elements, rows, strict=True)))


class Inner(Builtin):
    """`Inner[f, a, b, g]`: the generalized inner product of a and b, with f in place of
    Times and g in place of Plus.

    >> Inner[f, {a, b}, {x, y}, g]
     = g[f[a, x], f[b, y]]
    """

    expected_args = (3, 4)
    messages = {"incom": "Length `1` of dimension `2` in `3` is incommensurate with length `4` "
                "of dimension `5` in `6`."}  # fmt: skip
    summary_text = "generalized inner product"

    def eval(self, f, a, b, evaluation):
        "Inner[f_, a_List, b_List]"
        return self.eval_g(f, a, b, SymbolPlus, evaluation)

    def eval_g(self, f, a, b, g, evaluation):
        "Inner[f_, a_List, b_List, g_]"
        try:
            return inner(f, a, b, g)
        except _Incompatible:
            from norvex.builtin.structure import dimensions

            da, db = dimensions(a), dimensions(b)
            if da and db:
                sizes = (Integer(da[-1]), Integer(len(da)), a, Integer(db[0]), Integer(1), b)
                evaluation.message("Inner", "incom", *sizes)
            return None


def _numbers_dot(a, b):
    """a . b worked out in Python for vectors and matrices of integers; None otherwise."""

    def matrix(x):
        if is_list(x) and x.elements and all(is_list(row) for row in x.elements):
            rows = [row.elements for row in x.elements]
            if all(type(v) is Integer for row in rows for v in row):
                return [[v.value for v in row] for row in rows]
        return None

    def vector(x):
        if is_list(x) and all(type(v) is Integer for v in x.elements):
            return [v.value for v in x.elements]
        return None

    ma, mb = matrix(a), matrix(b)
    va, vb = vector(a), vector(b)
    if va is not None and vb is not None and len(va) == len(vb):
        return Integer(sum(x * y for x, y in zip(va, vb, strict=True)))
    if ma is not None and mb is not None and all(len(r) == len(mb) for r in ma):
        if len({len(r) for r in mb}) == 1:
            columns = list(zip(*mb, strict=True))
            return ListExpression(
                *(
                    ListExpression(
                        *(Integer(sum(x * y for x, y in zip(r, c, strict=True))) for c in columns)
                    )
                    for r in ma
                )
            )
    return None


class Dot(Builtin):
    """`a . b`: the product of vectors and matrices (a scalar for two vectors), entries of any
    kind; `a . b . c` multiplies in turn.

    >> {a, b} . {x, y}
     = a x + b y
    >> {{1, 2}, {3, 4}} . {{1, 0}, {0, 1}}
     = {{1, 2}, {3, 4}}
    """

    attributes = A_FLAT | A_ONE_IDENTITY | A_PROTECTED
    messages = {"dotsh": "Tensors `1` and `2` have incompatible shapes."}
    summary_text = "dot product"

    def eval_one(self, a, evaluation):
        "Dot[a_]"
        return a

    def eval(self, a, b, evaluation):
        "Dot[a_List, b_List]"
        fast = _numbers_dot(a, b)
        if fast is not None:
            return fast
        try:
            return inner(SymbolTimes, a, b, SymbolPlus)
        except _Incompatible:
            evaluation.message("Dot", "dotsh", a, b)
            return None
