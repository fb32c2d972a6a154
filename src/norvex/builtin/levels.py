"""Level forms and the walks over the parts they select, shared by every builtin taking one.

A level form names parts by how deep they sit: `n` is levels 1 through n, `{n}` level n alone,
`{m, n}` levels m through n, `Infinity` every level from 1, `All` every level from 0 (the
whole expression). A negative level -d counts from the bottom: the parts of depth d (atoms
have depth 1). With `Heads -> True` the heads of expressions are parts too, at the level of
the elements, in position 0.

The walks visit parts depth first, each part after the parts inside it, as Level lists them.
"""

from collections.abc import Callable, Iterator

from norvex.core.atoms import Integer
from norvex.core.element import BaseElement
from norvex.core.expression import Expression, expression_elements
from norvex.core.nesting import Nested, bottom_up, run_nested
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue

SymbolAll = Symbol("System`All")
SymbolHeads = Symbol("System`Heads")
SymbolInfinity = Symbol("System`Infinity")

LEVEL_MESSAGE = "Level specification `1` is not of the form n, {n}, or {m, n}."

# A bound past every level there is.
INFINITE = float("inf")


def is_infinity(element: BaseElement) -> bool:
    return element is SymbolInfinity or (
        element.has_form("System`DirectedInfinity", 1)
        and type(element.elements[0]) is Integer
        and element.elements[0].value == 1
    )


def _bound(element: BaseElement):
    if type(element) is Integer:
        return element.value
    if is_infinity(element):
        return INFINITE
    return None


class Levels:
    """The levels `start` through `stop` (negative ones counted from the bottom)."""

    __slots__ = ("start", "stop", "heads", "uses_depth")

    def __init__(self, start, stop, heads: bool = False):
        self.start = start
        self.stop = stop
        self.heads = heads
        self.uses_depth = start < 0 or stop < 0

    def selects(self, level: int, depth: int) -> bool:
        start, stop = self.start, self.stop
        if (level < start) if start >= 0 else (depth > -start):
            return False
        return (level <= stop) if stop >= 0 else (depth >= -stop)

    def may_go_below(self, level: int) -> bool:
        """Whether some part below `level` can be selected."""
        return self.stop < 0 or level < self.stop


def read_levels(form: BaseElement, heads: bool = False) -> Levels | None:
    """The levels a level form names, or None when it is not one."""
    if form is SymbolAll:
        return Levels(0, INFINITE, heads)
    if form.has_form("System`List", 1, 2):
        bounds = [_bound(element) for element in form.elements]
        if any(bound is None for bound in bounds):
            return None
        return Levels(bounds[0], bounds[-1], heads)
    bound = _bound(form)
    if bound is None:
        return None
    return Levels(1, bound, heads)


def levels_argument(form: BaseElement, evaluation, owner: str, heads: bool = False):
    """`read_levels`, reporting `owner::level` for what is not a level form."""
    levels = read_levels(form, heads)
    if levels is None:
        evaluation.message(owner, "level", form)
    return levels


def heads_option(options: dict | None) -> bool | None:
    """The setting of Heads among the options of a call, None when it is not given."""
    for key, value in (options or {}).items():
        if key.endswith("`Heads"):
            if value is SymbolTrue:
                return True
            if value is SymbolFalse:
                return False
    return None


def depth(expr: BaseElement) -> int:
    """1 for an atom, else one more than the deepest element (heads do not count)."""
    if not isinstance(expr, Expression):
        return 1
    depths: dict[int, int] = {}
    for part in bottom_up(expr, expression_elements):
        deepest = max(
            (depths[id(e)] for e in part.elements if isinstance(e, Expression)), default=0
        )
        depths[id(part)] = deepest + 1 if deepest else 2 if part.elements else 1
    return depths[id(expr)]


def position_tuple(position: tuple) -> tuple:
    """The position of a part as a tuple of indices, from the walks' (outer, index) pairs:
    a deep walk keeps each position in one pair instead of copying all its indices."""
    indices = []
    while position:
        position, index = position
        indices.append(index)
    indices.reverse()
    return tuple(indices)


def parts(
    expr: BaseElement, levels: Levels, positions: bool = True
) -> Iterator[tuple[tuple, BaseElement]]:
    """(position, part) of each part at the levels, inner parts first; the positions are ()
    when `positions` is False (building them costs time proportional to the depth)."""
    for position, part in positioned_parts(expr, levels):
        yield (position_tuple(position) if positions else ()), part


def positioned_parts(expr: BaseElement, levels: Levels) -> list[tuple[tuple, BaseElement]]:
    """(position, part) of each part at the levels, inner parts first, with the position as
    the walks keep it (see `position_tuple`): made a tuple only for the parts that need it."""
    found: list = []

    # the walks yield the walks of their parts (see run_nested): any depth, no recursion
    def walk(part, position, level) -> Nested:
        part_depth = 1
        if isinstance(part, Expression) and levels.may_go_below(level):
            if levels.heads:
                yield walk(part.head, (position, 0), level + 1)
            deepest = 0
            for index, element in enumerate(part.elements, 1):
                d = yield walk(element, (position, index), level + 1)
                if d > deepest:
                    deepest = d
            part_depth = deepest + 1 if part.elements else 1
        elif levels.uses_depth:
            part_depth = depth(part)
        if levels.selects(level, part_depth):
            found.append((position, part))
        return part_depth

    run_nested(walk(expr, (), 0))
    return found


def rebuild(
    expr: BaseElement,
    levels: Levels,
    change: Callable[[BaseElement, tuple], BaseElement],
    positions: bool = True,
) -> BaseElement:
    """`expr` with each part at the levels replaced by `change(part, position)`, the parts
    inside a part changed before it. The positions are () when `positions` is False."""

    def walk(part, position, level) -> Nested:
        part_depth = 1
        if isinstance(part, Expression) and levels.may_go_below(level):
            head = part.head
            if levels.heads:
                head = (yield walk(head, (position, 0), level + 1))[0]
            elements = []
            deepest = 0
            for index, element in enumerate(part.elements, 1):
                new, d = yield walk(element, (position, index), level + 1)
                elements.append(new)
                if d > deepest:
                    deepest = d
            part_depth = deepest + 1 if part.elements else 1
            if head is not part.head or any(
                a is not b for a, b in zip(elements, part.elements, strict=True)
            ):
                part = Expression(head, *elements)
        elif levels.uses_depth:
            part_depth = depth(part)
        if levels.selects(level, part_depth):
            part = change(part, position_tuple(position) if positions else ())
        return part, part_depth

    return run_nested(walk(expr, (), 0))[0]


def delete_parts(
    expr: BaseElement, levels: Levels, doomed: Callable[[BaseElement], bool]
) -> BaseElement:
    """`expr` without the parts at the levels (below the whole) for which `doomed` holds."""

    def walk(part, level) -> Nested:
        if not isinstance(part, Expression):
            return part, 1
        kept = []
        deepest = 0
        for element in part.elements:
            if levels.may_go_below(level):
                new, d = yield walk(element, level + 1)
            else:
                new, d = element, 0
            if levels.uses_depth and not d:
                d = depth(element)
            if d > deepest:
                deepest = d
            if levels.selects(level + 1, d) and doomed(element):
                continue
            kept.append(new)
        part_depth = deepest + 1 if part.elements else 1
        if len(kept) != len(part.elements) or any(
            a is not b for a, b in zip(kept, part.elements, strict=True)
        ):
            part = Expression(part.head, *kept)
        return part, part_depth

    return run_nested(walk(expr, 0))[0]
