"""norvex.core.rules: the apply driver, replacement rules and function-application rules.

`apply` is driven by small pattern objects written here that report prepared matches through
pattern_context["yield_func"], so that what the driver does with each report is seen directly.
"""

import os
import pickle
import re
import subprocess
import sys
from abc import ABC, ABCMeta
from fractions import Fraction

import pytest

from norvex.core import rules
from norvex.core.atoms import Integer
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.keycomparable import PATTERN_SORT_KEY_CONDITIONAL, KeyComparable
from norvex.core.pattern import BasePattern, StopGenerator, sequence_of
from norvex.core.rules import (
    BaseRule,
    FunctionApplyRule,
    Rule,
    RuleApplicationFailed,
    StopGenerator_BaseRule,
    _python_function_arguments,
    function_arguments,
)
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue

F, G, H, a, b, c, m = (Symbol("Global`" + name) for name in ("F", "G", "H", "a", "b", "c", "m"))
x, y = Symbol("Global`x"), Symbol("Global`y")
Condition = Symbol("System`Condition")
Positive = Symbol("Global`Positive")
Power = Symbol("System`Power")


class Recorder:
    """A pattern object that reports prepared (vars, rest) pairs and records what it was given."""

    def __init__(self, matches=(), precedence=(0b11111100000, 1), order=(2, 3)):
        self.matches = list(matches)
        self.precedence = precedence
        self.order = order
        self.calls = []  # (expression, pattern_context) per call of match
        self.reported = []  # the vars dicts as handed over, to see changes made in place

    def match(self, expression, *, pattern_context):
        self.calls.append((expression, pattern_context))
        for vars, rest in self.matches:
            vars = dict(vars) if isinstance(vars, dict) else vars
            self.reported.append(vars)
            pattern_context["yield_func"](vars, rest)

    @property
    def pattern_precedence(self):
        return self.precedence

    @property
    def element_order(self):
        return self.order

    def __str__(self):
        return "F[x_]"


class UnwrapF:
    """Matches F[e] and binds x to e: enough of a matcher for rules that recurse."""

    def match(self, expression, pattern_context):
        if isinstance(expression, Expression) and expression.has_form("Global`F", 1):
            pattern_context["yield_func"]({"Global`x": expression.elements[0]}, None)


class ConditionEvaluation(Evaluation):
    """Positive[n] evaluates to True or False for an integer n; other expressions stay as given."""

    def __init__(self):
        super().__init__()
        self.evaluated = []

    def evaluate_expression(self, expr):
        self.evaluated.append(expr)
        if expr.has_form("Global`Positive", 1) and isinstance(expr.elements[0], Integer):
            return SymbolTrue if expr.elements[0].value > 0 else SymbolFalse
        return expr


def with_pattern(rule, *matches):
    rule.pattern = Recorder(matches)
    return rule


def wrap_in_g(x, evaluation):
    return Expression(G, x)


def constant_h(evaluation):
    return Expression(H, a)


def g_rule(*matches):
    """F[x_] -> G[x] as a function-application rule, matching as `matches` say."""
    return with_pattern(FunctionApplyRule("F", Expression(F, x), wrap_in_g, None), *matches)


def binding(value, rest=None):
    return ({"Global`x": value}, rest)


THREE = (binding(a), binding(b), binding(c))


@pytest.fixture
def evaluation():
    return ConditionEvaluation()


# -- the module -----------------------------------------------------------------------------


def test_namespace_is_bound_in_load_order():
    names = [name for name in vars(rules) if not name.startswith("__")]
    assert names == [
        "ABC", "signature", "chain", "Callable", "Optional", "BaseElement", "Evaluation",
        "Expression", "PATTERN_SORT_KEY_CONDITIONAL", "KeyComparable", "BasePattern",
        "StopGenerator", "SymbolTrue", "strip_context", "_python_function_arguments",
        "function_arguments", "StopGenerator_BaseRule", "RuleApplicationFailed", "BaseRule",
        "Rule", "FunctionApplyRule",
    ]  # fmt: skip
    assert rules.Expression is Expression
    assert rules.StopGenerator is StopGenerator
    assert rules.SymbolTrue is SymbolTrue
    assert rules.ABC is ABC


def test_classes_have_the_documented_bases():
    assert StopGenerator_BaseRule.__bases__ == (StopGenerator,)
    assert RuleApplicationFailed.__bases__ == (Exception,)
    assert BaseRule.__bases__ == (KeyComparable, ABC)
    assert type(BaseRule) is ABCMeta
    assert Rule.__bases__ == (BaseRule,)
    assert FunctionApplyRule.__bases__ == (BaseRule,)
    for cls in (BaseRule, Rule, FunctionApplyRule, StopGenerator_BaseRule):
        assert cls.__module__ == "norvex.core.rules"
    assert StopGenerator_BaseRule(5).value == 5


def run_python(code):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)


def test_a_failing_host_import_fails_the_module_import():
    done = run_python(
        "import sys\n"
        "sys.modules['norvex.core.evaluation'] = None\n"
        "try:\n"
        "    import norvex.core.rules\n"
        "except ImportError as e:\n"
        "    print('ImportError', e.name)\n"
    )
    assert done.stdout.strip() == "ImportError norvex.core.evaluation", done.stderr


# -- construction -----------------------------------------------------------------------------


def test_base_rule_builds_its_pattern_through_the_host(monkeypatch, evaluation):
    created = []
    real_create = BasePattern.create

    def create(expr, attributes=None, evaluation=None):
        created.append((expr, attributes, evaluation))
        return real_create(expr, attributes=attributes, evaluation=evaluation)

    monkeypatch.setattr(BasePattern, "create", staticmethod(create))
    left = Expression(F, a)
    rule = BaseRule(left, "yes", evaluation, 3.0)
    assert created[0] == (left, 3, evaluation)  # then the host's own calls for the parts
    assert type(created[0][1]) is int
    assert list(vars(rule)) == ["location", "pattern", "system"]
    assert rule.location is None
    assert rule.pattern.expr is left
    assert rule.system is True


@pytest.mark.parametrize(
    "make, keys",
    [
        (lambda: BaseRule(Expression(F, a)), ["location", "pattern", "system"]),
        (lambda: Rule(Expression(F, a), b), ["location", "pattern", "system", "replace"]),
        (
            lambda: FunctionApplyRule("F", Expression(F, a), wrap_in_g, None),
            ["location", "pattern", "system", "name", "function", "check_options"],
        ),
    ],
)
def test_attributes_come_into_being_in_order(make, keys):
    rule = make()
    assert list(vars(rule)) == keys
    assert rule.system is False


def test_every_parameter_can_be_given_by_keyword(evaluation):
    left, right = Expression(F, a), Expression(G, b)
    rule = Rule(pattern=left, replace=right, system=1, evaluation=evaluation, attributes=None)
    assert (rule.pattern.expr, rule.replace, rule.system) == (left, right, True)
    check = len
    fa = FunctionApplyRule(
        name="F",
        pattern=left,
        function=wrap_in_g,
        check_options=check,
        system=0,
        evaluation=evaluation,
        attributes=2,
    )
    assert (fa.name, fa.function, fa.check_options, fa.system) == ("F", wrap_in_g, check, False)
    assert fa.location is fa.function
    base = BaseRule(pattern=left, system=True, evaluation=None, attributes=None)
    assert base.system is True
    result = rule.apply(expression=left, evaluation=evaluation, fully=True, return_list=False)
    assert result == right
    assert rule.apply(left, evaluation, True, True, 1) == [right]
    assert rule.apply_rule(expression=left, vars={}, options={}, evaluation=evaluation) == right
    given = fa.apply_function(expression=left, vars={"x": a}, options={}, evaluation=evaluation)
    assert given == Expression(G, a)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: Rule(Expression(F, a)), "missing required argument 'replace'"),
        (lambda: BaseRule(), "missing required argument 'pattern'"),
        (
            lambda: FunctionApplyRule("F", Expression(F, a), wrap_in_g),
            "missing required argument 'check_options'",
        ),
        (lambda: Rule(Expression(F, a), b, replace=c), "given by name ('replace') and position"),
        (lambda: Rule(Expression(F, a), b, colour=1), "unexpected keyword argument 'colour'"),
        (lambda: Rule(Expression(F, a), b, False, None, None, 1), "positional argument"),
        (lambda: Rule(Expression(F, a), b).apply(Expression(F, a)), "'evaluation'"),
    ],
)
def test_calls_that_do_not_fit_raise_type_errors(call, message):
    with pytest.raises(TypeError, match=re.escape(message)):
        call()


class DerivedStr(str):
    pass


class DerivedDict(dict):
    pass


def type_error_cases():
    left = Expression(F, a)
    rule = Rule(left, b)
    fa = FunctionApplyRule("F", left, wrap_in_g, None)
    ev = Evaluation()
    return [
        (lambda: BaseRule(left, attributes="1"), "attributes", "int", "str"),
        (lambda: Rule(left, b, attributes=[]), "attributes", "int", "list"),
        (lambda: FunctionApplyRule("F", left, wrap_in_g, None, attributes={}), "attributes",
         "int", "dict"),
        (lambda: FunctionApplyRule(1, left, wrap_in_g, None), "name", "str", "int"),
        (lambda: FunctionApplyRule(None, left, wrap_in_g, None), "name", "str", "NoneType"),
        (lambda: FunctionApplyRule(DerivedStr("F"), left, wrap_in_g, None), "name", "str",
         "DerivedStr"),
        (lambda: rule.apply(left, ev, max_list="2"), "max_list", "int", "str"),
        (lambda: rule.apply_rule(left, [], {}, ev), "vars", "dict", "list"),
        (lambda: rule.apply_rule(left, DerivedDict(), {}, ev), "vars", "dict", "DerivedDict"),
        (lambda: rule.apply_rule(left, {}, None, ev), "options", "dict", "NoneType"),
        (lambda: fa.apply_function(left, None, {}, ev), "vars", "dict", "NoneType"),
        (lambda: fa.apply_function(left, {}, DerivedDict(), ev), "options", "dict", "DerivedDict"),
        (lambda: BaseRule(left).apply_rule(left, {}, (), ev), "options", "dict", "tuple"),
        (lambda: BaseRule(left).apply_function(left, 1, {}, ev), "vars", "dict", "int"),
        (lambda: g_rule(([("x", a)], None)).apply(left, ev), "vars", "dict", "list"),
    ]  # fmt: skip


@pytest.mark.parametrize("call, name, expected, got", type_error_cases())
def test_declared_types_are_enforced_on_entry(call, name, expected, got):
    with pytest.raises(TypeError) as info:
        call()
    assert (
        str(info.value) == f"Argument '{name}' has incorrect type (expected {expected}, got {got})"
    )


@pytest.mark.parametrize(
    "given, passed", [(None, None), (2, 2), (2.9, 2), (True, 1), (Fraction(7, 2), 3)]
)
def test_int_or_none_parameters_convert_numbers(monkeypatch, given, passed):
    created = []
    monkeypatch.setattr(
        BasePattern,
        "create",
        staticmethod(lambda e, attributes, evaluation: created.append(attributes)),
    )
    BaseRule(Expression(F, a), attributes=given)
    assert created == [passed] and type(created[0]) is type(passed)


# -- apply: what the matcher is given -----------------------------------------------------


@pytest.mark.parametrize("fully, as_bool", [(True, True), (0, False), ("yes", True), ([], False)])
def test_match_gets_a_fresh_pattern_context(evaluation, fully, as_bool):
    rule = g_rule()
    expression = Expression(F, a)
    rule.apply(expression, evaluation, fully)
    rule.apply(expression, evaluation, fully)
    (first_expr, first), (_, second) = rule.pattern.calls
    assert first_expr is expression
    assert list(first) == ["yield_func", "vars_dict", "evaluation", "fully"]
    assert first["vars_dict"] == {} and first["vars_dict"] is not second["vars_dict"]
    assert first["evaluation"] is evaluation
    assert first["fully"] is as_bool
    assert first["yield_func"] is not second["yield_func"]


def test_a_callback_kept_past_its_call_refuses_to_run(evaluation):
    rule = g_rule(binding(a))
    rule.apply(Expression(F, a), evaluation)
    kept = rule.pattern.calls[0][1]["yield_func"]
    with pytest.raises(RuntimeError):
        kept({"Global`x": b}, None)


# -- apply: the modes -----------------------------------------------------------------------


def g(*items):
    return [Expression(G, item) for item in items]


@pytest.mark.parametrize(
    "matches, mode, expected, reports",
    [
        ((), {}, None, 0),
        (THREE, {}, g(a)[0], 1),
        ((), {"return_list": True}, [], 0),
        (THREE, {"return_list": True}, g(a, b, c), 3),
        (THREE, {"return_list": True, "max_list": None}, g(a, b, c), 3),
        (THREE, {"return_list": True, "max_list": 2}, g(a, b), 2),
        (THREE, {"return_list": True, "max_list": 2.5}, g(a, b), 2),
        (THREE, {"return_list": True, "max_list": 1}, g(a), 1),
        (THREE, {"return_list": True, "max_list": 5}, g(a, b, c), 3),
        ((), {"return_list": True, "max_list": 5}, [], 0),
        (THREE, {"return_list": False, "max_list": 0}, g(a)[0], 1),
        (THREE, {"return_list": "yes"}, g(a, b, c), 3),
    ],
)
def test_apply_modes(evaluation, matches, mode, expected, reports):
    rule = g_rule(*matches)
    result = rule.apply(Expression(F, a), evaluation, **mode)
    assert result == expected
    assert type(result) is type(expected)
    assert len(rule.pattern.reported) == reports


@pytest.mark.parametrize("max_list", [0, -1, -2.5])
def test_list_mode_without_room_does_not_match(evaluation, max_list):
    rule = g_rule(*THREE)
    assert rule.apply(Expression(F, a), evaluation, return_list=True, max_list=max_list) == []
    assert rule.pattern.calls == []


def test_list_mode_returns_a_new_list_each_call(evaluation):
    rule = g_rule(*THREE)
    first = rule.apply(Expression(F, a), evaluation, return_list=True)
    second = rule.apply(Expression(F, a), evaluation, return_list=True)
    assert first == second and first is not second


def test_the_host_matcher_drives_apply(evaluation):
    rule = Rule(Expression(F, a), Expression(G, b))
    assert rule.apply(Expression(F, a), evaluation) == Expression(G, b)
    assert rule.apply(Expression(F, c), evaluation) is None
    assert rule.apply(Expression(F, c), evaluation, return_list=True) == []


# -- apply: each report ------------------------------------------------------------------


@pytest.mark.parametrize("rest", [([a], [b]), ((a,), (b,)), ([], [a, b]), ((a, b), ())])
def test_a_match_that_covers_no_element_is_skipped(evaluation, rest):
    rule = g_rule(binding(c, rest), binding(b))
    assert rule.apply(Expression(F, a, b), evaluation) == Expression(G, b)
    assert len(rule.pattern.reported) == 2


@pytest.mark.parametrize("rest", [None, ([], []), ((), ())])
def test_a_whole_match_gives_the_replacement_itself(evaluation, rest):
    replacement = Expression(H, a)
    rule = with_pattern(
        FunctionApplyRule("F", Expression(F, x), lambda evaluation: replacement, None), ({}, rest)
    )
    assert rule.apply(Expression(F, a, b), evaluation) is replacement


@pytest.mark.parametrize("rest", [([a], [c]), ((a,), (c,)), ([a], ()), ([], [c])])
def test_a_partial_match_is_spliced_before_flattening(monkeypatch, evaluation, rest):
    flattened = []
    real_flatten = Expression.flatten_pattern_sequence

    def flatten(self, evaluation_):
        flattened.append((self, self.elements_properties, evaluation_))
        return real_flatten(self, evaluation_)

    monkeypatch.setattr(Expression, "flatten_pattern_sequence", flatten)
    rule = g_rule(binding(x, rest))
    result = rule.apply(Expression(F, a, b, c), evaluation)
    before, after = rest
    expected = Expression(F, *before, Expression(G, x), *after)
    assert result == expected
    spliced, properties, given = flattened[0]
    assert spliced == expected and spliced.head is F
    assert properties is not None and given is evaluation


def test_a_sequence_result_is_flattened_into_the_expression(evaluation):
    rule = with_pattern(
        FunctionApplyRule("F", Expression(F, x), lambda evaluation: sequence_of([b, b]), None),
        ({}, ([a], [c])),
    )
    assert rule.apply(Expression(F, a, x, c), evaluation) == Expression(F, a, b, b, c)


def test_option_entries_are_split_off(evaluation):
    received = []

    def method(x, evaluation, options):
        received.append((x, options))
        return Expression(G, x)

    vars = {"Global`x": a, "_option_Method": m, "_option_Global`Tol": b}
    rule = with_pattern(FunctionApplyRule("F", Expression(F, x), method, None), (vars, None))
    assert rule.apply(Expression(F, a), evaluation) == Expression(G, a)
    assert received == [(a, {"Method": m, "Global`Tol": b})]
    assert rule.pattern.reported[0] == {"Global`x": a}


def test_empty_options_still_reach_the_replacement_step(evaluation):
    seen = []

    class Recording(Rule):
        def apply_rule(self, expression, vars, options, evaluation):
            seen.append((expression, vars, options, evaluation))
            return b

    rule = with_pattern(Recording(Expression(F, x), b), binding(a))
    expression = Expression(F, a)
    assert rule.apply(expression, evaluation) is b
    assert seen == [(expression, {"Global`x": a}, {}, evaluation)]
    assert seen[0][1] is rule.pattern.reported[0]


def test_a_failed_condition_lets_the_matcher_go_on(evaluation):
    replace = Expression(Condition, Expression(G, x), Expression(Positive, x))
    rule = with_pattern(Rule(Expression(F, x), replace), binding(Integer(-3)), binding(Integer(3)))
    assert rule.apply(Expression(F, a), evaluation) == Expression(G, Integer(3))
    assert len(rule.pattern.reported) == 2
    rule = with_pattern(Rule(Expression(F, x), replace), binding(Integer(-3)), binding(Integer(3)))
    assert rule.apply(Expression(F, a), evaluation, return_list=True) == [Expression(G, Integer(3))]
    rule = with_pattern(Rule(Expression(F, x), replace), binding(Integer(-3)))
    assert rule.apply(Expression(F, a), evaluation) is None


def flagged_result(evaluation):
    result = Expression(G, a)
    result._elements_fully_evaluated = result._is_flat = result._is_ordered = True
    result.location = "result's own"
    return result


def test_the_result_flags_are_reset(evaluation):
    rule = with_pattern(FunctionApplyRule("F", Expression(F, x), flagged_result, None), ({}, None))
    result = rule.apply(Expression(F, a), evaluation)
    assert (result._elements_fully_evaluated, result._is_flat, result._is_ordered) == (
        False,
        False,
        False,
    )
    listed = rule.apply(Expression(F, a), evaluation, return_list=True)
    assert listed[0]._elements_fully_evaluated is True  # list mode leaves elements as they are


@pytest.mark.parametrize("location, expected", [("In[1]", "In[1]"), (None, "result's own"), (0, 0)])
def test_the_location_is_copied_from_the_expression(evaluation, location, expected):
    rule = with_pattern(FunctionApplyRule("F", Expression(F, x), flagged_result, None), ({}, None))
    expression = Expression(F, a)
    expression.location = location
    assert rule.apply(expression, evaluation).location == expected


class LocatedElsewhere(Expression):
    """An expression whose class keeps the location and a flag itself instead of in the slots."""

    __slots__ = ("given",)

    def __init__(self, *args):
        self.given = {}
        super().__init__(*args)

    @property
    def location(self):
        return self.given.get("location")

    @location.setter
    def location(self, value):
        self.given["location"] = value

    @property
    def _is_flat(self):
        return self.given.get("_is_flat")

    @_is_flat.setter
    def _is_flat(self, value):
        self.given["_is_flat"] = value


def test_result_attributes_go_through_the_class_that_defines_them(evaluation):
    def located_result(evaluation):
        result = LocatedElsewhere(G, a)
        result.given.clear()
        result._elements_fully_evaluated = True
        return result

    rule = with_pattern(FunctionApplyRule("F", Expression(F, x), located_result, None), ({}, None))
    expression = Expression(F, a)
    expression.location = "In[2]"
    for _ in range(2):  # a second time through whatever the first one learnt
        result = rule.apply(expression, evaluation)
        assert result.given == {"location": "In[2]", "_is_flat": False}
        assert result._elements_fully_evaluated is False


@pytest.mark.parametrize(
    "expression, result",
    [(Expression(F, a), Integer(5)), (a, Expression(G, b)), (a, None), (a, "text")],
)
def test_results_without_flags_or_location_are_returned_as_they_are(evaluation, expression, result):
    rule = with_pattern(BaseRule(Expression(F, x)), ({}, None))
    rule.apply_rule = lambda *args: result
    assert rule.apply(expression, evaluation) is result


class CountingRule(Rule):
    def apply_rule(self, expression, vars, options, evaluation):
        return "rule step"


class CountingFunctionRule(FunctionApplyRule):
    def apply_function(self, expression, vars, options, evaluation):
        return "function step"


class FunctionOnlyRule(BaseRule):
    def apply_function(self, expression, vars, options, evaluation):
        return "function step"


@pytest.mark.parametrize(
    "make, outcome",
    [
        (lambda: CountingRule(Expression(F, x), a), "rule step"),
        (lambda: CountingFunctionRule("F", Expression(F, x), wrap_in_g, None), "function step"),
        (lambda: BaseRule(Expression(F, x)), NotImplementedError),
        (lambda: FunctionOnlyRule(Expression(F, x)), NotImplementedError),
    ],
)
def test_the_replacement_step_follows_the_rule_class(evaluation, make, outcome):
    rule = with_pattern(make(), binding(a))
    if isinstance(outcome, str):
        assert rule.apply(Expression(F, a), evaluation) == outcome
    else:
        with pytest.raises(outcome):
            rule.apply(Expression(F, a), evaluation)


def test_only_the_rules_own_early_stop_is_caught(evaluation):
    class Later(StopGenerator_BaseRule):
        pass

    outcomes = iter([StopGenerator_BaseRule(7), Later(8), StopGenerator(9)])

    def step(evaluation):
        raise next(outcomes)

    rule = with_pattern(FunctionApplyRule("F", Expression(F, x), step, None), ({}, None))
    assert rule.apply(Expression(F, a), evaluation) == 7
    assert rule.apply(Expression(F, a), evaluation) == 8
    with pytest.raises(StopGenerator) as info:
        rule.apply(Expression(F, a), evaluation)
    assert type(info.value) is StopGenerator and info.value.value == 9


def test_other_exceptions_leave_apply_unchanged(evaluation):
    failure = KeyError("from the step")

    def step(evaluation):
        raise failure

    rule = with_pattern(FunctionApplyRule("F", Expression(F, x), step, None), ({}, None))
    with pytest.raises(KeyError) as info:
        rule.apply(Expression(F, a), evaluation, return_list=True)
    assert info.value is failure

    class Broken(Recorder):
        def match(self, expression, *, pattern_context):
            raise failure

    rule.pattern = Broken()
    with pytest.raises(KeyError) as info:
        rule.apply(Expression(F, a), evaluation)
    assert info.value is failure


@pytest.mark.parametrize("rest", [(a,), ([a],), ([a], [b], [c]), 5, ([a], None)])
def test_a_malformed_rest_is_an_error(evaluation, rest):
    rule = g_rule(binding(a, rest))
    with pytest.raises(TypeError):
        rule.apply(Expression(F, a), evaluation)


def test_vars_changed_by_the_replacement_step(evaluation):
    class Mutating(Rule):
        def apply_rule(self, expression, vars, options, evaluation):
            vars.clear()
            vars["_option_late"] = a
            options["added"] = b
            return Rule.apply_rule(self, expression, vars, options, evaluation)

    rule = with_pattern(Mutating(Expression(F, x), Expression(G, x)), binding(a), binding(b))
    assert rule.apply(Expression(F, a), evaluation, return_list=True) == [
        Expression(G, x),
        Expression(G, x),
    ]
    assert rule.pattern.reported == [{"_option_late": a}, {"_option_late": a}]


def test_vars_with_names_that_are_not_strings(evaluation):
    rule = with_pattern(Rule(Expression(F, x), Expression(G, x)), ({1: a, "Global`x": b}, None))
    assert rule.apply(Expression(F, a), evaluation) == Expression(G, b)
    fa = with_pattern(FunctionApplyRule("F", Expression(F, x), wrap_in_g, None), ({1: a}, None))
    with pytest.raises((TypeError, AttributeError)):
        fa.apply(Expression(F, a), evaluation)


def test_a_rule_can_apply_itself_while_it_is_applied(evaluation):
    def unwrap(x, evaluation):
        inner = rule.apply(x, evaluation)
        listed = rule.apply(x, evaluation, return_list=True)
        return Expression(G, x if inner is None else inner, *listed)

    rule = FunctionApplyRule("F", Expression(F, x), unwrap, None)
    rule.pattern = UnwrapF()
    nested = Expression(F, Expression(F, Expression(F, a)))
    g_a = Expression(G, a)
    g_g_a = Expression(G, g_a, g_a)
    assert rule.apply(nested, evaluation) == Expression(G, g_g_a, g_g_a)


# -- sort keys ----------------------------------------------------------------------------


def test_sort_keys_put_user_rules_first():
    user = with_pattern(Rule(Expression(F, x), a))
    system = with_pattern(Rule(Expression(F, x), a, system=True))
    assert user.element_order == (False, (2, 3))
    assert system.pattern_precedence == (True, (0b11111100000, 1))
    assert user < system and not system < user
    assert sorted([system, user], key=lambda r: r.pattern_precedence) == [user, system]
    user.pattern.order = (1, 1)
    assert user.element_order == (False, (1, 1))  # read at each access


@pytest.mark.parametrize(
    "replace, first",
    [
        (Expression(Condition, a, SymbolTrue), 0b11111100000 & PATTERN_SORT_KEY_CONDITIONAL),
        (Expression(Condition, a), 0b11111100000),
        (Expression(G, a, b), 0b11111100000),
        (a, 0b11111100000),
    ],
)
def test_a_conditional_rule_ranks_by_its_condition(replace, first):
    rule = with_pattern(Rule(Expression(F, x), replace, system=True))
    assert rule.pattern_precedence == (True, (first, 1))
    assert rule.element_order == (True, (2, 3))
    base = with_pattern(BaseRule(Expression(F, x)))
    base.replace = replace
    assert base.pattern_precedence == (False, (0b11111100000, 1))


# -- Rule ---------------------------------------------------------------------------------


def condition(body, test):
    return Expression(Condition, body, test)


def x_squared():
    return Expression(Power, x, Integer(2))


@pytest.mark.parametrize(
    "replace, value, result, evaluated",
    [
        (condition(x_squared(), Expression(Positive, x)), Integer(3),
         Expression(Power, Integer(3), Integer(2)), [Expression(Positive, Integer(3))]),
        (condition(x_squared(), Expression(Positive, x)), Integer(-3), RuleApplicationFailed,
         [Expression(Positive, Integer(-3))]),
        (condition(x, Expression(Positive, a)), Integer(3), RuleApplicationFailed,
         [Expression(Positive, a)]),
        (condition(x, SymbolTrue), Integer(3), Integer(3), []),
        (condition(x, x), SymbolTrue, SymbolTrue, []),
        (condition(x, SymbolFalse), Integer(3), RuleApplicationFailed, []),
        (condition(x, Integer(1)), Integer(3), RuleApplicationFailed, []),
        (condition(x, a), Integer(3), RuleApplicationFailed, []),
        (condition(condition(b, Expression(Positive, x)), Expression(Positive, Integer(-1))),
         Integer(3), RuleApplicationFailed, [Expression(Positive, Integer(-1))]),
        (condition(condition(b, Expression(Positive, x)), Expression(Positive, Integer(1))),
         Integer(3), b, [Expression(Positive, Integer(1)), Expression(Positive, Integer(3))]),
        (condition(condition(b, Expression(Positive, x)), Expression(Positive, Integer(1))),
         Integer(-3), RuleApplicationFailed,
         [Expression(Positive, Integer(1)), Expression(Positive, Integer(-3))]),
    ],
)  # fmt: skip
def test_conditions_are_tested_outer_first(evaluation, replace, value, result, evaluated):
    rule = Rule(Expression(F, x), replace)
    expression = Expression(F, value)
    if result is RuleApplicationFailed:
        with pytest.raises(RuleApplicationFailed) as info:
            rule.apply_rule(expression, {"Global`x": value}, {}, evaluation)
        assert info.value.args == ()
    else:
        assert rule.apply_rule(expression, {"Global`x": value}, {}, evaluation) == result
    assert evaluation.evaluated == evaluated
    assert rule.replace is replace


def test_substitution_without_options_keeps_the_element(evaluation):
    rule = Rule(Expression(F, x), Expression(G, x, y))
    options = {}
    result = rule.apply_rule(Expression(F, a), {"Global`x": a}, options, evaluation)
    assert result == Expression(G, a, y)
    assert result.options is options


def test_substitution_with_options_is_a_reevaluated_copy(monkeypatch, evaluation):
    copies = []
    real_copy = Expression.copy

    def copy(self, reevaluate=False):
        new = real_copy(self, reevaluate=reevaluate)
        copies.append((self, reevaluate, new))
        return new

    monkeypatch.setattr(Expression, "copy", copy)
    rule = Rule(Expression(F, x), condition(Expression(G, x), SymbolTrue))
    options = {"Method": m}
    result = rule.apply_rule(Expression(F, a), {"Global`x": a}, options, evaluation)
    assert result == Expression(G, a)
    [(original, reevaluate, new)] = copies
    assert reevaluate is True and new is result and original == result
    assert original.options is None  # options stay on the outer Condition form


def test_an_atom_result_takes_no_options(evaluation):
    value = Integer(3)
    rule = Rule(Expression(F, x), x)
    assert rule.apply_rule(Expression(F, value), {"Global`x": value}, {}, evaluation) is value
    assert rule.apply_rule(Expression(F, a), {}, {"Method": m}, evaluation) is x


def test_rule_replace_value_and_text():
    replace = Expression(Power, x, Integer(2))
    rule = Rule(Expression(F, x), replace)
    assert rule.get_replace_value() is replace
    assert repr(rule) == f"<Rule: {rule.pattern} -> {replace}>"
    assert repr(with_pattern(Rule(Expression(F, x), a))) == "<Rule: F[x_] -> a>"


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: BaseRule(Expression(F, a)).get_replace_value(), ValueError),
        (lambda: FunctionApplyRule("F", Expression(F, a), len, None).get_replace_value(),
         ValueError),
        (lambda: BaseRule(Expression(F, a)).apply_rule(a, {}, {}, None), NotImplementedError),
        (lambda: BaseRule(Expression(F, a)).apply_function(a, {}, {}, None), NotImplementedError),
        (lambda: FunctionApplyRule("F", Expression(F, a), len, None).apply_rule(a, {}, {}, None),
         NotImplementedError),
        (lambda: Rule(Expression(F, a), b).apply_function(a, {}, {}, None), NotImplementedError),
    ],
)  # fmt: skip
def test_steps_a_rule_does_not_provide(call, error):
    with pytest.raises(error):
        call()


# -- FunctionApplyRule --------------------------------------------------------------------


class Method:
    """An evaluation method that records its calls and what current_expression was meanwhile."""

    def __init__(self, result=None, failure=None):
        self.result = result
        self.failure = failure
        self.calls = []

    def __call__(self, *args, **kwargs):
        evaluation = kwargs.get("evaluation")
        self.calls.append((args, kwargs, evaluation.current_expression))
        if self.failure is not None:
            raise self.failure
        return self.result


class Check:
    def __init__(self, verdict):
        self.verdict = verdict
        self.calls = []

    def __call__(self, *args, **kwargs):
        self.calls.append((args, kwargs))
        return self.verdict


@pytest.mark.parametrize(
    "vars, options, verdict, keywords",
    [
        ({"Global`x": a}, {}, False, [("x", a)]),
        ({"Global`x": a}, {"Method": m}, None, [("options", {"Method": m}), ("x", a)]),
        ({"Global`x": a}, {"Method": m}, True, [("options", {"Method": m}), ("x", a)]),
        ({"Global`x": a}, {"Method": m}, False, None),
        ({"Global`x": a}, {"Method": m}, 0, None),
        ({"Other`Deep`x": a}, {}, None, [("x", a)]),
        ({"A`x": a, "y": c, "B`x": b}, {}, None, [("x", b), ("y", c)]),
        ({"options": a}, {}, True, [("options", a)]),
        ({}, {}, None, []),
    ],
)
def test_function_calls(evaluation, vars, options, verdict, keywords):
    element = Expression(H, a)
    method = Method(element)
    check = None if verdict is None else Check(verdict)
    rule = FunctionApplyRule("F", Expression(F, x), method, check)
    expression = Expression(F, a)
    evaluation.current_expression = previous = Expression(G, c)
    outcome = rule.apply_function(expression, vars, options, evaluation)
    if keywords is None:
        assert outcome is None
        assert method.calls == []
    else:
        assert outcome is element
        [(args, kwargs, current)] = method.calls
        assert args == () and current is expression
        assert list(kwargs.items()) == [("evaluation", evaluation), *keywords]
    if check is not None:
        assert check.calls == ([((options, evaluation), {})] if options else [])
    assert evaluation.current_expression is previous


@pytest.mark.parametrize("falsy", [None, 0, "", False, ()])
def test_a_false_result_leaves_the_expression(evaluation, falsy):
    rule = FunctionApplyRule("F", Expression(F, x), Method(falsy), None)
    expression = Expression(F, a)
    evaluation.current_expression = previous = Expression(G, c)
    assert rule.apply_function(expression, {"Global`x": a}, {}, evaluation) is expression
    assert evaluation.current_expression is previous


def test_a_failing_options_check_ends_apply(evaluation):
    method = Method(Expression(H, a))
    rule = with_pattern(
        FunctionApplyRule("F", Expression(F, x), method, Check(False)),
        ({"_option_Method": m}, None),
        ({"_option_Method": m}, None),
    )
    assert rule.apply(Expression(F, a), evaluation) is None
    assert len(rule.pattern.reported) == 1
    assert rule.apply(Expression(F, a), evaluation, return_list=True) == [None, None]
    assert method.calls == []


@pytest.mark.parametrize(
    "vars, options, name",
    [
        ({"evaluation": a}, {}, "evaluation"),
        ({"Global`evaluation": a}, {"Method": m}, "evaluation"),
        ({"Global`options": a}, {"Method": m}, "options"),
    ],
)
def test_a_variable_named_like_a_fixed_keyword_collides(evaluation, vars, options, name):
    method = Method(Expression(H, a))
    rule = FunctionApplyRule("F", Expression(F, x), method, None)
    with pytest.raises(TypeError) as info:
        rule.apply_function(Expression(F, a), vars, options, evaluation)
    assert str(info.value) == f"function() got multiple values for keyword argument '{name}'"
    assert method.calls == []


def test_a_raising_function_keeps_the_matched_expression_current(evaluation):
    failure = ArithmeticError("inside")
    rule = FunctionApplyRule("F", Expression(F, x), Method(failure=failure), None)
    expression = Expression(F, a)
    with pytest.raises(ArithmeticError) as info:
        rule.apply_function(expression, {"Global`x": a}, {}, evaluation)
    assert info.value is failure
    assert evaluation.current_expression is expression


def test_a_raising_options_check_propagates(evaluation):
    def check(options, evaluation):
        raise LookupError("check")

    rule = FunctionApplyRule("F", Expression(F, x), Method(a), check)
    with pytest.raises(LookupError):
        rule.apply_function(Expression(F, a), {}, {"Method": m}, evaluation)


def test_function_rule_text():
    rule = FunctionApplyRule("Plus", Expression(F, x), wrap_in_g, None)
    assert repr(rule) == f"<FunctionApplyRule: {rule.pattern} -> {wrap_in_g}>"
    with_pattern(rule)
    assert repr(rule) == f"<FunctionApplyRule: F[x_] -> {wrap_in_g}>"


def test_getstate_is_an_independent_copy():
    check = Check(True)
    rule = FunctionApplyRule("F", Expression(F, x), wrap_in_g, check, system=True)
    state = rule.__getstate__()
    assert list(state) == ["location", "pattern", "system", "name", "function", "check_options"]
    assert state == vars(rule) and state is not vars(rule)
    state["name"] = "changed"
    state["extra"] = 1
    assert rule.name == "F" and not hasattr(rule, "extra")


def test_setstate_merges_into_the_attributes(evaluation):
    rule = g_rule(*THREE)
    restored = object.__new__(FunctionApplyRule)
    restored.kept = "kept"
    assert restored.__setstate__(rule.__getstate__()) is None
    assert vars(restored) == {**vars(rule), "kept": "kept"}
    assert restored.apply(Expression(F, a), evaluation, return_list=True) == g(a, b, c)
    restored.__setstate__(dict={"name": "G"})
    assert restored.name == "G" and restored.function is wrap_in_g


@pytest.mark.parametrize(
    "make",
    [
        lambda: g_rule(*THREE),
        lambda: with_pattern(Rule(Expression(F, x), Expression(G, x)), *THREE),
        lambda: Rule(Expression(F, a), Expression(G, b)),
        lambda: FunctionApplyRule("F", Expression(F, a), constant_h, None, system=True),
    ],
)
def test_pickle_round_trip(evaluation, make):
    rule = make()
    restored = pickle.loads(pickle.dumps(rule))
    assert type(restored) is type(rule)
    assert list(vars(restored)) == list(vars(rule))
    assert restored.system == rule.system
    for mode in ({}, {"return_list": True}):
        expression = Expression(F, a)
        assert restored.apply(expression, evaluation, **mode) == rule.apply(
            expression, evaluation, **mode
        )


class Builtin:
    def eval(self, x, evaluation, options):
        return x


def method_with_keywords(x, evaluation, *items, options=None, **rest):
    return x


@pytest.mark.parametrize(
    "function, names",
    [
        (lambda x, evaluation, options: x, ["x", "evaluation", "options"]),
        (method_with_keywords, ["x", "evaluation", "items", "options", "rest"]),
        (Builtin().eval, ["x", "evaluation", "options"]),
        (Builtin.eval, ["self", "x", "evaluation", "options"]),
        (Rule.apply_rule, ["self", "expression", "vars", "options", "evaluation"]),
        (Rule(Expression(F, a), b).apply, ["expression", "evaluation", "fully", "return_list",
                                           "max_list"]),
        (FunctionApplyRule.__setstate__, ["self", "dict"]),
    ],
)  # fmt: skip
def test_function_arguments_in_declaration_order(function, names):
    assert list(_python_function_arguments(function)) == names
    assert list(function_arguments(f=function)) == names
    assert list(_python_function_arguments(f=function)) == names


def test_function_arguments_of_a_non_callable():
    with pytest.raises(TypeError):
        function_arguments(3)
    with pytest.raises(TypeError):
        function_arguments()


# -- further bad input ----------------------------------------------------------------------


class Truthless:
    def __bool__(self):
        raise ZeroDivisionError("no truth")


@pytest.mark.parametrize(
    "kwargs, error, text",
    [
        ({"name": 1, "attributes": "x"}, TypeError, "Argument 'attributes'"),
        ({"name": 1, "system": Truthless()}, ZeroDivisionError, "no truth"),
        ({"name": 1}, TypeError, "Argument 'name'"),
    ],
)
def test_function_rule_checks_system_then_attributes_then_name(kwargs, error, text):
    arguments = {"pattern": Expression(F, a), "function": wrap_in_g, "check_options": None}
    with pytest.raises(error, match=text):
        FunctionApplyRule(**arguments, **kwargs)


@pytest.mark.parametrize(
    "report",
    [
        lambda y: y(),
        lambda y: y({}),
        lambda y: y({}, None, None),
        lambda y: y({}, rest=None, more=1),
    ],
)
def test_a_callback_called_wrongly_raises(evaluation, report):
    class Calling:
        def match(self, expression, pattern_context):
            report(pattern_context["yield_func"])

    rule = with_pattern(Rule(Expression(F, x), b))
    rule.pattern = Calling()
    with pytest.raises(TypeError):
        rule.apply(Expression(F, a), evaluation)


def test_the_callback_takes_its_arguments_by_keyword(evaluation):
    class Calling:
        def match(self, expression, pattern_context):
            pattern_context["yield_func"](rest=None, vars={"Global`x": a})

    rule = with_pattern(Rule(Expression(F, x), Expression(G, x)))
    rule.pattern = Calling()
    assert rule.apply(Expression(F, b), evaluation) == Expression(G, a)


def test_unbounded_recursion_is_a_recursion_error(evaluation):
    def again(x, evaluation):
        return rule.apply(Expression(F, x), evaluation)

    rule = FunctionApplyRule("F", Expression(F, x), again, None)
    rule.pattern = UnwrapF()
    with pytest.raises(RecursionError):
        rule.apply(Expression(F, a), evaluation)


class OwnExpression(Expression):
    """A subclass: the module must ask its methods rather than read the host's slots."""

    __slots__ = ()


def test_subclassed_elements_are_asked_through_their_methods(evaluation):
    test = OwnExpression(Positive, x)
    replace = OwnExpression(Condition, OwnExpression(G, x), test)
    rule = with_pattern(
        Rule(Expression(F, x), replace),
        binding(Integer(-1), ([a], [])),
        binding(Integer(2), ([a], [])),
    )
    result = rule.apply(OwnExpression(F, a, b), evaluation)
    assert result == Expression(F, a, Expression(G, Integer(2)))
    assert rule.pattern_precedence[1][0] == 0b11111100000 & PATTERN_SORT_KEY_CONDITIONAL


def test_the_python_routes_give_the_same_results():
    done = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", __file__,
         "-k", "not python_routes and not failing_host_import"],
        capture_output=True,
        text=True,
        env={**os.environ, "NORVEX_NO_FAST_PATHS": "1"},
    )  # fmt: skip
    assert done.returncode == 0, done.stdout[-3000:]


def test_rest_changed_by_the_replacement_step(evaluation):
    before, after = [a], [c]

    def grow(evaluation):
        before.extend([b] * 1000)
        after.clear()
        return x

    rule = with_pattern(FunctionApplyRule("F", Expression(F, x), grow, None), ({}, (before, after)))
    assert rule.apply(Expression(F, a, b, c), evaluation) == Expression(F, a, x, c)
