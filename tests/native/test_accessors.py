"""The host accessors of the C++ helper layer: the direct routes through the host classes' slots
give what the host's own methods give, and step aside for subclasses and patched classes."""

import sys
import textwrap

import _norvex_probe as probe
import pytest

from norvex.core.atoms import Complex, Integer, Rational, Real, String
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolSequence
from tests.conftest import run_python

a, b, f, g, x = (Symbol("Global`" + name) for name in "abfgx")


class Tagged(Expression):
    """A subclass with its own answers: the accessors must ask it."""

    __slots__ = ()

    def get_head_name(self):
        return "Global`tagged"

    def has_form(self, heads, *counts):
        return heads == "Global`tagged"

    def get_sequence(self):
        return list(self.elements)

    def sameQ(self, other):
        return isinstance(other, Tagged)


INPUTS = [
    x,
    SymbolSequence,
    Integer(3),
    Integer(-(10**30)),
    Rational(1, 2),
    Real(1.5),
    Complex(Integer(1), Integer(2)),
    String("text"),
    Expression(f, x, Integer(1)),
    Expression(f),
    Expression(SymbolSequence, a, b),
    Expression(SymbolSequence),
    Expression(Expression(f, a), b),
    Expression(String("head"), a),
    ListExpression(a, b),
    Tagged(f, a),
]
IDS = [repr(i) for i in INPUTS]

FORMS = [("Global`f", None), ("Global`f", 2), ("Global`f", 0), ("System`List", 2),
         ("System`Sequence", None), ("Global`tagged", None)]  # fmt: skip


def both_routes(function, *args):
    probe.set_fast_paths(True)
    try:
        fast = function(*args)
        probe.set_fast_paths(False)
        slow = function(*args)
    finally:
        probe.set_fast_paths(True)
    return fast, slow


def python_calls(function, *args) -> int:
    """How many Python functions run while `function(*args)` runs."""
    calls = 0

    def count(frame, event, arg):
        nonlocal calls
        if event == "call":
            calls += 1

    sys.setprofile(count)
    try:
        function(*args)
    finally:
        sys.setprofile(None)
    return calls


@pytest.mark.parametrize("item", INPUTS, ids=IDS)
def test_heads_and_names(item):
    for accessor, method in [
        (probe.get_head, lambda e: e.get_head()),
        (probe.get_head_name, lambda e: e.get_head_name()),
        (probe.head, lambda e: e.head),
    ]:
        fast, slow = both_routes(accessor, item)
        assert fast is slow
        assert fast is method(item)


@pytest.mark.parametrize("item", INPUTS, ids=IDS)
def test_elements_and_sequences(item):
    fast, slow = both_routes(probe.elements, item)
    assert fast is slow is item.elements
    fast, slow = both_routes(probe.get_elements, item)
    assert fast is slow is item.get_elements()
    fast, slow = both_routes(probe.get_sequence, item)
    assert type(fast) is tuple and type(slow) is tuple
    assert fast == slow == tuple(item.get_sequence())


@pytest.mark.parametrize("item", INPUTS, ids=IDS)
@pytest.mark.parametrize(("name", "count"), FORMS)
def test_has_form(item, name, count):
    fast, slow = both_routes(probe.has_form, item, name, count)
    assert fast is slow is item.has_form(name, count)


nested = Expression(f, Expression(g, a, Integer(2)), String("s"))
SAME_PAIRS = [
    (x, x), (x, a), (Integer(1), Integer(1)), (Integer(1), Real(1.0)), (Integer(1), x),
    (Real(1.5), Real(1.5)), (Rational(1, 2), Rational(2, 4)), (String("s"), String("s")),
    (String("s"), String("t")), (String("s"), x), (Complex(Integer(1), Integer(2)),) * 2,
    (nested, Expression(f, Expression(g, a, Integer(2)), String("s"))),
    (nested, Expression(f, Expression(g, a, Integer(3)), String("s"))),
    (nested, Expression(f, Expression(g, a), String("s"))),
    (Expression(f, a), Expression(g, a)), (Expression(f, a), x), (x, Expression(f, a)),
    (Expression(f, a), Expression(f, a, b)), (Expression(Expression(f, a), b),) * 2,
    (ListExpression(a, b), Expression(Symbol("System`List"), a, b)),
    (Expression(Symbol("System`List"), a, b), ListExpression(a, b)),
    (Expression(f, Tagged(g)), Expression(f, Tagged(a))), (Tagged(f), Expression(f)),
    (Expression(f, Tagged(g)), Expression(f, Expression(g))),
]  # fmt: skip


@pytest.mark.parametrize(("left", "right"), SAME_PAIRS)
def test_sameQ(left, right):
    fast, slow = both_routes(probe.sameQ, left, right)
    assert fast is slow is left.sameQ(right)


@pytest.mark.parametrize(("left", "right"), SAME_PAIRS + [(x, Symbol("Global`x")), (x, None)])
def test_not_equal(left, right):
    fast, slow = both_routes(probe.not_equal, left, right)
    assert fast is slow is bool(left != right)


def test_sameQ_of_deep_expressions_needs_no_recursion():
    left, right = a, a
    for _ in range(200_000):
        left, right = Expression(f, left), Expression(f, right)
    assert probe.sameQ(left, right) is True
    assert probe.sameQ(left, Expression(f, right)) is False


@pytest.mark.parametrize(
    "item", [x, Integer(3), String("s"), Expression(f, x), Expression(SymbolSequence, a)]
)
def test_exact_host_classes_take_the_direct_route(item):
    # (Expression.elements is a slot either way: no Python code runs on either route.)
    elements = [] if isinstance(item, Expression) else [(probe.elements, (item,))]
    for accessor, args in elements + [
        (probe.get_head, (item,)),
        (probe.get_head_name, (item,)),
        (probe.get_sequence, (item,)),
        (probe.has_form, (item, "Global`f", 1)),
        (probe.sameQ, (item, item)),
    ]:
        accessor(*args)  # an atom's head is learnt from the host on first use
        assert python_calls(accessor, *args) == 0
        probe.set_fast_paths(False)
        try:
            assert python_calls(accessor, *args) > 0
        finally:
            probe.set_fast_paths(True)


def test_subclasses_are_asked():
    item = Tagged(f, a)
    assert probe.get_head_name(item) == "Global`tagged"
    assert probe.has_form(item, "Global`tagged", None) is True
    assert probe.has_form(item, "Global`f", 1) is False
    assert probe.get_sequence(item) == (a,)
    assert probe.sameQ(item, Tagged(g)) is True


def test_a_patched_class_is_asked_and_the_route_returns_when_restored(monkeypatch):
    item = Expression(f, x)
    monkeypatch.setattr(Expression, "get_head_name", lambda self: "Global`patched")
    monkeypatch.setattr(Expression, "has_form", lambda self, heads, *counts: True)
    assert probe.get_head_name(item) == "Global`patched"
    assert probe.has_form(item, "Global`nothing", 5) is True
    monkeypatch.undo()
    assert probe.get_head_name(item) == "Global`f"
    assert python_calls(probe.get_head_name, item) == 0


def test_a_changed_base_class_is_seen_and_the_route_returns_when_restored():
    code = textwrap.dedent("""
        import sys
        import _norvex_probe as probe
        from norvex.core.element import BaseElement
        from norvex.core.atoms import Integer
        item = Integer(1)
        original = BaseElement.get_sequence
        BaseElement.get_sequence = lambda self: ("replaced",)
        print(probe.get_sequence(item))
        BaseElement.get_sequence = original
        calls = []
        sys.setprofile(lambda frame, event, arg: calls.append(event == "call"))
        print(probe.get_sequence(item), any(calls))
        sys.setprofile(None)
    """)
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == ["('replaced',)", "(<Integer: 1>,) False"]


def test_environment_switch_turns_the_direct_routes_off():
    code = textwrap.dedent("""
        import sys
        import _norvex_probe as probe
        from norvex.core.expression import Expression
        from norvex.core.symbols import Symbol
        item = Expression(Symbol("Global`f"), Symbol("Global`x"))
        calls = []
        sys.setprofile(lambda frame, event, arg: calls.append(event == "call"))
        probe.get_head_name(item)
        sys.setprofile(None)
        print(probe.fast_paths(), any(calls))
    """)
    result = run_python(code, env={"NORVEX_NO_FAST_PATHS": "1"})
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "False True"
    result = run_python(code)
    assert result.stdout.strip() == "True False"


def test_errors_of_the_host_pass_out():
    class Broken(Expression):
        __slots__ = ()

        def get_head_name(self):
            raise RuntimeError("host failed")

    with pytest.raises(RuntimeError, match="host failed"):
        probe.get_head_name(Broken(f))
    with pytest.raises(AttributeError):
        probe.get_head(object())
