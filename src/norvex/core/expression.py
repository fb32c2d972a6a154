"""Compound expressions: a head applied to a tuple of elements."""

from norvex.core.attributes import A_NUMERIC_FUNCTION
from norvex.core.element import BaseElement, full_name
from norvex.core.monomial import Monomial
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

    def __reduce__(self):
        return (Expression, (self.head, *self.elements))

    # -- structure ---------------------------------------------------------------------------
    def get_head(self) -> BaseElement:
        return self.head

    def get_head_name(self) -> str:
        head = self.head
        return head.name if type(head) is Symbol else ""

    def get_elements(self) -> tuple:
        return self.elements

    def get_lookup_name(self) -> str:
        return self.head.get_lookup_name()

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
            numeric = head.name in declared_numeric_functions
        else:
            numeric = bool(definitions.get_attributes(head.name) & A_NUMERIC_FUNCTION)
        return numeric and all(element.is_numeric(evaluation) for element in self.elements)

    # -- identity and order ------------------------------------------------------------------
    def sameQ(self, other) -> bool:
        if self is other:
            return True
        if not isinstance(other, Expression) or len(self.elements) != len(other.elements):
            return False
        if not self.head.sameQ(other.head):
            return False
        return all(a.sameQ(b) for a, b in zip(self.elements, other.elements, strict=True))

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
        value = self._hash = hash((self.head, self.elements))
        return value

    @property
    def element_order(self) -> tuple:
        order = self._order
        if order is None:
            order = self._order = self._compute_order()
        return order

    def _compute_order(self) -> tuple:
        exps = _monomial_exponents(self)
        numeric = 1 if self.is_numeric() else 2
        elements = tuple(element.element_order for element in self.elements)
        if exps:
            return (numeric, 2, Monomial(exps), 1, self.head.element_order, elements, 1)
        return (numeric, 3, self.head.element_order, len(self.elements), elements, 1)

    # -- rewriting ---------------------------------------------------------------------------
    def replace_vars(self, vars: dict) -> BaseElement:
        if not vars:
            return self
        return _replace_vars(self, vars)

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
        return _flatten_pattern_sequence(self, {})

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
        return f"{self.head}[{', '.join(str(element) for element in self.elements)}]"


def _flatten_pattern_sequence(expr: Expression, done: dict) -> Expression:
    # A part shared by several places (x in g[{x, x}]) is flattened once: `done` maps the id of
    # each part met to its flattened form, so the walk costs the distinct parts, not the paths.
    changed = False
    elements = []
    for element in expr.elements:
        if isinstance(element, Expression):
            flat = done.get(id(element))
            if flat is None:
                flat = done[id(element)] = _flatten_pattern_sequence(element, done)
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


def _replace_vars(expr: "Expression", vars: dict) -> BaseElement:
    head = expr.head
    if type(head) is Symbol:
        new_head = vars.get(head.name, head)
    elif isinstance(head, Expression):
        new_head = _replace_vars(head, vars)
    else:
        new_head = head
    changed = new_head is not head
    elements = []
    for element in expr.elements:
        if type(element) is Symbol:
            new = vars.get(element.name, element)
        elif isinstance(element, Expression):
            new = _replace_vars(element, vars)
        else:
            new = element.replace_vars(vars)
        if new is not element:
            changed = True
        elements.append(new)
    if not changed:
        return expr
    return Expression(new_head, *elements)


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
