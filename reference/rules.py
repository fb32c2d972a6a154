"""Plain-Python rules: the same algorithms as the compiled `norvex.core.rules`.

Loaded only by the differential tests and the benchmarks, never by the product.
"""

from abc import ABC
from inspect import signature
from itertools import chain  # noqa: F401  (part of the module's namespace)
from typing import Callable, Optional  # noqa: F401

from norvex.core.element import BaseElement
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.keycomparable import PATTERN_SORT_KEY_CONDITIONAL, KeyComparable
from norvex.core.pattern import BasePattern, StopGenerator
from norvex.core.symbols import SymbolTrue, strip_context

_TYPE_ERROR = "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)"


def _int_or_none(name, value):
    if value is None or type(value) is int:
        return value
    try:
        return int(value)
    except (TypeError, ValueError):
        pass
    raise TypeError(_TYPE_ERROR % (name, "int", type(value).__name__))


def _exactly(name, value, kind):
    if type(value) is not kind:
        raise TypeError(_TYPE_ERROR % (name, kind.__name__, type(value).__name__))


def _python_function_arguments(f):
    return signature(f).parameters.keys()


def function_arguments(f):
    return _python_function_arguments(f)


class StopGenerator_BaseRule(StopGenerator):
    pass


class RuleApplicationFailed(Exception):
    pass


class BaseRule(KeyComparable, ABC):
    def __init__(self, pattern, system=False, evaluation=None, attributes=None):
        system = bool(system)
        attributes = _int_or_none("attributes", attributes)
        self.location = None
        self.pattern = BasePattern.create(pattern, attributes=attributes, evaluation=evaluation)
        self.system = system

    def apply(self, expression, evaluation, fully=True, return_list=False, max_list=None):
        fully = bool(fully)
        return_list = bool(return_list)
        max_list = _int_or_none("max_list", max_list)
        result_list = []
        if return_list and max_list is not None and max_list <= 0:
            return []
        is_function_rule = isinstance(self, FunctionApplyRule)

        def yield_match(vars, rest):
            if rest is None:
                rest = ((), ())
            if 0 < len(rest[0]) + len(rest[1]) == len(expression.get_elements()):
                return
            options = {}
            for name, value in list(vars.items()):
                if name.startswith("_option_"):
                    options[name[8:]] = value
                    del vars[name]
            try:
                if is_function_rule:
                    new_expression = self.apply_function(expression, vars, options, evaluation)
                else:
                    new_expression = self.apply_rule(expression, vars, options, evaluation)
            except RuleApplicationFailed:
                return
            if rest[0] or rest[1]:
                result = Expression(
                    expression.get_head(), *chain(rest[0], [new_expression], rest[1])
                )
            else:
                result = new_expression
            if isinstance(result, Expression):
                if result.elements_properties is None:
                    result._build_elements_properties()
                result = result.flatten_pattern_sequence(evaluation)
            if return_list:
                result_list.append(result)
                if max_list is not None and len(result_list) >= max_list:
                    raise StopGenerator_BaseRule(result_list)
            else:
                raise StopGenerator_BaseRule(result)

        try:
            self.pattern.match(
                expression,
                pattern_context={
                    "yield_func": yield_match,
                    "vars_dict": {},
                    "evaluation": evaluation,
                    "fully": fully,
                },
            )
        except StopGenerator_BaseRule as stop:
            result = stop.value
            if hasattr(result, "_elements_fully_evaluated"):
                result._elements_fully_evaluated = False
                result._is_flat = False
                result._is_ordered = False
            if hasattr(expression, "location") and hasattr(result, "location"):
                if expression.location is not None:
                    result.location = expression.location
            return result
        return result_list if return_list else None

    def apply_rule(self, expression, vars, options, evaluation):
        raise NotImplementedError

    def apply_function(self, expression, vars, options, evaluation):
        raise NotImplementedError

    def get_replace_value(self):
        raise ValueError

    @property
    def element_order(self):
        return (self.system, self.pattern.element_order)

    @property
    def pattern_precedence(self):
        return (self.system, self.pattern.pattern_precedence)


class Rule(BaseRule):
    def __init__(self, pattern, replace, system=False, evaluation=None, attributes=None):
        attributes = _int_or_none("attributes", attributes)
        super().__init__(pattern, system=system, evaluation=evaluation, attributes=attributes)
        self.replace = replace

    def apply_rule(self, expression, vars, options, evaluation):
        _exactly("vars", vars, dict)
        _exactly("options", options, dict)
        new = self.replace.replace_vars(vars)
        # Atoms are shared constants and carry no options.
        if hasattr(new, "options"):
            new.options = options
        while new.has_form("System`Condition", 2):
            new, cond = new.get_elements()
            # a symbol is evaluated too: its value may be True (f[x_] := y /; flag)
            if cond is not SymbolTrue:
                cond = cond.evaluate(evaluation)
            if cond is not SymbolTrue:
                raise RuleApplicationFailed()
        if options:
            return new.copy(reevaluate=True)
        return new

    def get_replace_value(self):
        return self.replace

    def __repr__(self):
        return "<Rule: %s -> %s>" % (self.pattern, self.replace)

    @property
    def pattern_precedence(self):
        key = self.pattern.pattern_precedence
        if self.replace.has_form("System`Condition", 2):
            items = list(key)
            items[0] &= PATTERN_SORT_KEY_CONDITIONAL
            key = tuple(items)
        return (self.system, key)


class FunctionApplyRule(BaseRule):
    def __init__(
        self, name, pattern, function, check_options, system=False, evaluation=None,
        attributes=None,
    ):  # fmt: skip
        system = bool(system)
        attributes = _int_or_none("attributes", attributes)
        _exactly("name", name, str)
        super().__init__(pattern, system=system, attributes=attributes, evaluation=evaluation)
        self.name = name
        self.location = function
        self.function = function
        self.check_options = check_options

    def apply_function(self, expression, vars, options, evaluation):
        _exactly("vars", vars, dict)
        _exactly("options", options, dict)
        if options and self.check_options:
            if not self.check_options(options, evaluation):
                return None
        prev_expression = evaluation.current_expression
        evaluation.current_expression = expression
        vars_noctx = {strip_context(name): value for name, value in vars.items()}
        fixed = ("evaluation", "options") if options else ("evaluation",)
        for name in fixed:
            if name in vars_noctx:
                raise TypeError(
                    "%s() got multiple values for keyword argument '%s'" % ("function", name)
                )
        if options:
            result = self.function(evaluation=evaluation, options=options, **vars_noctx)
        else:
            result = self.function(evaluation=evaluation, **vars_noctx)
        result = result if result else expression
        evaluation.current_expression = prev_expression
        return result

    def __repr__(self):
        return "<FunctionApplyRule: %s -> %s>" % (self.pattern, self.function)

    def __getstate__(self):
        return dict(self.__dict__)

    def __setstate__(self, dict):
        self.__dict__.update(dict)
