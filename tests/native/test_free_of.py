"""item_is_free: whether no part of an expression (the whole, its head, its elements, at any depth)
matches a form; the order of the search and its early stop."""

import inspect

import pytest

from norvex.core.atoms import Atom, Integer, String
from norvex.core.expression import Expression
from norvex.core.pattern import BasePattern, StopGenerator
from norvex.core.symbols import Symbol
from norvex.eval import test as free_of
from norvex.eval.test import item_is_free

a, b, f, g, x, y = (Symbol("Global`" + name) for name in "abfgxy")


class RecordingForm:
    """A form that matches the parts for which `accepts` is true, and records what it was asked."""

    def __init__(self, accepts):
        self.accepts = accepts
        self.asked = []
        self.contexts = []

    def match(self, expression, **keywords):
        self.asked.append(expression)
        context = keywords["pattern_context"]
        self.contexts.append(context)
        if self.accepts(expression):
            context["yield_func"]({}, None)


def same_as(target):
    return lambda expression: expression.sameQ(target)


fx = Expression(f, x)
fab = Expression(Expression(f, a), b)
g_empty = Expression(g)
f_axb = Expression(f, a, x, b)

CASES = [
    # item, what the form accepts, result, parts asked in order
    (x, same_as(y), True, [x]),
    (x, same_as(x), False, [x]),
    (Integer(3), same_as(Integer(3)), False, [Integer(3)]),
    (String("s"), same_as(x), True, [String("s")]),
    (fx, same_as(fx), False, [fx]),
    (fx, same_as(x), False, [fx, f, x]),
    (fx, same_as(y), True, [fx, f, x]),
    (fx, same_as(f), False, [fx, f]),
    (fab, same_as(a), False, [fab, Expression(f, a), f, a]),
    (fab, same_as(b), False, [fab, Expression(f, a), f, a, b]),
    (fab, same_as(y), True, [fab, Expression(f, a), f, a, b]),
    (g_empty, same_as(x), True, [g_empty, g]),
    (f_axb, same_as(x), False, [f_axb, f, a, x]),
    (Expression(f, Expression(g, a), b), same_as(a), False,
     [Expression(f, Expression(g, a), b), f, Expression(g, a), g, a]),
]  # fmt: skip


@pytest.mark.parametrize(("item", "accepts", "free", "asked"), CASES)
def test_search_order_result_and_early_stop(item, accepts, free, asked):
    form = RecordingForm(accepts)
    assert item_is_free(item, form, None) is free
    assert len(form.asked) == len(asked)
    assert all(got.sameQ(want) for got, want in zip(form.asked, asked, strict=True))


def test_each_part_gets_its_own_context():
    evaluation = object()
    form = RecordingForm(lambda e: False)
    assert item_is_free(Expression(f, a, Expression(g, b)), form, evaluation) is True
    for context in form.contexts:
        assert list(context) == ["yield_func", "vars_dict", "evaluation", "fully"]
        assert context["vars_dict"] == {}
        assert context["evaluation"] is evaluation
        assert context["fully"] is False
        assert callable(context["yield_func"])
    assert len({id(c) for c in form.contexts}) == len(form.contexts)
    assert len({id(c["vars_dict"]) for c in form.contexts}) == len(form.contexts)


def test_bindings_left_in_one_context_do_not_reach_the_next():
    seen = []

    class Binding:
        def match(self, expression, pattern_context):
            seen.append(dict(pattern_context["vars_dict"]))
            pattern_context["vars_dict"]["Global`v"] = expression

    assert item_is_free(Expression(f, a, b), Binding(), None) is True
    assert seen == [{}, {}, {}, {}]


def test_the_callback_raises_the_private_stop_with_value_false():
    caught = []

    class Peek:
        def match(self, expression, pattern_context):
            try:
                pattern_context["yield_func"]({"Global`v": a}, None)
            except StopGenerator as stop:
                caught.append(stop)
                raise

    assert item_is_free(a, Peek(), None) is False
    (stop,) = caught
    assert type(stop) is free_of._StopGeneratorBaseElementIsFree
    assert stop.value is False


def test_private_stop_class():
    cls = free_of._StopGeneratorBaseElementIsFree
    assert cls.__bases__ == (StopGenerator,)
    assert cls.__doc__ is None
    assert cls.__module__ == "norvex.eval.test"
    assert free_of.Atom is Atom
    assert free_of.StopGenerator is StopGenerator


def test_matcher_errors_pass_out_unchanged():
    class Failing:
        def match(self, expression, pattern_context):
            if expression is b:
                raise ValueError("matcher broke")

    with pytest.raises(ValueError, match="matcher broke"):
        item_is_free(Expression(f, a, b), Failing(), None)


def test_another_stop_generator_passes_out():
    class Stopping:
        def match(self, expression, pattern_context):
            raise StopGenerator("elsewhere")

    with pytest.raises(StopGenerator) as raised:
        item_is_free(a, Stopping(), None)
    assert raised.value.value == "elsewhere"


def test_reading_head_and_elements_errors_pass_out():
    class Headless:
        pass

    with pytest.raises(AttributeError):
        item_is_free(Headless(), RecordingForm(lambda e: False), None)


def test_a_non_atom_fake_is_searched_through_its_attributes():
    class Fake:
        head = f
        elements = [a, x]

    form = RecordingForm(lambda expression: expression is x)
    assert item_is_free(Fake(), form, None) is False
    assert form.asked[1:] == [f, a, x]


def test_with_the_host_matcher():
    pattern = BasePattern.create(x)
    assert item_is_free(Expression(f, a, Expression(g, x)), pattern, None) is False
    assert item_is_free(Expression(f, a, Expression(g, y)), pattern, None) is True


def test_arguments():
    form = RecordingForm(same_as(a))
    assert item_is_free(item=a, form=form, evaluation=None) is False
    assert item_is_free(b, form=form, evaluation=None) is True
    assert str(inspect.signature(item_is_free)) == "(item, form, evaluation)"
    with pytest.raises(TypeError):
        item_is_free(a, form)
    with pytest.raises(TypeError):
        item_is_free(a, form, None, None)
    with pytest.raises(TypeError):
        item_is_free(a, form, None, extra=1)


class IdentityForm:
    """Matches exactly one object, cheaply, for the deep searches."""

    def __init__(self, target):
        self.target = target
        self.calls = 0

    def match(self, expression, pattern_context):
        self.calls += 1
        if expression is self.target:
            pattern_context["yield_func"]({}, None)


DEPTH = 1_000_000


def test_deep_chain_of_elements():
    leaf = Symbol("Global`leaf")
    item = leaf
    for _ in range(DEPTH):
        item = Expression(f, item)
    found = IdentityForm(leaf)
    assert item_is_free(item, found, None) is False
    assert found.calls == 2 * DEPTH + 1
    missing = IdentityForm(y)
    assert item_is_free(item, missing, None) is True
    assert missing.calls == 2 * DEPTH + 1


def test_deep_chain_of_heads():
    item = Symbol("Global`root")
    for _ in range(DEPTH):
        item = Expression(item, a)
    found = IdentityForm(a)
    assert item_is_free(item, found, None) is False
    # Every head down to the root symbol comes before the first element.
    assert found.calls == DEPTH + 2
