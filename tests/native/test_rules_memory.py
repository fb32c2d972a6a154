"""norvex.core.rules keeps nothing from an apply call: 100 000 calls on each path leave memory,
the number of live objects and the reference counts of what they were given as they were."""

import gc
import sys
import tracemalloc

import pytest

from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.rules import FunctionApplyRule, Rule
from norvex.core.symbols import Symbol

F, G, a, b, c, x = (Symbol("Global`" + name) for name in ("F", "G", "a", "b", "c", "x"))
Condition = Symbol("System`Condition")

CALLS = 100_000
TRACED_CALLS = 5_000


class Fixed:
    """Reports the same match on every call."""

    def __init__(self, vars, rest=None):
        self.vars = vars
        self.rest = rest

    def match(self, expression, pattern_context):
        pattern_context["yield_func"](dict(self.vars), self.rest)


class Nothing:
    def match(self, expression, pattern_context):
        pass


class Failing:
    def match(self, expression, pattern_context):
        raise LookupError("no matcher today")


def raising(x, evaluation):
    raise ValueError(x)


def wrap(x, evaluation, options=None):
    return Expression(G, x)


def reject(options, evaluation):
    return False


def rule_with(pattern, replace=None):
    rule = Rule(Expression(F, x), Expression(G, x) if replace is None else replace)
    rule.pattern = pattern
    return rule


def function_rule_with(pattern, function=wrap, check=None):
    rule = FunctionApplyRule("F", Expression(F, x), function, check)
    rule.pattern = pattern
    return rule


X_IS_A = {"Global`x": a}
FAILED_CONDITION = Expression(Condition, Expression(G, x), Symbol("System`False"))

PATHS = {
    "first match": (lambda: rule_with(Fixed(X_IS_A)), {}, None),
    "list mode": (lambda: rule_with(Fixed(X_IS_A), x), {"return_list": True}, None),
    "list mode, max_list": (
        lambda: rule_with(Fixed(X_IS_A), x),
        {"return_list": True, "max_list": 1},
        None,
    ),
    "no room": (lambda: rule_with(Fixed(X_IS_A)), {"return_list": True, "max_list": 0}, None),
    "no match": (lambda: rule_with(Nothing()), {}, None),
    "failed condition": (lambda: rule_with(Fixed(X_IS_A), FAILED_CONDITION), {}, None),
    "partial match": (lambda: rule_with(Fixed(X_IS_A, ([a], [c]))), {}, None),
    "empty match": (lambda: rule_with(Fixed(X_IS_A, ([a, b], [c]))), {}, None),
    "function with options": (
        lambda: function_rule_with(Fixed({"Global`x": a, "_option_Method": b})),
        {},
        None,
    ),
    "options refused": (
        lambda: function_rule_with(Fixed({"_option_Method": b}), check=reject),
        {},
        None,
    ),
    "function raising": (lambda: function_rule_with(Fixed(X_IS_A), raising), {}, ValueError),
    "matcher raising": (lambda: rule_with(Failing()), {}, LookupError),
    "vars not a dict": (lambda: rule_with(Fixed([("Global`x", a)]), x), {}, TypeError),
    "keyword collision": (
        lambda: function_rule_with(Fixed({"Global`evaluation": a})),
        {},
        TypeError,
    ),
}


@pytest.mark.parametrize("path", PATHS)
def test_apply_keeps_nothing(path):
    make, mode, error = PATHS[path]
    rule = make()
    expression = Expression(F, a, b, c)
    expression.location = "In[1]"
    evaluation = Evaluation()

    def run():
        try:
            rule.apply(expression, evaluation, **mode)
        except Exception as e:
            if error is None or not isinstance(e, error):
                raise

    for _ in range(1000):
        run()
    watched = (rule, rule.pattern, expression, evaluation, a, b)
    # garbage that other tests left may hold references too: gone before counting
    gc.collect()
    counts = [sys.getrefcount(item) for item in watched]
    objects = len(gc.get_objects())
    blocks = sys.getallocatedblocks()
    for _ in range(CALLS):
        run()
    gc.collect()
    assert sys.getallocatedblocks() - blocks < 1000, f"blocks kept after {CALLS} calls"
    assert len(gc.get_objects()) - objects < 100
    assert [sys.getrefcount(item) for item in watched] == counts
    # What the allocator count cannot see (large blocks) tracemalloc does, on a shorter run.
    tracemalloc.start()
    try:
        start = tracemalloc.get_traced_memory()[0]
        for _ in range(TRACED_CALLS):
            run()
        gc.collect()
        grown = tracemalloc.get_traced_memory()[0] - start
    finally:
        tracemalloc.stop()
    assert grown < 16 * 1024, f"{grown} bytes kept after {TRACED_CALLS} calls"
