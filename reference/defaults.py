"""Plain-Python Optional: the same algorithm as the compiled `norvex.builtin.patterns.defaults`.

Loaded only by the differential tests and the benchmarks, never by the product.
"""

from typing import Optional as OptionalType

from norvex.core.builtin import InfixOperator, PatternObject
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.keycomparable import PATTERN_SORT_KEY_OPTIONAL
from norvex.core.pattern import BasePattern
from norvex.eval.patterns import get_default_value

sort_order = "norvex.builtin.rules-and-patterns.patttern-defaults"

_TYPE_ERROR = "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)"


class Optional(InfixOperator, PatternObject):
    arg_counts = [1, 2]
    default_formats = False
    formats = {
        "Verbatim[Optional][pattern_Pattern, default_]": (
            'Infix[{HoldForm[pattern], HoldForm[default]}, ":", 140, Right]'
        )
    }
    grouping = "Right"
    rules = {
        "MakeBoxes[Verbatim[Optional][Verbatim[Pattern][symbol_Symbol, Verbatim[_]]], f:StandardForm|TraditionalForm|InputForm|OutputForm]": 'MakeBoxes[symbol, f] <> "_."',  # noqa: E501
        "MakeBoxes[Verbatim[Optional][Verbatim[_]], f:StandardForm|TraditionalForm|InputForm|OutputForm]": '"_."',  # noqa: E501
    }
    summary_text = "an optional argument with a default value"

    def init(self, expr: Expression, evaluation: OptionalType[Evaluation] = None) -> None:
        super().init(expr, evaluation=evaluation)
        self.pattern = BasePattern.create(expr.elements[0], evaluation=evaluation)
        if len(expr.elements) == 2:
            self.default = expr.elements[1]
        else:
            self.default = None

    def match(self, expression: Expression, pattern_context: dict):
        if type(pattern_context) is not dict:
            raise TypeError(
                _TYPE_ERROR % ("pattern_context", "dict", type(pattern_context).__name__)
            )
        head = pattern_context.get("head", None)
        evaluation = pattern_context["evaluation"]
        element_index = pattern_context.get("element_index", None)
        element_count = pattern_context.get("element_count", None)
        vars_dict = pattern_context["vars_dict"]
        yield_func = pattern_context["yield_func"]
        if expression.has_form("Sequence", 0):
            if self.default is None:
                default = None
                if head is not None:
                    default = get_default_value(
                        head.get_name(), evaluation, element_index, element_count
                    )
                if default is None:
                    evaluation.message("Pattern", "nodef", head, element_index, element_count)
                    return
                expression = default
            else:
                expression = self.default
        self.pattern.match(
            expression, {"yield_func": yield_func, "vars_dict": vars_dict, "evaluation": evaluation}
        )

    def get_match_count(self, vars_dict: OptionalType[dict] = None) -> tuple:
        if vars_dict is not None and type(vars_dict) is not dict:
            raise TypeError(_TYPE_ERROR % ("vars_dict", "dict", type(vars_dict).__name__))
        return (0, 1)

    @property
    def element_order(self):
        order = self.expr.element_order
        if order is not None and type(order) is not tuple:
            raise TypeError("Expected tuple, got %s" % type(order).__name__)
        return order

    @property
    def pattern_precedence(self):
        key = list(self.pattern.pattern_precedence)
        key[0] &= PATTERN_SORT_KEY_OPTIONAL
        return tuple(key)
