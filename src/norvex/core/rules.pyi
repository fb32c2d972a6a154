"""Rule objects and the driver that applies them (a compiled module)."""

from abc import ABC as ABC
from collections.abc import KeysView
from inspect import signature as signature
from itertools import chain as chain
from typing import Any
from typing import Callable as Callable  # noqa: UP035  (the module binds typing's)
from typing import Optional as Optional

from norvex.core.element import BaseElement as BaseElement
from norvex.core.evaluation import Evaluation as Evaluation
from norvex.core.expression import Expression as Expression
from norvex.core.keycomparable import (
    PATTERN_SORT_KEY_CONDITIONAL as PATTERN_SORT_KEY_CONDITIONAL,
)
from norvex.core.keycomparable import KeyComparable as KeyComparable
from norvex.core.pattern import BasePattern as BasePattern
from norvex.core.pattern import StopGenerator as StopGenerator
from norvex.core.symbols import SymbolTrue as SymbolTrue
from norvex.core.symbols import strip_context as strip_context

def _python_function_arguments(f: Callable[..., Any]) -> KeysView[str]: ...
def function_arguments(f: Callable[..., Any]) -> KeysView[str]: ...

class StopGenerator_BaseRule(StopGenerator): ...
class RuleApplicationFailed(Exception): ...

class BaseRule(KeyComparable, ABC):
    location: Any
    pattern: BasePattern
    system: bool
    def __init__(
        self,
        pattern: BaseElement,
        system: bool = False,
        evaluation: Evaluation | None = None,
        attributes: int | None = None,
    ) -> None: ...
    def apply(
        self,
        expression: BaseElement,
        evaluation: Evaluation,
        fully: bool = True,
        return_list: bool = False,
        max_list: int | None = None,
    ) -> BaseElement | list[BaseElement | None] | None: ...
    def apply_rule(
        self, expression: BaseElement, vars: dict, options: dict, evaluation: Evaluation
    ) -> BaseElement: ...
    def apply_function(
        self, expression: BaseElement, vars: dict, options: dict, evaluation: Evaluation
    ) -> BaseElement | None: ...
    def get_replace_value(self) -> BaseElement: ...
    @property
    def element_order(self) -> tuple[bool, tuple]: ...
    @property
    def pattern_precedence(self) -> tuple[bool, tuple]: ...

class Rule(BaseRule):
    replace: BaseElement
    def __init__(
        self,
        pattern: BaseElement,
        replace: BaseElement,
        system: bool = False,
        evaluation: Evaluation | None = None,
        attributes: int | None = None,
    ) -> None: ...
    def apply_rule(
        self, expression: BaseElement, vars: dict, options: dict, evaluation: Evaluation
    ) -> BaseElement: ...
    def get_replace_value(self) -> BaseElement: ...
    @property
    def pattern_precedence(self) -> tuple[bool, tuple]: ...

class FunctionApplyRule(BaseRule):
    name: str
    function: Callable[..., Any]
    check_options: Callable[[dict, Evaluation], Any] | None
    def __init__(
        self,
        name: str,
        pattern: Expression,
        function: Callable[..., Any],
        check_options: Callable[[dict, Evaluation], Any] | None,
        system: bool = False,
        evaluation: Evaluation | None = None,
        attributes: int | None = None,
    ) -> None: ...
    def apply_function(
        self, expression: BaseElement, vars: dict, options: dict, evaluation: Evaluation
    ) -> BaseElement | None: ...
    def __getstate__(self) -> dict[str, Any]: ...
    def __setstate__(self, dict: dict[str, Any]) -> None: ...
