"""The Optional pattern (p:d and p_.) of the rewriting language (a compiled module)."""

from typing import Any, ClassVar
from typing import Optional as OptionalType  # noqa: F401  (a name of the module)

from norvex.core.builtin import InfixOperator, PatternObject
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.pattern import BasePattern as BasePattern
from norvex.core.symbols import BaseElement
from norvex.eval.patterns import get_default_value as get_default_value

PATTERN_SORT_KEY_OPTIONAL: int
sort_order: str

class Optional(InfixOperator, PatternObject):
    arg_counts: ClassVar[list[int]]
    default_formats: ClassVar[bool]
    formats: ClassVar[dict[str, str]]
    grouping: ClassVar[str]
    rules: ClassVar[dict[str, str]]
    summary_text: ClassVar[str]
    pattern: Any
    default: BaseElement | None
    def init(self, expr: Expression, evaluation: Evaluation | None = None) -> None: ...
    def match(self, expression: BaseElement, pattern_context: dict) -> None: ...
    def get_match_count(self, vars_dict: dict | None = None) -> tuple[int, int]: ...
    @property
    def element_order(self) -> tuple | None: ...
    @property
    def pattern_precedence(self) -> tuple: ...
