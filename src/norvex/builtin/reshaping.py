"""The walks behind the level forms of the list builtins: Flatten with lists of levels to put
together, Transpose with a permutation of levels, Reverse and Join at a level, and Partition
with overhangs and padding.

The helpers take and give elements; the builtins in `lists.py` check the arguments and report
the messages.
"""

from norvex.core.element import BaseElement
from norvex.core.expression import Expression


class LevelsTooDeep(Exception):
    """A level beyond those the expression has all the way down; `reachable` is how many
    levels it has."""

    def __init__(self, reachable: int):
        super().__init__(reachable)
        self.reachable = reachable


def flatten_groups(expr: Expression, groups: list[list[int]], head) -> Expression:
    """`expr` with the levels of each group put together into one level, the groups in order;
    the levels down to the deepest one named that no group names follow, one by one. Below
    the top, the levels are expressions of `head`. Ragged lists are fine: a new level lists
    the parts in the order of their old positions."""
    deepest = max(level for group in groups for level in group)
    named = {level for group in groups for level in group}
    groups = groups + [[level] for level in range(1, deepest + 1) if level not in named]
    leaves: list[tuple[tuple, BaseElement]] = []

    def walk(part, position: tuple) -> None:
        if len(position) == deepest:
            leaves.append((position, part))
            return
        if not isinstance(part, Expression) or (position and not part.head.sameQ(head)):
            raise LevelsTooDeep(len(position))
        for index, element in enumerate(part.elements):
            walk(element, (*position, index))

    walk(expr, ())
    tree: dict = {}
    for position, leaf in leaves:
        node = tree
        keys = [tuple(position[level - 1] for level in group) for group in groups]
        for key in keys[:-1]:
            node = node.setdefault(key, {})
        node[keys[-1]] = leaf

    def build(node, outer):
        if not isinstance(node, dict):
            return node
        return Expression(outer, *(build(node[key], head) for key in sorted(node)))

    return build(tree, expr.head)


def transpose(expr: Expression, permutation: list[int], sizes: list[int]) -> Expression:
    """`expr` with its level k made level permutation[k] (from 1); levels sent to the same
    place are walked together, along their diagonal. `sizes` are the sizes of its levels."""
    count = max(permutation)
    new_sizes = [
        min(size for size, target in zip(sizes, permutation, strict=False) if target == level)
        for level in range(1, count + 1)
    ]
    head = expr.head

    def part_at(new_position: list[int]):
        part = expr
        for target in permutation:
            part = part.elements[new_position[target - 1]]
        return part

    def build(position: list[int]):
        if len(position) == count:
            return part_at(position)
        size = new_sizes[len(position)]
        return Expression(head, *(build([*position, index]) for index in range(size)))

    return build([])


def reverse_levels(expr: BaseElement, levels: set[int], level: int = 1) -> BaseElement:
    """`expr` with the order of the elements reversed at each of `levels` (1: its own)."""
    if not isinstance(expr, Expression) or level > max(levels):
        return expr
    elements = [reverse_levels(e, levels, level + 1) for e in expr.elements]
    if level in levels:
        elements.reverse()
    return Expression(expr.head, *elements)


def join_at_level(items: list[Expression], level: int) -> Expression | None:
    """The expressions joined at `level` (1: one after another; 2: their elements joined in
    pairs, and so on); None when their lengths above that level differ."""
    if level == 1:
        return Expression(items[0].head, *(e for item in items for e in item.elements))
    lengths = {len(item.elements) for item in items}
    if len(lengths) != 1:
        return None
    joined = []
    for parts in zip(*(item.elements for item in items), strict=True):
        if not all(isinstance(part, Expression) for part in parts):
            return None
        part = join_at_level(list(parts), level - 1)
        if part is None:
            return None
        joined.append(part)
    return Expression(items[0].head, *joined)


def partition_windows(
    items: tuple, size: int, step: int, left: int, right: int, padding: tuple | None
) -> list[list]:
    """The windows of `size` elements, `step` apart, over `items`: the first element at
    position `left` of the first window, the last element at or after position `right` of
    the last (positions from 1; negative ones count from the end of the window). Places
    outside items take the padding cyclically, aligned with items as if it went on on both
    sides (None: items itself; empty: the windows are cut short instead)."""
    count = len(items)
    if not count:
        return []
    if left < 0:
        left += size + 1
    if right < 0:
        right += size + 1
    windows = []
    start = 1 - left
    while start <= count - right:
        window = []
        for index in range(start, start + size):
            if 0 <= index < count:
                window.append(items[index])
            elif padding is None:
                window.append(items[index % count])
            elif padding:
                window.append(padding[index % len(padding)])
        windows.append(window)
        start += step
    return windows
