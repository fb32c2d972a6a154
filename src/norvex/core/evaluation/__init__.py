"""The evaluator: `Evaluation` carries one evaluation through the definitions of a session
(`evaluator`), `Definitions` holds every symbol's rules, attributes, options and formats
(`definitions`), and `display` applies the user's Format and MakeBoxes rules when a result is
shown."""

from norvex.core.evaluation.definitions import ALL_FORMS, Definition, Definitions, insert_rule
from norvex.core.evaluation.evaluator import (
    DEFAULT_ITERATION_LIMIT,
    DEFAULT_RECURSION_LIMIT,
    HOST_MESSAGES,
    AbortEvaluation,
    Evaluation,
    EvaluationInterrupt,
    IterationLimitExceeded,
    MessageScope,
    RecursionLimitExceeded,
    python_stack_for,
    returned_value,
)

__all__ = [
    "ALL_FORMS",
    "DEFAULT_ITERATION_LIMIT",
    "DEFAULT_RECURSION_LIMIT",
    "HOST_MESSAGES",
    "AbortEvaluation",
    "Definition",
    "Definitions",
    "Evaluation",
    "EvaluationInterrupt",
    "IterationLimitExceeded",
    "MessageScope",
    "RecursionLimitExceeded",
    "insert_rule",
    "python_stack_for",
    "returned_value",
]
