"""Padding lists to a length: PadLeft and PadRight."""

import math

from norvex.core.atoms import Integer, Integer0
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression

# Longer padded lists are not built.
MAX_PADDED = 10**7


def _is_list(element) -> bool:
    return element.has_form("System`List", None)


def _widest(expr, sizes: list[int], level: int = 0) -> list[int]:
    """The largest length of the lists at each level of expr, for padding it to a full
    array."""
    if not _is_list(expr):
        return sizes
    if len(sizes) <= level:
        sizes.append(0)
    sizes[level] = max(sizes[level], len(expr.elements))
    for element in expr.elements:
        _widest(element, sizes, level + 1)
    return sizes


def _filler(padding, index: int, sizes: list[int]):
    """What stands at `index` (counted from where the list starts) outside it: the padding
    element, the padding list taken cyclically, or for deeper levels a whole padded block."""
    if sizes:
        return Expression("System`List", *(_filler(padding, 0, sizes[1:]) for _ in range(sizes[0])))
    if _is_list(padding) and padding.elements:
        return padding.elements[index % len(padding.elements)]
    return padding


def pad(expr, sizes: list[int], padding, left: bool):
    """expr padded (or cut) to the lengths `sizes`, level by level, on the left or right."""
    if not sizes:
        return expr
    size = sizes[0]
    if not _is_list(expr):
        return expr
    elements = [pad(element, sizes[1:], padding, left) for element in expr.elements]
    count = len(elements)
    if left:
        start = count - size
        kept = elements[max(start, 0) :]
        before = [_filler(padding, i, sizes[1:]) for i in range(start, 0)] if start < 0 else []
        return Expression(expr.head, *before, *kept)
    kept = elements[:size]
    after = [_filler(padding, i, sizes[1:]) for i in range(count, size)]
    return Expression(expr.head, *kept, *after)


class PadRight(Builtin):
    """`PadRight[list, n]`: list made n long by zeros at the end (or cut to its first n
    elements); `PadRight[list, n, x]` pads with x, `PadRight[list, n, {x1, x2, ...}]` with
    the xi in turn; `PadRight[list, {n1, n2, ...}]` pads each level; `PadRight[list]` pads a
    ragged list to a full array.

    >> PadRight[{a, b}, 4]
     = {a, b, 0, 0}
    >> PadRight[{a, b, c}, 7, {x, y, z}]
     = {a, b, c, x, y, z, x}
    >> PadRight[{{1}, {2, 3}}]
     = {{1, 0}, {2, 3}}
    """

    expected_args = (1, 3)
    messages = {
        "ilsm": "Integer or list of integers expected at position `1` in `2`.",
        "normal": "Nonatomic expression expected at position `1` in `2`.",
        "size": "A list of `1` elements is too long to be built.",
    }
    summary_text = "pad a list at its end"
    left = False

    def eval(self, expr, evaluation):
        "%(name)s[expr_List]"
        return pad(expr, _widest(expr, []), Integer0, self.left)

    def eval_size(self, expr, n, evaluation):
        "%(name)s[expr_, n_]"
        return self.eval_padding(expr, n, Integer0, evaluation)

    def eval_padding(self, expr, n, padding, evaluation):
        "%(name)s[expr_, n_, padding_]"
        sizes = n.elements if _is_list(n) else (n,)
        if not sizes or not all(type(s) is Integer and s.value >= 0 for s in sizes):
            evaluation.message(self.get_name(), "ilsm", Integer(2), evaluation.current_expression)
            return None
        if not isinstance(expr, Expression):
            evaluation.message(self.get_name(), "normal", Integer(1), evaluation.current_expression)
            return None
        count = math.prod(s.value for s in sizes)
        if count > MAX_PADDED:
            evaluation.message(self.get_name(), "size", Integer(count))
            return None
        return pad(expr, [s.value for s in sizes], padding, self.left)


class PadLeft(PadRight):
    """`PadLeft[list, n]`: list made n long by zeros at the start (or cut to its last n
    elements); `PadLeft[list, n, x]` pads with x, `PadLeft[list, n, {x1, x2, ...}]` with the
    xi in turn; `PadLeft[list, {n1, n2, ...}]` pads each level.

    >> PadLeft[{a, b}, 4]
     = {0, 0, a, b}
    >> PadLeft[{a, b, c}, 2]
     = {b, c}
    >> PadLeft[{1, 2}, 5, x]
     = {x, x, x, 1, 2}
    """

    summary_text = "pad a list at its start"
    left = True
