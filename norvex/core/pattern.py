"""Patterns and the matcher.

A pattern object answers `match(expression, pattern_context)`: for each way it matches it calls
`pattern_context["yield_func"](vars, rest)`, with `vars` the bindings (a dict from full variable
names to elements) and `rest` None or the pair of unmatched elements before and after the match.
An exception raised by `yield_func` leaves `match` unchanged: that is how callers stop early.
"""

from norvex.core.expression import Expression
from norvex.core.keycomparable import (
    BASIC_ATOM_PATTERN_SORT_KEY,
    BASIC_EXPRESSION_PATTERN_SORT_KEY,
    LITERAL_PATTERN_SORT_KEY,
)
from norvex.core.symbols import Atom, Symbol, SymbolSequence

# Builtin pattern classes (Blank, Pattern, Optional, ...) by the full name of their head. The
# builtin framework fills it; `register_pattern_objects` does it for code that has no definitions.
pattern_objects: dict[str, type] = {}


class StopGenerator(Exception):
    """Raised from a match callback to end the matching; carries the result as `value`."""

    def __init__(self, value=None):
        super().__init__(value)
        self.value = value


class BasePattern:
    """What every pattern object offers the matcher."""

    expr = None

    @staticmethod
    def create(expr, attributes=None, evaluation=None) -> "BasePattern":
        """The pattern object for `expr`."""
        if isinstance(expr, Atom):
            return AtomPattern(expr, evaluation)
        head = expr.head
        if type(head) is Symbol:
            cls = pattern_objects.get(head.name)
            if cls is not None:
                return cls(expr, evaluation=evaluation)
        return ExpressionPattern(expr, attributes, evaluation)

    def match(self, expression, pattern_context) -> None:
        raise NotImplementedError

    def get_match_count(self, vars_dict=None) -> tuple:
        return (1, 1)

    @property
    def element_order(self) -> tuple:
        return self.expr.element_order

    def get_head_name(self) -> str:
        return self.expr.get_head_name()

    def __str__(self) -> str:
        return str(self.expr)

    def __repr__(self) -> str:
        return f"<{type(self).__name__}: {self.expr}>"


class AtomPattern(BasePattern):
    """A literal atom: matches what is the same atom."""

    def __init__(self, expr, evaluation=None):
        self.expr = expr

    def match(self, expression, pattern_context) -> None:
        if expression.sameQ(self.expr):
            pattern_context["yield_func"](pattern_context["vars_dict"], None)

    @property
    def pattern_precedence(self) -> tuple:
        return (LITERAL_PATTERN_SORT_KEY, BASIC_ATOM_PATTERN_SORT_KEY, self.expr.element_order)


def sequence_of(items) -> Expression:
    """The `Sequence[...]` that stands for a run of elements offered to a sequence pattern."""
    run = Expression(SymbolSequence, *items)
    run.pattern_sequence = True
    return run


class ExpressionPattern(BasePattern):
    """A compound pattern `h[p1, p2, ...]`: its head and elements are patterns in turn."""

    def __init__(self, expr, attributes=None, evaluation=None):
        self.expr = expr
        self.attributes = attributes
        self.head = BasePattern.create(expr.head, evaluation=evaluation)
        self.elements = [BasePattern.create(e, evaluation=evaluation) for e in expr.elements]

    @property
    def pattern_precedence(self) -> tuple:
        return (
            LITERAL_PATTERN_SORT_KEY,
            BASIC_EXPRESSION_PATTERN_SORT_KEY,
            self.head.pattern_precedence,
            tuple(element.pattern_precedence for element in self.elements),
        )

    def match(self, expression, pattern_context) -> None:
        if not isinstance(expression, Expression):
            return
        yield_func = pattern_context["yield_func"]
        evaluation = pattern_context["evaluation"]

        def match_elements(vars_dict, _rest):
            self._match_elements(expression, vars_dict, yield_func, evaluation)

        self.head.match(
            expression.head,
            {
                "yield_func": match_elements,
                "vars_dict": pattern_context["vars_dict"],
                "evaluation": evaluation,
                "fully": True,
            },
        )

    def _match_elements(self, expression, vars_dict, yield_func, evaluation) -> None:
        patterns = self.elements
        items = expression.elements
        head = expression.head
        count = len(patterns)
        bounds = [p.get_match_count(vars_dict) for p in patterns]
        # least number of elements the patterns from i on need
        needed = [0] * (count + 1)
        for i in range(count - 1, -1, -1):
            needed[i] = needed[i + 1] + bounds[i][0]
        if needed[0] > len(items):
            return

        def step(i, position, bindings):
            if i == count:
                if position == len(items):
                    yield_func(bindings, None)
                return
            least, most = bounds[i]
            room = len(items) - position - needed[i + 1]
            longest = room if most is None else min(most, room)
            lengths = range(least, longest + 1)
            if most == 1:
                lengths = reversed(lengths)  # an optional element takes its argument if it can
            pattern = patterns[i]

            for length in lengths:
                if most == 1 and length == 1:
                    candidate = items[position]
                else:
                    candidate = sequence_of(items[position : position + length])
                after = position + length
                pattern.match(
                    candidate,
                    {
                        "yield_func": lambda vars_, rest, _after=after: step(i + 1, _after, vars_),
                        "vars_dict": bindings,
                        "evaluation": evaluation,
                        "fully": True,
                        "head": head,
                        "element_index": i + 1,
                        "element_count": count,
                    },
                )

        step(0, 0, vars_dict)


def register_pattern_objects() -> None:
    """Register the builtin pattern classes without building definitions (for tests, tools)."""
    from norvex.core.builtin import PatternObject, builtin_classes

    for cls in builtin_classes():
        if issubclass(cls, PatternObject):
            pattern_objects[cls.get_name()] = cls
