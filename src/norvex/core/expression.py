"""Compound expressions: a head applied to a tuple of elements."""

from collections.abc import Callable
from typing import Any

from norvex.core.attributes import A_NUMERIC_FUNCTION
from norvex.core.element import BaseElement, full_name
from norvex.core.monomial import Monomial
from norvex.core.nesting import bottom_up
from norvex.core.symbols import Symbol, SymbolPower, SymbolSequence, SymbolTimes

# Heads whose expressions are numeric when all their elements are, as the builtin classes declare
# them (each class with the attribute NumericFunction adds its name when it is defined). The
# canonical order of expressions, the same in every session, reads them; within a session the
# attributes of its definitions decide.
declared_numeric_functions: set[str] = {
    "System`" + name for name in ("Plus", "Times", "Power", "Sqrt", "Abs", "Exp", "Log")
}


class ElementsProperties:
    """What is known about the elements of an expression, to spare the evaluator work."""

    __slots__ = ("elements_fully_evaluated", "is_flat", "is_ordered")

    def __init__(self, elements_fully_evaluated: bool, is_flat: bool, is_ordered: bool):
        self.elements_fully_evaluated = elements_fully_evaluated
        self.is_flat = is_flat
        self.is_ordered = is_ordered


# The eight possible property sets, shared: they are never changed once made (copies of an
# expression share theirs too), so building the properties makes no object.
_ELEMENTS_PROPERTIES = tuple(
    ElementsProperties(bool(n & 4), bool(n & 2), bool(n & 1)) for n in range(8)
)


class Expression(BaseElement):
    """`head[e1, e2, ...]`. Elements are kept as a tuple and never changed in place."""

    __slots__ = (
        "head",
        "elements",
        "elements_properties",
        "_elements_fully_evaluated",
        "_is_flat",
        "_is_ordered",
        "location",
        "options",
        "pattern_sequence",
        "_order",
        # the definitions version under which evaluating this gave it back (see
        # norvex.core.evaluation.version), None until then (or the mark of a version under
        # which it was found to be no inert data)
        "_evaluated",
        "_hash",
    )

    def __init__(self, head, *elements):
        self.head = Symbol(head) if type(head) is str else head
        self.elements = elements
        self.elements_properties = None
        self._elements_fully_evaluated = False
        self._is_flat = False
        self._is_ordered = False
        self.location = None
        self.options = None
        self.pattern_sequence = False
        self._order = None
        self._evaluated = None

    def __reduce__(self):
        # pickle recurses on what it saves: the tree goes as one flat postfix list instead
        return (_from_postfix, (_postfix(self),))

    # -- structure ---------------------------------------------------------------------------
    def get_head(self) -> BaseElement:
        return self.head

    def get_head_name(self) -> str:
        head = self.head
        return head.name if type(head) is Symbol else ""

    def get_elements(self) -> tuple:
        return self.elements

    def get_lookup_name(self) -> str:
        head = self.head
        while isinstance(head, Expression):
            head = head.head
        return head.get_lookup_name()

    def has_form(self, heads, *element_counts) -> bool:
        head = self.head
        if type(head) is not Symbol:
            return False
        name = head.name
        if type(heads) is str:
            if name != heads and name != full_name(heads):
                return False
        elif not any(name == h or name == full_name(h) for h in heads):
            return False
        if element_counts and element_counts[0] is not None:
            return len(self.elements) in element_counts
        return True

    def get_sequence(self) -> tuple:
        if self.head is SymbolSequence:
            return self.elements
        return (self,)

    def is_numeric(self, evaluation=None) -> bool:
        head = self.head
        if type(head) is not Symbol:
            return False
        definitions = getattr(evaluation, "definitions", None)
        if definitions is None:

            def numeric_head(name: str) -> bool:
                return name in declared_numeric_functions
        else:

            def numeric_head(name: str) -> bool:
                return bool(definitions.get_attributes(name) & A_NUMERIC_FUNCTION)

        pending: list = [self]
        while pending:
            expr = pending.pop()
            head = expr.head
            if type(head) is not Symbol or not numeric_head(head.name):
                return False
            for element in expr.elements:
                if isinstance(element, Expression):
                    pending.append(element)
                elif not element.is_numeric(evaluation):
                    return False
        return True

    # -- identity and order ------------------------------------------------------------------
    def sameQ(self, other) -> bool:
        pending = [(self, other)]
        while pending:
            a, b = pending.pop()
            if a is b:
                continue
            if not isinstance(a, Expression) or type(a).sameQ is not Expression.sameQ:
                # atoms, and expressions of classes with a sameQ of their own, answer for
                # themselves
                if not a.sameQ(b):
                    return False
                continue
            if not isinstance(b, Expression) or len(a.elements) != len(b.elements):
                return False
            pending.extend(zip(reversed(a.elements), reversed(b.elements), strict=True))
            pending.append((a.head, b.head))
        return True

    def __eq__(self, other):
        return isinstance(other, Expression) and self.sameQ(other)

    def __ne__(self, other):
        return not self.__eq__(other)

    def __hash__(self):
        # Kept once known (an expression never changes): a part shared by many places, as x
        # in {x, x}, is hashed once, not once for each path to it.
        try:
            return self._hash
        except AttributeError:
            pass
        try:
            return _hash_within(self, _RECURSION_LEVELS)
        except _TooDeep:
            # deepest first, so that each part finds the hashes of its parts kept
            for part in bottom_up(self, _parts_without_hash):
                _hash_within(part, 0)
            return self._hash

    @property
    def element_order(self) -> tuple:
        order = self._order
        if order is None:
            # the parts first, deepest first, so that no order is computed by recursion
            for expr in bottom_up(self, _parts_without_order):
                expr._order = expr._compute_order()
            order = self._order
        return order

    def _compute_order(self) -> tuple:
        exps = _monomial_exponents(self)
        numeric = 1 if self.is_numeric() else 2
        elements = tuple(element.element_order for element in self.elements)
        if exps:
            return (numeric, 2, Monomial(exps), 1, self.head.element_order, elements, 1)
        if self.head is SymbolTimes:
            # products are told apart by their last factors first, as sums order them
            return (numeric, 3, self.head.element_order, elements[::-1], len(elements), 1)
        return (numeric, 3, self.head.element_order, len(self.elements), elements, 1)

    # -- rewriting ---------------------------------------------------------------------------
    def replace_vars(self, vars: dict) -> BaseElement:
        if not vars:
            return self
        try:
            return _replaced_within(self, _RECURSION_LEVELS, {}, vars)
        except _TooDeep:
            return _bottom_up(self, _replaced_within, subexpressions, vars)

    def copy(self, reevaluate: bool = False) -> "Expression":
        new = Expression(self.head, *self.elements)
        new.location = self.location
        new.options = self.options
        if not reevaluate:
            new.elements_properties = self.elements_properties
            new._elements_fully_evaluated = self._elements_fully_evaluated
            new._is_flat = self._is_flat
            new._is_ordered = self._is_ordered
        return new

    def flatten_pattern_sequence(self, evaluation) -> BaseElement:
        """Splice the runs that sequence patterns bound (`Sequence` objects they made)."""
        try:
            return _flattened_within(self, _RECURSION_LEVELS, {})
        except _TooDeep:
            return _bottom_up(self, _flattened_within, _unevaluated_elements)

    def _build_elements_properties(self) -> None:
        # Cheap facts only: whether the elements are in canonical order is left unknown (False),
        # which tells a reader to sort where order matters.
        head = self.head
        fully_evaluated = True
        is_flat = True
        for element in self.elements:
            if isinstance(element, Expression):
                fully_evaluated = False
                if element.head is head:
                    is_flat = False
            elif type(element) is Symbol:
                fully_evaluated = False
        self.elements_properties = _ELEMENTS_PROPERTIES[
            4 * fully_evaluated + 2 * is_flat + (len(self.elements) <= 1)
        ]

    def evaluate(self, evaluation) -> BaseElement:
        return evaluation.evaluate_expression(self)

    def __str__(self) -> str:
        # the text is written piece by piece from a list of what is still to be written
        pieces: list[str] = []
        pending: list = [self]
        while pending:
            item = pending.pop()
            if type(item) is str:
                pieces.append(item)
            elif isinstance(item, Expression):
                pending.append("]")
                for index in range(len(item.elements) - 1, -1, -1):
                    pending.append(item.elements[index])
                    if index:
                        pending.append(", ")
                pending.append("[")
                pending.append(item.head)
            else:
                pieces.append(str(item))
        return "".join(pieces)


# Walks that make a result of each part from the results of its parts recurse this deep (the
# quickest way for the common, shallow expressions) and walk deeper ones with a stack of their own.
_RECURSION_LEVELS = 64


class _TooDeep(Exception):
    pass


def _bottom_up(expr: Expression, within: Callable, parts: Callable, *args: Any) -> Any:
    """What `within(expr, levels, known, *args)` gives, for an expression too deep for its
    recursion: made bottom up, each part (of those `parts` gives) with the results of its own
    parts in `known`, so that none recurses.

    Each `within` makes a result from the results of the parts, taking them from `known` (by
    id) or making them by recursion while `levels` remain (and keeping them there: a shared
    part is done once), and raises `_TooDeep` beyond; the methods try it with
    `_RECURSION_LEVELS` first, the quickest way for shallow expressions."""
    known: dict[int, Any] = {}
    for node in bottom_up(expr, parts):
        known[id(node)] = within(node, 0, known, *args)
    return known[id(expr)]


def _hash_within(expr: Expression, levels: int) -> int:
    """The hash of `expr`, kept in it: from the hashes of its parts, those not kept yet made by
    recursion while `levels` remain (`_TooDeep` beyond)."""
    head = expr.head
    elements = expr.elements
    if type(head) is Symbol and not any(isinstance(e, Expression) for e in elements):
        value = hash((head, elements))
    else:
        parts = [_part_hash(head, levels) if isinstance(head, Expression) else hash(head)]
        for element in elements:
            isexpr = isinstance(element, Expression)
            parts.append(_part_hash(element, levels) if isexpr else hash(element))
        value = hash(tuple(parts))
    expr._hash = value
    return value


def _part_hash(part: Expression, levels: int) -> int:
    try:
        return part._hash
    except AttributeError:
        pass
    if not levels:
        raise _TooDeep
    return _hash_within(part, levels - 1)


def _parts_without_hash(expr: Expression) -> list:
    return [part for part in subexpressions(expr) if not hasattr(part, "_hash")]


def _part_within(within: Callable, part: Expression, levels: int, known: dict, *args: Any) -> Any:
    """The result `within` makes for a part: known, or made by recursion while levels remain."""
    found = known.get(id(part))
    if found is not None:
        return found
    if not levels:
        raise _TooDeep
    found = known[id(part)] = within(part, levels - 1, known, *args)
    return found


def _replaced_within(expr: Expression, levels: int, known: dict, vars: dict) -> BaseElement:
    head = expr.head
    if type(head) is Symbol:
        new_head = vars.get(head.name, head)
    elif isinstance(head, Expression):
        new_head = _part_within(_replaced_within, head, levels, known, vars)
    else:
        new_head = head
    changed = new_head is not head
    elements = []
    for element in expr.elements:
        if type(element) is Symbol:
            new = vars.get(element.name, element)
        elif isinstance(element, Expression):
            new = _part_within(_replaced_within, element, levels, known, vars)
        else:
            new = element.replace_vars(vars)
        if new is not element:
            changed = True
        elements.append(new)
    if not changed:
        return expr
    return Expression(new_head, *elements)


def _flattened_within(expr: Expression, levels: int, known: dict) -> BaseElement:
    changed = False
    elements = []
    for element in expr.elements:
        if isinstance(element, Expression):
            if type(element._evaluated) is not int:
                flat = _part_within(_flattened_within, element, levels, known)
            else:
                # a value evaluated before: a run a match made was spliced in it already (a
                # deep value put into a rule's result is not walked again)
                flat = element
            if flat.pattern_sequence and flat.head is SymbolSequence:
                elements.extend(flat.elements)
                changed = True
                continue
            if flat is not element:
                changed = True
            element = flat
        elements.append(element)
    if not changed:
        return expr
    new = Expression(expr.head, *elements)
    new.pattern_sequence = expr.pattern_sequence
    new.location = expr.location
    return new


def expression_elements(expr: Expression) -> tuple:
    """The elements of `expr` that are expressions themselves."""
    return tuple(e for e in expr.elements if isinstance(e, Expression))


def _unevaluated_elements(expr: Expression) -> tuple:
    """The elements of `expr` that are expressions never marked evaluated."""
    return tuple(
        e for e in expr.elements if isinstance(e, Expression) and type(e._evaluated) is not int
    )


def subexpressions(expr: Expression) -> list:
    """The head and elements of `expr` that are expressions themselves."""
    parts = [e for e in expr.elements if isinstance(e, Expression)]
    if isinstance(expr.head, Expression):
        parts.append(expr.head)
    return parts


def _parts_without_order(expr: Expression) -> list:
    return [part for part in subexpressions(expr) if part._order is None]


def _postfix(expr: Expression) -> list:
    """`expr` as a flat list that `_from_postfix` reads back: atoms as they are, each
    expression after its head and elements as (class, element count), and a part met again
    as the int that numbers it among the expressions already given (sharing is kept)."""
    out: list = []
    numbers: dict[int, int] = {}
    pending: list = [(expr, False)]
    while pending:
        item, ready = pending.pop()
        if not isinstance(item, Expression) or type(item).__reduce__ is not Expression.__reduce__:
            # atoms, and expressions of classes that pickle themselves, go as they are
            out.append(item)
        elif id(item) in numbers:
            out.append(numbers[id(item)])
        elif ready:
            numbers[id(item)] = len(numbers)
            out.append((type(item), len(item.elements)))
        else:
            pending.append((item, True))
            pending.extend((element, False) for element in reversed(item.elements))
            pending.append((item.head, False))
    return out


def _from_postfix(items: list) -> "Expression":
    stack: list = []
    built: list = []
    for item in items:
        if type(item) is int:
            stack.append(built[item])
        elif type(item) is tuple:
            cls, count = item
            elements = stack[len(stack) - count :]
            del stack[len(stack) - count :]
            head = stack.pop()
            # the one subclass pickled this way, ListExpression, is made from its elements
            expr = Expression(head, *elements) if cls is Expression else cls(*elements)
            built.append(expr)
            stack.append(expr)
        else:
            stack.append(item)
    return stack[0]


def _monomial_exponents(expr: Expression) -> dict:
    """Variables and exponents of a product or power, for the canonical order."""
    exps: dict = {}
    if expr.head is SymbolTimes:
        for factor in expr.elements:
            if type(factor) is Symbol:
                exps[factor.name] = exps.get(factor.name, 0) + 1
            elif isinstance(factor, Expression):
                base_exp = _power_of_symbol(factor)
                if base_exp is not None:
                    exps[base_exp[0]] = exps.get(base_exp[0], 0) + base_exp[1]
    else:
        base_exp = _power_of_symbol(expr)
        if base_exp is not None:
            exps[base_exp[0]] = base_exp[1]
    return exps


def _power_of_symbol(expr: Expression):
    if expr.head is not SymbolPower or len(expr.elements) != 2:
        return None
    base, exponent = expr.elements
    value = getattr(exponent, "value", None)
    if type(base) is not Symbol or value is None or isinstance(value, complex):
        return None
    return base.name, float(value)
