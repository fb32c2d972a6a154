"""The matcher: pattern objects and the search that matches them against expressions
(`matcher`). Rule application built on it is the extension module `norvex.core.rules`."""

from norvex.core.pattern.matcher import (
    AtomPattern,
    BasePattern,
    ExpressionPattern,
    StopGenerator,
    register_pattern_objects,
    sequence_of,
    takes_single_element_only,
    unbound_pattern_objects,
)

__all__ = [
    "AtomPattern",
    "BasePattern",
    "ExpressionPattern",
    "StopGenerator",
    "unbound_pattern_objects",
    "register_pattern_objects",
    "sequence_of",
    "takes_single_element_only",
]
