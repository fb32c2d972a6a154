"""Parts of expressions: `Part` (expr[[i, j, ...]]) and assignment to parts, `Span`, and the
builtins that take or drop parts by position: First, Last, Rest, Most, Take, Drop, Extract,
ReplacePart, Insert, Delete."""

from norvex.builtin.associations import association_lookup, is_association
from norvex.builtin.lists import NORMAL, nonatomic
from norvex.core.atoms import Integer
from norvex.core.attributes import (
    A_HOLD_FIRST,
    A_HOLD_REST,
    A_N_HOLD_REST,
    A_PROTECTED,
    A_READ_PROTECTED,
)
from norvex.core.builtin import Builtin
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolList

SymbolAll = Symbol("System`All")
SymbolNone = Symbol("System`None")
SymbolPart = Symbol("System`Part")
SymbolSpan = Symbol("System`Span")
SymbolRule = Symbol("System`Rule")
SymbolRuleDelayed = Symbol("System`RuleDelayed")

PARTW = "Part `1` of `2` does not exist."
TAKE = "Cannot take positions `1` through `2` in `3`."


# Messages of several builtins that take positions.
_PARTD = "Part specification `1` is longer than depth of object."
PSL = "Position specification `1` in `2` is not an integer or a list of integers."


class PartError(Exception):
    """A part that cannot be had: the message tag and its arguments."""

    def __init__(self, tag: str, *args):
        super().__init__(tag)
        self.tag = tag
        self.arguments = args

    def report(self, evaluation, owner: str) -> None:
        evaluation.message(owner, self.tag, *self.arguments)


def _is_list(element: BaseElement) -> bool:
    return isinstance(element, Expression) and element.head is SymbolList


def _index(i: int, expr: Expression) -> int:
    """The position (0 for the head) that index `i` names in `expr`, negative ones counted from
    the end; PartError partw when there is none."""
    count = len(expr.elements)
    position = i + count + 1 if i < 0 else i
    if not (0 <= position <= count and (i >= 0 or position > 0)):
        raise PartError("partw", Integer(i), expr)
    return position


def span_positions(count: int, start, stop, step, whole: BaseElement) -> range:
    """The positions (from 1) that `start ;; stop ;; step` takes from `count` elements; PartError
    take when they are not all there."""
    if step < 0 and start == 1 and stop is None:
        # ;; ;; -k (Span[1, All, -k]) walks the whole from the end.
        start = count
    if stop is None:
        stop = count if step > 0 else 1
    first = start + count + 1 if start < 0 else start
    last = stop + count + 1 if stop < 0 else stop
    if step > 0:
        fits = 1 <= first <= count + 1 and 0 <= last <= count and first <= last + 1
    else:
        fits = 1 <= first <= count and 1 <= last <= count + 1 and last <= first + 1
    if not fits:
        raise PartError("take", Integer(start), Integer(stop), whole)
    return range(first, last + (1 if step > 0 else -1), step)


def _span_bounds(span: Expression):
    """(start, stop, step) of a Span, None for a stop given as All; None for a bad Span."""
    items = span.elements
    if len(items) not in (2, 3):
        return None
    start, stop, step = (*items, Integer(1)) if len(items) == 2 else items
    if type(start) is not Integer or type(step) is not Integer or step.value == 0:
        return None
    if stop is SymbolAll:
        return start.value, None, step.value
    if type(stop) is not Integer:
        return None
    return start.value, stop.value, step.value


def _selected(expr: Expression, selector: BaseElement):
    """The positions a part index selects in `expr`: an int for one part, a list for several
    (a list index, All, a Span)."""
    if type(selector) is Integer:
        return _index(selector.value, expr)
    if selector is SymbolAll:
        return list(range(1, len(expr.elements) + 1))
    if _is_list(selector) and all(type(item) is Integer for item in selector.elements):
        return [_index(item.value, expr) for item in selector.elements]
    if isinstance(selector, Expression) and selector.head is SymbolSpan:
        bounds = _span_bounds(selector)
        if bounds is not None:
            return list(span_positions(len(expr.elements), *bounds, expr))
    raise PartError("pkspec1", selector)


def _element(expr: Expression, position: int) -> BaseElement:
    return expr.head if position == 0 else expr.elements[position - 1]


def _association_part(expr: Expression, selector: BaseElement, rest: tuple, whole):
    """A part of an association: a key index gives its value, a position the value there, and
    several positions the association of those entries."""
    if _is_key_index(selector):
        key = selector.elements[0] if selector.has_form("System`Key", 1) else selector
        value = association_lookup(expr, key)
        if value is None:
            raise PartError("partw", selector, expr)
        return get_part(value, rest, whole)
    selected = _selected(expr, selector)
    if type(selected) is int:
        if selected == 0:
            return get_part(expr.head, rest, whole)
        return get_part(expr.elements[selected - 1].elements[1], rest, whole)
    rules = []
    for position in selected:
        key, value = expr.elements[position - 1].elements
        rules.append(Expression(SymbolRule, key, get_part(value, rest, whole)))
    return Expression(expr.head, *rules)


def get_part(expr: BaseElement, selectors: tuple, whole: BaseElement) -> BaseElement:
    """The part of `expr` named by the part indices `selectors`; PartError when it does not exist
    (`whole` is the Part expression, for the message)."""
    if not selectors:
        return expr
    selector, rest = selectors[0], selectors[1:]
    if not isinstance(expr, Expression):
        raise PartError("partd", whole)
    if is_association(expr):
        return _association_part(expr, selector, rest, whole)
    selected = _selected(expr, selector)
    if type(selected) is int:
        return get_part(_element(expr, selected), rest, whole)
    items = [get_part(_element(expr, position), rest, whole) for position in selected]
    return Expression(expr.head, *items)


def set_part(expr: BaseElement, selectors: tuple, value: BaseElement, whole) -> BaseElement:
    """`expr` with the part named by `selectors` made `value`; where an index selects several
    parts, a list of as many values gives them one each."""
    if not selectors:
        return value
    if not isinstance(expr, Expression):
        raise PartError("partd", whole)
    selector, rest = selectors[0], selectors[1:]
    if is_association(expr):
        return _set_association_part(expr, selector, rest, value, whole)
    selected = _selected(expr, selector)
    head, elements = expr.head, list(expr.elements)
    if type(selected) is int:
        pairs = [(selected, value)]
    elif _is_list(value) and len(value.elements) == len(selected):
        pairs = list(zip(selected, value.elements, strict=True))
    else:
        pairs = [(position, value) for position in selected]
    for position, item in pairs:
        new = set_part(_element(expr, position), rest, item, whole)
        if position == 0:
            head = new
        else:
            elements[position - 1] = new
    return Expression(head, *elements)


def _is_key_index(selector: BaseElement) -> bool:
    return (
        type(selector) is not Integer
        and selector is not SymbolAll
        and not selector.has_form(("List", "Span"), None)
    )


def _set_association_part(expr, selector, rest, value, whole) -> Expression:
    """The association with the value for a key index (a new entry for a new key), or the
    values at positions, made `value`."""
    rules = list(expr.elements)
    if _is_key_index(selector):
        key = selector.elements[0] if selector.has_form("System`Key", 1) else selector
        for index, rule in enumerate(rules):
            if rule.elements[0].sameQ(key):
                new = set_part(rule.elements[1], rest, value, whole)
                rules[index] = Expression(SymbolRule, key, new)
                return Expression(expr.head, *rules)
        if rest:
            raise PartError("partw", selector, expr)
        return Expression(expr.head, *rules, Expression(SymbolRule, key, value))
    values = ListExpression(*(rule.elements[1] for rule in rules))
    changed = set_part(values, (selector, *rest), value, whole)
    return Expression(
        expr.head,
        *(
            Expression(SymbolRule, rule.elements[0], new)
            for rule, new in zip(rules, changed.elements, strict=True)
        ),
    )


def assign_key(lhs: Expression, rhs: BaseElement, evaluation) -> bool:
    """`assoc[key] = rhs` for a symbol whose value is an association: the value changes; False
    when `lhs` is no such assignment."""
    from norvex.builtin.assignment import assign

    target = lhs.head
    if type(target) is not Symbol or len(lhs.elements) != 1:
        return False
    if not evaluation.definitions.get_ownvalues(target.name):
        return False
    current = target.evaluate(evaluation)
    if not is_association(current):
        return False
    key = lhs.elements[0].evaluate(evaluation)
    new = _set_association_part(current, Expression(Symbol("System`Key"), key), (), rhs, lhs)
    return assign(target, new, evaluation, "Set")


def _stored_value(symbol: Symbol, evaluation) -> BaseElement | None:
    """The value `symbol = value` stored for the symbol, as it was stored: a part assignment
    changes that (x = {a, b}; a = 1; x[[2]] = 5 leaves {a, 5}), and does not walk it again.
    None when the symbol has no value."""
    for rule in evaluation.definitions.get_ownvalues(symbol.name):
        pattern = getattr(rule.pattern, "expr", None)
        if pattern is not None and pattern.sameQ(symbol):
            try:
                return rule.get_replace_value()
            except ValueError:
                break
    value = symbol.evaluate(evaluation)
    return None if value is symbol else value


def assign_part(lhs: Expression, rhs: BaseElement, evaluation) -> bool:
    """`x[[i, ...]] = rhs`: changes the value of the symbol x; False (with a message) when
    it cannot."""
    from norvex.builtin.assignment import assign

    target, *selectors = lhs.elements
    if type(target) is not Symbol:
        evaluation.message("Set", "setps", target)
        return False
    current = _stored_value(target, evaluation)
    if current is None:
        evaluation.message("Set", "noval", target)
        return False
    selectors = tuple(selector.evaluate(evaluation) for selector in selectors)
    try:
        new = set_part(current, selectors, rhs, Expression(SymbolPart, current, *selectors))
    except PartError as error:
        error.report(evaluation, "Part")
        return False
    return assign(target, new, evaluation, "Set")


class Part(Builtin):
    """`expr[[i]]`, `expr[[i, j, ...]]`: the i-th element of expr (counted from the end when
    negative, the head for 0), and its j-th ..., each index also a list of indices, All, or a
    Span i;;j;;k.

    >> {a, b, c}[[-1]]
     = c
    >> {{1, 2}, {3, 4}}[[All, 2]]
     = {2, 4}
    """

    attributes = A_N_HOLD_REST | A_PROTECTED | A_READ_PROTECTED
    messages = {
        "partw": PARTW,
        "partd": _PARTD,
        "pkspec1": "The expression `1` cannot be used as a part specification.",
        "take": TAKE,
    }
    summary_text = "get a part of an expression"

    def eval_whole(self, expr, evaluation):
        "Part[expr_]"
        return expr

    def eval(self, expr, selectors, evaluation):
        "Part[expr_, selectors__]"
        indices = selectors.get_sequence()
        try:
            return get_part(expr, indices, Expression(SymbolPart, expr, *indices))
        except PartError as error:
            error.report(evaluation, "Part")
            return None


class Span(Builtin):
    """`i;;j`, `i;;j;;k`: the positions i through j (in steps of k), as a part index.

    >> {a, b, c, d, e}[[2;;4]]
     = {b, c, d}
    """

    summary_text = "a range of positions as a part index"


def _has_elements(builtin, expr, evaluation) -> bool:
    """Whether `expr` has elements for First, Last, Rest or Most to take; else the builtin's
    message (an atom's, or its `empty` one) is reported."""
    name = builtin.get_name()
    if not nonatomic(expr, evaluation, name):
        return False
    if not expr.elements:
        evaluation.message(name, builtin.empty, expr)
        return False
    return True


class First(Builtin):
    """`First[expr]`: the first element of expr; `First[expr, default]` gives default (only
    then evaluated) when expr has no elements.

    >> First[{a, b, c}]
     = a
    >> First[{}, none]
     = none
    """

    attributes = A_HOLD_REST | A_PROTECTED
    expected_args = (1, 2)
    messages = {"nofirst": "`1` has zero length and no first element.", "normal": NORMAL}
    summary_text = "first element of a list or expression"
    index = 0
    empty = "nofirst"

    def eval(self, expr, evaluation):
        "%(name)s[expr_]"
        if not _has_elements(self, expr, evaluation):
            return None
        return expr.elements[self.index]

    def eval_default(self, expr, default, evaluation):
        "%(name)s[expr_, default_]"
        if isinstance(expr, Expression) and expr.elements:
            return expr.elements[self.index]
        return default


class Last(First):
    """`Last[expr]`: the last element of expr; `Last[expr, default]` gives default (only then
    evaluated) when expr has no elements.

    >> Last[{a, b, c}]
     = c
    """

    messages = {"nolast": "`1` has zero length and no last element.", "normal": NORMAL}
    summary_text = "last element of a list or expression"
    index = -1
    empty = "nolast"


class Rest(Builtin):
    """`Rest[expr]`: expr without its first element.

    >> Rest[{a, b, c}]
     = {b, c}
    """

    expected_args = 1
    messages = {"norest": "Cannot take Rest of expression `1` with length zero.", "normal": NORMAL}
    summary_text = "remove the first element"
    kept = slice(1, None)
    empty = "norest"

    def eval(self, expr, evaluation):
        "%(name)s[expr_]"
        if not _has_elements(self, expr, evaluation):
            return None
        return Expression(expr.head, *expr.elements[self.kept])


class Most(Rest):
    """`Most[expr]`: expr without its last element.

    >> Most[{a, b, c}]
     = {a, b}
    """

    messages = {"nomost": "Cannot take Most of expression `1` with length zero.", "normal": NORMAL}
    summary_text = "remove the last element"
    kept = slice(None, -1)
    empty = "nomost"


def _sequence_positions(expr: Expression, selector: BaseElement) -> range | None:
    """The positions (from 1) a sequence form of Take and Drop names: n, -n, UpTo[n], {m},
    {m, n}, {m, n, s}, All, None; None when `selector` is not one. PartError take for missing
    positions."""
    count = len(expr.elements)
    if selector.has_form("System`UpTo", 1) and type(selector.elements[0]) is Integer:
        return range(1, min(selector.elements[0].value, count) + 1)
    if type(selector) is Integer:
        n = selector.value
        if n >= 0:
            if n > count:
                raise PartError("take", Integer(1), selector, expr)
            return range(1, n + 1)
        if -n > count:
            raise PartError("take", selector, Integer(-1), expr)
        return range(count + n + 1, count + 1)
    if selector is SymbolAll:
        return range(1, count + 1)
    if selector is SymbolNone:
        return range(0)
    if _is_list(selector) and 1 <= len(selector.elements) <= 3:
        items = selector.elements
        if not all(type(item) is Integer for item in items):
            return None
        bounds = [item.value for item in items]
        if len(bounds) == 1:
            bounds.append(bounds[0])
        if len(bounds) == 2:
            bounds.append(1)
        if bounds[2] == 0:
            return None
        return span_positions(count, *bounds, expr)
    return None


def _take(expr, selectors, drop: bool):
    if not selectors:
        return expr
    if not isinstance(expr, Expression):
        raise PartError("normal", expr)
    positions = _sequence_positions(expr, selectors[0])
    if positions is None:
        raise PartError("seqs", selectors[0])
    if drop:
        doomed = set(positions)
        kept = [i for i in range(1, len(expr.elements) + 1) if i not in doomed]
    else:
        kept = positions
    return Expression(expr.head, *(_take(expr.elements[i - 1], selectors[1:], drop) for i in kept))


_SEQS = "Sequence specification `1` is not an integer, a list of 1 to 3 integers, All or None."


class _TakeOrDrop(Builtin):
    expected_args = (1, None)
    drop = False

    def eval(self, expr, selectors, evaluation):
        "%(name)s[expr_, selectors__]"
        name = self.get_name()
        try:
            return _take(expr, selectors.get_sequence(), self.drop)
        except PartError as error:
            if error.tag == "take":
                tag = "drop" if self.drop else "take"
                evaluation.message(name, tag, *error.arguments)
            elif error.tag == "normal":
                evaluation.message(name, "normal", Integer(1), evaluation.current_expression)
            else:
                evaluation.message(name, error.tag, *error.arguments)
            return None


class Take(_TakeOrDrop):
    """`Take[list, n]`: the first n elements (the last n for -n); `Take[list, {m, n}]` the m-th
    through the n-th, `{m, n, s}` in steps of s; further arguments take from the elements.

    >> Take[{a, b, c, d}, -2]
     = {c, d}
    """

    messages = {"take": TAKE, "seqs": _SEQS, "normal": NORMAL}
    summary_text = "pick a range of elements"


class Drop(_TakeOrDrop):
    """`Drop[list, n]`: list without its first n elements (last n for -n); `Drop[list, {m, n}]`
    without the m-th through the n-th, `{m, n, s}` in steps of s.

    >> Drop[{a, b, c, d}, {2, 3}]
     = {a, d}
    """

    drop = True
    messages = {
        "drop": "Cannot drop positions `1` through `2` in `3`.",
        "seqs": _SEQS,
        "normal": NORMAL,
    }
    summary_text = "remove a range of elements"


class UpTo(Builtin):
    """`UpTo[n]`: as many as n, or as many as there are when there are fewer.

    >> Take[{a, b}, UpTo[5]]
     = {a, b}
    """

    summary_text = "a count of at most n"


def _positions(selector: BaseElement) -> list[tuple] | None:
    """The positions a position argument names: i, {i, j, ...}, or {{i, ...}, {j, ...}}."""
    if type(selector) is Integer:
        return [(selector.value,)]
    if _is_list(selector):
        if selector.elements and all(_is_list(item) for item in selector.elements):
            found = []
            for item in selector.elements:
                one = _positions(item)
                if one is None or len(one) != 1:
                    return None
                found.extend(one)
            return found
        if all(type(item) is Integer for item in selector.elements):
            return [tuple(item.value for item in selector.elements)]
    return None


def _at(expr: BaseElement, position: tuple) -> BaseElement:
    for i in position:
        if not isinstance(expr, Expression):
            raise PartError("partd", expr)
        expr = _element(expr, _index(i, expr))
    return expr


class Extract(Builtin):
    """`Extract[expr, position]`: the part at the position {i, j, ...}; a list of positions gives
    the list of parts; `Extract[expr, positions, h]` wraps each in h.

    >> Extract[{a, {b, c}}, {2, 1}]
     = b
    """

    expected_args = (2, 3)
    messages = {
        "partw": PARTW,
        "partd": _PARTD,
        "psl": PSL,
    }
    summary_text = "extract parts at given positions"

    def eval(self, expr, selector, evaluation):
        "Extract[expr_, selector_]"
        return self._extract(expr, selector, None, evaluation)

    def eval_wrapped(self, expr, selector, h, evaluation):
        "Extract[expr_, selector_, h_]"
        return self._extract(expr, selector, h, evaluation)

    def _extract(self, expr, selector, h, evaluation):
        positions = _positions(selector)
        if positions is None:
            evaluation.message("Extract", "psl", selector, evaluation.current_expression)
            return None
        try:
            found = [_at(expr, position) for position in positions]
        except PartError as error:
            error.report(evaluation, "Extract")
            return None
        if h is not None:
            found = [Expression(h, part) for part in found]
        several = _is_list(selector) and selector.elements and _is_list(selector.elements[0])
        return ListExpression(*found) if several else found[0]


def _replace_at(expr: BaseElement, position: tuple, new: BaseElement) -> BaseElement:
    if not position:
        return new
    if not isinstance(expr, Expression):
        raise PartError("partd", expr)
    index = _index(position[0], expr)
    part = _replace_at(_element(expr, index), position[1:], new)
    if index == 0:
        return Expression(part, *expr.elements)
    elements = list(expr.elements)
    elements[index - 1] = part
    return Expression(expr.head, *elements)


class ReplacePart(Builtin):
    """`ReplacePart[expr, i -> new]`: expr with the part at position i (or {i, j, ...}, or each
    of {{i, ...}, ...}) replaced by new; a list of rules replaces several parts. Positions that
    do not exist are left alone.

    >> ReplacePart[{a, b, c}, 2 -> x]
     = {a, x, c}
    """

    expected_args = 2
    messages = {"reps": "`1` is not a valid replacement rule."}
    summary_text = "replace parts at given positions"

    def eval(self, expr, rules, evaluation):
        "ReplacePart[expr_, rules_]"
        items = rules.elements if _is_list(rules) and not _positions(rules) else (rules,)
        for rule in items:
            if not rule.has_form(("System`Rule", "System`RuleDelayed"), 2):
                evaluation.message("ReplacePart", "reps", rule)
                return None
            positions = _positions(rule.elements[0])
            if positions is None:
                evaluation.message("ReplacePart", "reps", rule)
                return None
            new = rule.elements[1]
            if rule.head is SymbolRuleDelayed:
                new = new.evaluate(evaluation)
            for position in positions:
                try:
                    expr = _replace_at(expr, position, new)
                except PartError:
                    continue
        return expr


class Insert(Builtin):
    """`Insert[list, elem, n]`: list with elem inserted at position n (counted from the end
    when negative); `{i, j, ...}` inserts deeper, `{{i, ...}, ...}` at several positions.

    >> Insert[{a, b, c}, x, -1]
     = {a, b, c, x}
    """

    expected_args = 3
    messages = {
        "ins": "Cannot insert at position `1` in `2`.",
        "psl": PSL,
    }
    summary_text = "insert an element at a given position"

    def eval(self, expr, elem, selector, evaluation):
        "Insert[expr_, elem_, selector_]"
        positions = _positions(selector)
        if positions is None or any(not position for position in positions):
            evaluation.message("Insert", "psl", selector, evaluation.current_expression)
            return None
        # Deeper and later positions first, so that earlier ones keep their meaning.
        for position in sorted(positions, reverse=True):
            try:
                expr = _insert_at(expr, position, elem)
            except PartError:
                evaluation.message("Insert", "ins", ListExpression(*map(Integer, position)), expr)
                return None
        return expr


def _insert_at(expr, position: tuple, elem):
    if not isinstance(expr, Expression):
        raise PartError("ins")
    i = position[0]
    count = len(expr.elements)
    if len(position) == 1:
        place = i + count + 2 if i < 0 else i
        if not 1 <= place <= count + 1:
            raise PartError("ins")
        elements = list(expr.elements)
        elements.insert(place - 1, elem)
        return Expression(expr.head, *elements)
    index = _index(i, expr)
    if index == 0:
        raise PartError("ins")
    elements = list(expr.elements)
    elements[index - 1] = _insert_at(elements[index - 1], position[1:], elem)
    return Expression(expr.head, *elements)


class Delete(Builtin):
    """`Delete[expr, n]`: expr without its n-th element; `{i, j, ...}` deletes deeper,
    `{{i, ...}, ...}` at several positions.

    >> Delete[{a, b, c}, 2]
     = {a, c}
    """

    expected_args = 2
    messages = {
        "partw": PARTW,
        "psl": PSL,
    }
    summary_text = "delete elements at given positions"

    def eval(self, expr, selector, evaluation):
        "Delete[expr_, selector_]"
        positions = _positions(selector)
        if positions is None or any(not position for position in positions):
            evaluation.message("Delete", "psl", selector, evaluation.current_expression)
            return None
        try:
            # Later positions first, so that earlier ones keep their meaning.
            absolute = sorted({_absolute(expr, position) for position in positions}, reverse=True)
            for position in absolute:
                expr = _delete_at(expr, position)
        except PartError as error:
            error.report(evaluation, "Delete")
            return None
        return expr


def _absolute(expr, position: tuple) -> tuple:
    found = []
    for i in position:
        if not isinstance(expr, Expression):
            raise PartError("partw", Integer(i), expr)
        index = _index(i, expr)
        found.append(index)
        expr = _element(expr, index)
    return tuple(found)


def _delete_at(expr, position: tuple):
    index = position[0]
    elements = list(expr.elements)
    if len(position) == 1:
        if index == 0:
            return Expression(Symbol("System`Sequence"), *elements)
        del elements[index - 1]
    else:
        elements[index - 1] = _delete_at(elements[index - 1], position[1:])
    return Expression(expr.head, *elements)


class AppendTo(Builtin):
    """`AppendTo[x, elem]`: sets x to its value with elem appended.

    >> x = {1}; AppendTo[x, 2]; x
     = {1, 2}
    """

    attributes = A_HOLD_FIRST | A_PROTECTED
    expected_args = 2
    messages = {"rvalue": "`1` is not a variable with a value, so its value cannot be changed."}
    summary_text = "add an element at the end of the value of a variable"
    at_end = True

    def eval(self, x, elem, evaluation):
        "%(name)s[x_, elem_]"
        from norvex.builtin.assignment import assign

        name = self.get_name()
        current = x.evaluate(evaluation)
        if type(x) is not Symbol or current is x or not isinstance(current, Expression):
            evaluation.message(name, "rvalue", x)
            return None
        items = (*current.elements, elem) if self.at_end else (elem, *current.elements)
        new = Expression(current.head, *items)
        if not assign(x, new, evaluation, "Set"):
            return None
        return new


class PrependTo(AppendTo):
    """`PrependTo[x, elem]`: sets x to its value with elem put first.

    >> x = {1}; PrependTo[x, 0]; x
     = {0, 1}
    """

    summary_text = "add an element at the start of the value of a variable"
    at_end = False
