"""The builtin framework: the classes a library module subclasses to declare builtins
(`classes`), the bases of mathematical and iterated functions (`mathematical`), and the reading of
the library's classes into a set of definitions (`loading`)."""

from norvex.core.builtin.classes import (
    Builtin,
    InfixOperator,
    Operator,
    PatternObject,
    PostfixOperator,
    Predefined,
    PrefixOperator,
    Test,
)
from norvex.core.builtin.loading import (
    builtin_classes,
    builtin_module_names,
    builtin_modules,
    eval_methods,
    load_builtins,
    options_checker,
    pattern_lookup_name,
    rule_place,
)
from norvex.core.builtin.mathematical import (
    IterationFunction,
    MPMathFunction,
    SympyFunction,
    SympyObject,
)

__all__ = [
    "Builtin",
    "InfixOperator",
    "IterationFunction",
    "MPMathFunction",
    "Operator",
    "PatternObject",
    "PostfixOperator",
    "Predefined",
    "PrefixOperator",
    "SympyFunction",
    "SympyObject",
    "Test",
    "builtin_classes",
    "builtin_module_names",
    "builtin_modules",
    "eval_methods",
    "load_builtins",
    "options_checker",
    "pattern_lookup_name",
    "rule_place",
]
