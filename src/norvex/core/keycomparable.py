"""Ordering by sort key, and the precedence keys of patterns.

A pattern's `pattern_precedence` is a tuple whose first item is a bit field: every bit that is set
makes the pattern more general, so that sorting rules by precedence tries the most specific first.
The `PATTERN_SORT_KEY_*` masks are combined with that first item by bitwise AND: they clear one
bit, and so rank a conditional (or optional) form ahead of the same pattern without it.
"""

from norvex.core.nesting import compare_nested

# Bits of the first precedence item, from the most to the least general.
_NULL_SEQUENCE = 1 << 10
_SEQUENCE = 1 << 9
_ANY_HEAD = 1 << 8
_NO_TEST = 1 << 7
_NO_CONDITION = 1 << 6
_NOT_OPTIONAL = 1 << 5
_ALL_BITS = (1 << 11) - 1

_BLANK = _NO_TEST | _NO_CONDITION | _NOT_OPTIONAL

BLANK_WITH_PATTERN_PATTERN_SORT_KEY = _BLANK
BLANK_GENERAL_PATTERN_SORT_KEY = _BLANK | _ANY_HEAD
BLANKSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY = _BLANK | _SEQUENCE
BLANKSEQUENCE_GENERAL_PATTERN_SORT_KEY = _BLANK | _SEQUENCE | _ANY_HEAD
BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY = _BLANK | _NULL_SEQUENCE
BLANKNULLSEQUENCE_GENERAL_PATTERN_SORT_KEY = _BLANK | _NULL_SEQUENCE | _ANY_HEAD

PATTERN_SORT_KEY_CONDITIONAL = _ALL_BITS & ~_NO_CONDITION
PATTERN_SORT_KEY_PATTERNTEST = _ALL_BITS & ~_NO_TEST
PATTERN_SORT_KEY_OPTIONAL = _ALL_BITS & ~_NOT_OPTIONAL

# First item of literal patterns (atoms, expressions without blanks at their top): most specific.
LITERAL_PATTERN_SORT_KEY = 0

# Second item: what kind of pattern carries the key. Keys that agree on the first two items agree
# on the shape of the third, so that comparing two keys never compares unlike values.
BASIC_ATOM_PATTERN_SORT_KEY = 0
BASIC_EXPRESSION_PATTERN_SORT_KEY = 1
ALTERNATIVES_PATTERN_SORT_KEY = 2
VERBATIM_PATTERN_SORT_KEY = 3
OPTIONS_PATTERN_SORT_KEY = 4


class KeyComparable:
    """Orders objects by their `element_order` tuple. The orders of deep expressions are deeply
    nested tuples, which Python compares by recursion: past its limit they are compared
    without it."""

    __slots__ = ()

    def __lt__(self, other):
        x, y = self.element_order, other.element_order
        try:
            return x < y
        except RecursionError:
            return compare_nested(x, y) < 0

    def __le__(self, other):
        x, y = self.element_order, other.element_order
        try:
            return x <= y
        except RecursionError:
            return compare_nested(x, y) <= 0

    def __gt__(self, other):
        x, y = self.element_order, other.element_order
        try:
            return x > y
        except RecursionError:
            return compare_nested(x, y) > 0

    def __ge__(self, other):
        x, y = self.element_order, other.element_order
        try:
            return x >= y
        except RecursionError:
            return compare_nested(x, y) >= 0
