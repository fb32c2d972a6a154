"""Applying a function at given positions: MapAt."""

from norvex.builtin.parts import PARTW, PSL, PartError, _index
from norvex.core.atoms import Integer
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol

SymbolAll = Symbol("System`All")


def _at(f, expr, position: tuple):
    """expr with f applied to the part at `position` (All: every element at that level)."""
    if not position:
        return Expression(f, expr)
    if not isinstance(expr, Expression):
        raise PartError("partw", Integer(position[0]), expr)
    first, rest = position[0], position[1:]
    elements = list(expr.elements)
    if first is SymbolAll:
        return Expression(expr.head, *(_at(f, e, rest) for e in elements))
    index = _index(first, expr)
    if index == 0:
        return Expression(_at(f, expr.head, rest), *elements)
    elements[index - 1] = _at(f, elements[index - 1], rest)
    return Expression(expr.head, *elements)


def _position(where) -> tuple | None:
    """The indices (ints and All) of a position n or {i, j, ...}, or None."""
    items = where.elements if where.has_form("System`List", None) else (where,)
    position = []
    for item in items:
        if type(item) is Integer:
            position.append(item.value)
        elif item is SymbolAll:
            position.append(SymbolAll)
        else:
            return None
    return tuple(position)


class MapAt(Builtin):
    """`MapAt[f, expr, n]`: expr with f applied to its n-th element (negative n counted from
    the end); `MapAt[f, expr, {i, j, ...}]` to the part at that position (All: every element
    at that level), `MapAt[f, expr, {{i1, j1, ...}, {i2, j2, ...}, ...}]` at each of the
    positions.

    >> MapAt[f, {a, b, c}, 2]
     = {a, f[b], c}
    >> MapAt[f, {{a, b}, {c, d}}, {2, 1}]
     = {{a, b}, {f[c], d}}
    >> MapAt[f, {a, b, c}, {{1}, {-1}}]
     = {f[a], b, f[c]}
    >> MapAt[f, {{a, b}, {c, d}}, {All, 2}]
     = {{a, f[b]}, {c, f[d]}}
    """

    expected_args = (2, 3)
    messages = {"partw": PARTW, "psl": PSL}
    rules = {"MapAt[f_, where_][expr_]": "MapAt[f, expr, where]"}
    summary_text = "apply a function at given positions"

    def eval(self, f, expr, where, evaluation):
        "MapAt[f_, expr_, where_]"
        if (
            where.has_form("System`List", None)
            and where.elements
            and all(item.has_form("System`List", None) for item in where.elements)
        ):
            positions = [_position(item) for item in where.elements]
        else:
            positions = [_position(where)]
        if any(position is None for position in positions):
            evaluation.message("MapAt", "psl", where, evaluation.current_expression)
            return None
        try:
            for position in positions:
                expr = _at(f, expr, position)
        except PartError as error:
            error.report(evaluation, "MapAt")
            return None
        return expr
