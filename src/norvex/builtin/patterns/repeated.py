"""Repeated patterns: `p..` (`Repeated`) and `p...` (`RepeatedNull`), a run of elements that
each match `p`."""

from norvex.core.atoms import Integer
from norvex.core.attributes import A_PROTECTED
from norvex.core.builtin import PatternObject
from norvex.core.expression import Expression
from norvex.core.keycomparable import (
    BLANK_WITH_PATTERN_PATTERN_SORT_KEY,
    BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY,
    BLANKSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY,
)
from norvex.core.pattern import BasePattern

# The bits that make a sequence pattern more general than a single-element one.
_SEQUENCE_BITS = BLANKSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY & ~BLANK_WITH_PATTERN_PATTERN_SORT_KEY
_NULL_SEQUENCE_BITS = (
    BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY & ~BLANK_WITH_PATTERN_PATTERN_SORT_KEY
)


def _count(element, least: int) -> tuple | None:
    """The (least, most) number of repetitions a second element allows: `max`, `{n}` or
    `{min, max}`; None for anything else."""
    if type(element) is Integer and element.value >= least:
        return (least, element.value)
    if element.has_form("System`List", 1, 2) and all(
        type(bound) is Integer and bound.value >= 0 for bound in element.elements
    ):
        values = [bound.value for bound in element.elements]
        low, high = values[0], values[-1]
        if low <= high:
            return (low, high)
    return None


class _Repeating(PatternObject):
    """A run of `least` or more elements (at most `most`), each matching the inner pattern with
    the same bindings."""

    attributes = A_PROTECTED
    arg_counts = [1, 2]
    least = 1
    sequence_bits = _SEQUENCE_BITS

    @classmethod
    def is_well_formed(cls, expr) -> bool:
        return len(expr.elements) == 1 or _count(expr.elements[1], cls.least) is not None

    def init(self, expr, evaluation=None) -> None:
        self.expr = expr
        self.pattern = BasePattern.create(expr.elements[0], evaluation=evaluation)
        self.elements = [self.pattern]
        if len(expr.elements) == 2:
            self.bounds = _count(expr.elements[1], self.least)
        else:
            self.bounds = (self.least, None)

    def get_match_count(self, vars_dict=None) -> tuple:
        return self.bounds

    def match(self, expression, pattern_context) -> None:
        if type(expression) is Expression and expression.pattern_sequence:
            items = expression.elements
        else:
            items = (expression,)
        least, most = self.bounds
        if len(items) < least or (most is not None and len(items) > most):
            return
        yield_func = pattern_context["yield_func"]
        last = len(items)

        def step(k, bindings):
            if k == last:
                yield_func(bindings, None)
                return
            context = pattern_context.copy()
            context["vars_dict"] = bindings
            context["fully"] = True
            context["yield_func"] = lambda vars_, _rest: step(k + 1, vars_)
            self.pattern.match(items[k], context)

        step(0, pattern_context["vars_dict"])

    @property
    def pattern_precedence(self) -> tuple:
        inner = self.pattern.pattern_precedence
        return (inner[0] | self.sequence_bits, *inner[1:])


class Repeated(_Repeating):
    """`p..` or `Repeated[p]`: one or more elements, each matching `p`; `Repeated[p, max]` at
    most `max` of them, `Repeated[p, {min, max}]` from `min` to `max`, `Repeated[p, {n}]`
    exactly `n`.

    >> MatchQ[{a, a, a}, {a..}]
     = True
    >> {MatchQ[{1, 2}, {__Integer..}], MatchQ[{1, x}, {__Integer..}]}
     = {True, False}
    """

    summary_text = "a run of one or more elements matching a pattern"


class RepeatedNull(_Repeating):
    """`p...` or `RepeatedNull[p]`: zero or more elements, each matching `p`.

    >> MatchQ[{}, {a...}]
     = True
    """

    least = 0
    sequence_bits = _NULL_SEQUENCE_BITS
    summary_text = "a run of zero or more elements matching a pattern"
