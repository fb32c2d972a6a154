"""The blank patterns _, __ and ___ of the rewriting language (a compiled module)."""

from abc import ABC
from typing import Any, ClassVar
from typing import Optional as OptionalType  # noqa: F401  (a name of the module)

from norvex.core.builtin import PatternObject
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.symbols import BaseElement

BASIC_ATOM_PATTERN_SORT_KEY: int
BLANK_GENERAL_PATTERN_SORT_KEY: int
BLANK_WITH_PATTERN_PATTERN_SORT_KEY: int
BLANKNULLSEQUENCE_GENERAL_PATTERN_SORT_KEY: int
BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY: int
BLANKSEQUENCE_GENERAL_PATTERN_SORT_KEY: int
BLANKSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY: int
sort_order: str

class _Blank(PatternObject, ABC):
    arg_counts: ClassVar[list[int]]
    _instance: ClassVar[_Blank | None]
    head: BaseElement | None
    def __new__(cls, *args: Any, **kwargs: Any) -> _Blank: ...
    def init(self, expr: Expression, evaluation: Evaluation | None = None) -> None: ...

class Blank(_Blank):
    summary_text: ClassVar[str]
    rules: ClassVar[dict[str, str]]
    def match(self, expression: BaseElement, pattern_context: dict) -> None: ...
    @property
    def element_order(self) -> Any: ...
    @property
    def pattern_precedence(self) -> tuple: ...

class BlankNullSequence(_Blank):
    rules: ClassVar[dict[str, str]]
    summary_text: ClassVar[str]
    def match(self, expression: BaseElement, pattern_context: dict) -> None:
        """Match with a BlankNullSequence"""
    @property
    def element_order(self) -> tuple | None: ...
    def get_match_count(self, vars_dict: dict | None = None) -> tuple[int, None]: ...
    @property
    def pattern_precedence(self) -> tuple: ...

class BlankSequence(_Blank):
    rules: ClassVar[dict[str, str]]
    summary_text: ClassVar[str]
    def match(self, expression: BaseElement, pattern_context: dict) -> None: ...
    def get_match_count(self, vars_dict: dict | None = None) -> tuple[int, None]: ...
    @property
    def element_order(self) -> tuple | None: ...
    @property
    def pattern_precedence(self) -> tuple: ...
