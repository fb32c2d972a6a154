"""Plain-Python blanks: the same algorithms as the compiled `norvex.builtin.patterns.basic`.

Loaded only by the differential tests and the benchmarks, never by the product.
"""

from abc import ABC
from typing import Optional as OptionalType

from norvex.core.builtin import PatternObject
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.keycomparable import (
    BASIC_ATOM_PATTERN_SORT_KEY,
    BLANK_GENERAL_PATTERN_SORT_KEY,
    BLANK_WITH_PATTERN_PATTERN_SORT_KEY,
    BLANKNULLSEQUENCE_GENERAL_PATTERN_SORT_KEY,
    BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY,
    BLANKSEQUENCE_GENERAL_PATTERN_SORT_KEY,
    BLANKSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY,
)
from norvex.core.symbols import BaseElement

sort_order = "norvex.builtin.rules-and-patterns.basic"

_TYPE_ERROR = "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)"


def _check_context(pattern_context):
    if type(pattern_context) is not dict:
        raise TypeError(_TYPE_ERROR % ("pattern_context", "dict", type(pattern_context).__name__))


def _check_vars(vars_dict):
    if vars_dict is not None and type(vars_dict) is not dict:
        raise TypeError(_TYPE_ERROR % ("vars_dict", "dict", type(vars_dict).__name__))


def _tuple_order(expr):
    order = expr.element_order
    if order is not None and type(order) is not tuple:
        raise TypeError("Expected tuple, got %s" % type(order).__name__)
    return order


class _Blank(PatternObject, ABC):
    arg_counts = [0, 1]
    _instance = None

    def __new__(cls, *args, **kwargs):
        if kwargs.get("expression", None) is False:
            return super().__new__(cls, *args, **kwargs)
        num_elem = len(args[0].elements)
        assert num_elem <= 1, f"{cls} should have at most an element."
        if num_elem != 0:
            return super().__new__(cls, *args, **kwargs)
        if cls._instance is None:
            cls._instance = super().__new__(cls, *args, **kwargs)
        return cls._instance

    def init(self, expr: Expression, evaluation: OptionalType[Evaluation] = None) -> None:
        super().init(expr, evaluation=evaluation)
        if expr.elements:
            self.head = expr.elements[0]
        else:
            self.head = None


class Blank(_Blank):
    summary_text = "match to any single expression"
    rules = {
        "MakeBoxes[Verbatim[Blank][], f:StandardForm|TraditionalForm|OutputForm|InputForm]": '"_"',
        "MakeBoxes[Verbatim[Blank][head_Symbol], f:StandardForm|TraditionalForm|OutputForm|InputForm]": '"_" <> MakeBoxes[head, f]',  # noqa: E501
    }

    def match(self, expression: BaseElement, pattern_context: dict):
        _check_context(pattern_context)
        vars_dict = pattern_context["vars_dict"]
        yield_func = pattern_context["yield_func"]
        if expression.has_form("Sequence", 0):
            return
        if self.head is None:
            yield_func(vars_dict, None)
        elif expression.get_head().sameQ(self.head):
            yield_func(vars_dict, None)

    @property
    def element_order(self):
        return self.expr.element_order

    @property
    def pattern_precedence(self):
        return (
            BLANK_WITH_PATTERN_PATTERN_SORT_KEY
            if self.elements
            else BLANK_GENERAL_PATTERN_SORT_KEY,
            BASIC_ATOM_PATTERN_SORT_KEY,
            tuple(element.pattern_precedence for element in self.elements),
        )


class BlankNullSequence(_Blank):
    summary_text = "match to a sequence of zero or more elements"
    rules = {
        "MakeBoxes[Verbatim[BlankNullSequence][], f:StandardForm|TraditionalForm|OutputForm|InputForm]": '"___"',  # noqa: E501
        "MakeBoxes[Verbatim[BlankNullSequence][head_Symbol], f:StandardForm|TraditionalForm|OutputForm|InputForm]": '"___" <> MakeBoxes[head, f]',  # noqa: E501
    }

    def match(self, expression: BaseElement, pattern_context: dict):
        """Match with a BlankNullSequence"""
        _check_context(pattern_context)
        vars_dict = pattern_context["vars_dict"]
        yield_func = pattern_context["yield_func"]
        elements = expression.get_sequence()
        if not self.head:
            yield_func(vars_dict, None)
            return
        for element in elements:
            if element.get_head() != self.head:
                return
        yield_func(vars_dict, None)

    @property
    def element_order(self):
        return _tuple_order(self.expr)

    def get_match_count(self, vars_dict: OptionalType[dict] = None) -> tuple:
        _check_vars(vars_dict)
        return _NULL_SEQUENCE_COUNT

    @property
    def pattern_precedence(self):
        return (
            BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY
            if self.elements
            else BLANKNULLSEQUENCE_GENERAL_PATTERN_SORT_KEY,
            BASIC_ATOM_PATTERN_SORT_KEY,
            tuple(element.pattern_precedence for element in self.elements),
        )


class BlankSequence(_Blank):
    summary_text = "match to a non-empty sequence of elements"
    rules = {
        "MakeBoxes[Verbatim[BlankSequence][], f:StandardForm|TraditionalForm|OutputForm|InputForm]": '"__"',  # noqa: E501
        "MakeBoxes[Verbatim[BlankSequence][head_Symbol], f:StandardForm|TraditionalForm|OutputForm|InputForm]": '"__" <> MakeBoxes[head, f]',  # noqa: E501
    }

    def match(self, expression: BaseElement, pattern_context: dict):
        _check_context(pattern_context)
        vars_dict = pattern_context["vars_dict"]
        yield_func = pattern_context["yield_func"]
        elements = expression.get_sequence()
        if not elements:
            return
        if not self.head:
            yield_func(vars_dict, None)
            return
        for element in elements:
            if element.get_head() != self.head:
                return
        yield_func(vars_dict, None)

    def get_match_count(self, vars_dict: OptionalType[dict] = None) -> tuple:
        _check_vars(vars_dict)
        return _SEQUENCE_COUNT

    @property
    def element_order(self):
        return _tuple_order(self.expr)

    @property
    def pattern_precedence(self):
        return (
            BLANKSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY
            if self.elements
            else BLANKSEQUENCE_GENERAL_PATTERN_SORT_KEY,
            BASIC_ATOM_PATTERN_SORT_KEY,
            tuple(element.pattern_precedence for element in self.elements),
        )


_NULL_SEQUENCE_COUNT = (0, None)
_SEQUENCE_COUNT = (1, None)
