"""The evaluator: evaluation order, attributes, rule order, messages, limits and failures."""

import sys

import pytest

from norvex.core.atoms import Integer, String
from norvex.core.attributes import (
    A_FLAT,
    A_HOLD_ALL,
    A_HOLD_ALL_COMPLETE,
    A_HOLD_FIRST,
    A_HOLD_REST,
    A_LISTABLE,
    A_NO_ATTRIBUTES,
    A_ORDERLESS,
    A_SEQUENCE_HOLD,
)
from norvex.core.builtin import Builtin, load_builtins
from norvex.core.evaluation import Evaluation
from norvex.core.evaluation.definitions import Definitions, insert_rule
from norvex.core.evaluation.scoping import dynamic_scoping
from norvex.core.expression import Expression
from norvex.core.parser import parse
from norvex.core.rules import Rule
from norvex.core.symbols import Symbol
from norvex.eval.patterns import get_default_value
from norvex.session import Session

calls: list[str] = []


class Trace(Builtin):
    """Records the order in which its expressions are evaluated."""

    attributes = A_NO_ATTRIBUTES

    def eval(self, x, evaluation):
        "Trace[x_]"
        calls.append(str(x))
        return x


class Interrupted(Builtin):
    def eval(self, evaluation):
        "Interrupted[]"
        raise KeyboardInterrupt


class NotAnElement(Builtin):
    def eval(self, evaluation):
        "NotAnElement[]"
        return 5


class Current(Builtin):
    """Gives the expression the evaluation is at while its method runs."""

    def eval(self, x, evaluation):
        "Current[x_]"
        return Expression("System`Hold", evaluation.current_expression)


def session_with(attributes: dict[str, int] | None = None) -> Session:
    session = Session()
    load_builtins(session.definitions, [Trace, Interrupted, NotAnElement, Current])
    for name, flags in (attributes or {}).items():
        session.definitions.set_attributes("Global`" + name, flags)
    return session


def full_form(session: Session, text: str) -> str:
    return session.run(text, "FullForm")


@pytest.mark.parametrize(
    ("flags", "text", "output"),
    [
        (A_NO_ATTRIBUTES, "h[1 + 1, 1 + 1]", "h[2, 2]"),
        (A_HOLD_FIRST, "h[1 + 1, 1 + 1]", "h[Plus[1, 1], 2]"),
        (A_HOLD_REST, "h[1 + 1, 1 + 1, 1 + 1]", "h[2, Plus[1, 1], Plus[1, 1]]"),
        (A_HOLD_ALL, "h[1 + 1, 1 + 1]", "h[Plus[1, 1], Plus[1, 1]]"),
        (A_HOLD_ALL, "h[Sequence[1, 2]]", "h[1, 2]"),
        (A_HOLD_ALL, "h[Unevaluated[1 + 1]]", "h[Unevaluated[Plus[1, 1]]]"),
        (A_HOLD_ALL_COMPLETE, "h[Sequence[1, 2], 1 + 1]", "h[Sequence[1, 2], Plus[1, 1]]"),
        (A_HOLD_ALL, "h[Evaluate[1 + 1], 1 + 1]", "h[2, Plus[1, 1]]"),
        (A_HOLD_ALL_COMPLETE, "h[Evaluate[1 + 1]]", "h[Evaluate[Plus[1, 1]]]"),
        (A_NO_ATTRIBUTES, "h[Sequence[1, 2], Sequence[], 3]", "h[1, 2, 3]"),
        (A_SEQUENCE_HOLD, "h[Sequence[1, 2], 1 + 1]", "h[Sequence[1, 2], 2]"),
        (A_NO_ATTRIBUTES, "h[Unevaluated[1 + 1]]", "h[Unevaluated[Plus[1, 1]]]"),
        (A_FLAT, "h[a, h[b, h[c]], d]", "h[a, b, c, d]"),
        (A_ORDERLESS, "h[c, 2, b, 1, a]", "h[1, 2, a, b, c]"),
        (A_FLAT | A_ORDERLESS, "h[c, h[b, a]]", "h[a, b, c]"),
        (A_LISTABLE, "h[{1, 2}, x]", "List[h[1, x], h[2, x]]"),
        (A_LISTABLE, "h[{1, 2}, {a, b}]", "List[h[1, a], h[2, b]]"),
        (A_LISTABLE, "h[{{1}, 2}]", "List[List[h[1]], h[2]]"),
        (A_LISTABLE, "h[x]", "h[x]"),
    ],
)
def test_attributes_decide_how_elements_are_evaluated(flags, text, output):
    session = session_with({"h": flags})
    assert full_form(session, text) == output
    assert session.messages == []


@pytest.mark.parametrize(
    ("flags", "definition", "text", "output"),
    [
        (A_FLAT, "h[a, b] := x", "h[a, b, c]", "h[x, c]"),
        (A_FLAT, "h[a, b] := x", "h[c, a, b]", "h[c, x]"),
        (A_FLAT | A_ORDERLESS, "h[a, c] := x", "h[a, b, c]", "h[b, x]"),
        (A_NO_ATTRIBUTES, "h[a, b] := x", "h[a, b, c]", "h[a, b, c]"),
        (A_ORDERLESS, "h[a, b] := x", "h[c, b, a]", "h[a, b, c]"),
    ],
)
def test_a_rule_for_part_of_a_flat_expression_applies_to_that_part(flags, definition, text, output):
    session = session_with({"h": flags})
    session.run(definition)
    assert full_form(session, text) == output


def test_listable_with_lists_of_unequal_length_is_reported():
    session = session_with({"h": A_LISTABLE})
    assert session.run("h[{1, 2}, {1, 2, 3}]") == "h[{1, 2}, {1, 2, 3}]"
    assert session.messages == [
        "Thread::tdlen: Objects of unequal length in h[{1, 2}, {1, 2, 3}] cannot be combined."
    ]


def test_the_head_is_evaluated_before_the_elements_in_their_order():
    session = session_with()
    calls.clear()
    session.run("Trace[f][Trace[1], Trace[2]]")
    assert calls == ["f", "1", "2"]


def test_a_held_element_is_evaluated_by_the_rule_that_uses_it():
    session = session_with({"h": A_HOLD_ALL})
    session.run("h[x_] := {x, x}")
    calls.clear()
    assert session.run("h[Trace[1]]") == "{1, 1}"
    assert calls == ["1", "1"]


def test_unevaluated_hands_the_element_to_the_rule_unevaluated():
    session = session_with()
    session.run("k[x_] := Hold[x]")
    assert session.run("k[Unevaluated[1 + 1]]") == "Hold[1 + 1]"


def test_up_values_are_tried_before_down_values():
    session = session_with()
    definitions = session.definitions
    # made with the session's pattern classes, as the session's own assignments make them
    evaluation = session.evaluation
    down = Rule(parse("g[x_]", definitions), String("down"), evaluation=evaluation)
    up = Rule(parse("g[u]", definitions), String("up"), evaluation=evaluation)
    definitions.add_rule("Global`g", down)
    definitions.add_rule("Global`u", up, "upvalues")
    assert session.run("{g[u], g[v]}") == "{up, down}"


def test_rules_are_tried_most_specific_first_and_ties_in_definition_order():
    session = session_with()
    session.run("f[x_] := general; f[x_Integer] := integer; f[1] := one")
    session.run("f[y_Integer] := second; f[x_, y_] := pair")
    assert session.run("{f[1], f[2], f[a], f[a, b]}") == "{one, integer, general, pair}"


def test_a_user_rule_goes_before_the_system_rule_of_the_same_pattern():
    definitions = Definitions()
    pattern = parse("k[x_]", definitions)
    system = Rule(pattern, String("system"), system=True)
    user = Rule(pattern, String("user"))
    rules: list = []
    insert_rule(rules, system)
    insert_rule(rules, user)
    assert rules == [user, system]
    replacement = Rule(pattern, String("again"))
    insert_rule(rules, replacement)
    assert rules == [replacement, system]


def test_own_values_chain_through_symbols():
    session = session_with()
    session.run("a := b; b := c; c = 3")
    assert session.run("a") == "3"


def test_an_evaluation_without_definitions_evaluates_nothing():
    evaluation = Evaluation()
    expr = parse("f[1 + 1]")
    assert evaluation.evaluate(expr).sameQ(expr)


# -- messages ------------------------------------------------------------------------------


@pytest.mark.parametrize(
    ("symbol", "tag", "args", "report"),
    [
        ("Pattern", "nodef", (Symbol("Global`h"), 2, 2), (
            "Pattern::nodef: Not enough data to determine the default for h at position 2 of 2."
        )),
        (Symbol("Global`f"), "argx", (Symbol("Global`f"), Integer(2)), (
            "f::argx: f called with 2 arguments; 1 argument is expected."
        )),
        ("Infinity", "indet", (parse("Plus[DirectedInfinity[-1], DirectedInfinity[1]]"),), (
            "Infinity::indet: Indeterminate expression -Infinity + Infinity encountered."
        )),
        ("Foo", "nothere", (Integer(1), String("a")), (
            "Foo::nothere: -- Message text not found -- (1) (a)"
        )),
        ("General", "optx", ("Size", parse("f[1, Size -> 2]")), (
            "General::optx: Unknown option Size in f[1, Size -> 2]."
        )),
    ],
)  # fmt: skip
def test_message_fills_the_text_of_the_symbol_or_of_general(symbol, tag, args, report):
    session = session_with()
    heard = []
    session.evaluation.on_message = heard.append
    session.evaluation.message(symbol, tag, *args)
    assert session.evaluation.messages[-1] == report
    assert heard == [report]


def test_a_report_given_as_tag_and_text_is_filed_under_the_current_head():
    evaluation = Evaluation(Definitions())
    evaluation.current_expression = parse("Arg[2, Method -> x]")
    evaluation.message("meth", "Arg Method x not known")
    assert evaluation.messages == ["Arg::meth: Arg Method x not known"]


# -- limits, failures, interruption ----------------------------------------------------------


def test_a_recursion_of_a_thousand_levels_needs_no_larger_limit_and_leaves_pythons_as_it_was():
    before = sys.getrecursionlimit()
    session = session_with()
    assert session.run("steps[0] = 0; steps[n_] := 1 + steps[n - 1]; steps[1000]") == "1000"
    assert session.messages == []
    assert sys.getrecursionlimit() == before


def test_deep_recursion_ends_with_its_message_and_the_session_goes_on():
    session = session_with()
    session.run("deep[0] = 0; deep[n_] := 1 + deep[n - 1]")
    assert session.run("deep[100]") == "100"
    assert session.run("deep[100000]") == "$Aborted"
    assert session.messages == ["$RecursionLimit::reclim: Recursion depth of 1024 exceeded."]
    assert session.run("deep[3]") == "3"
    assert session.messages == []


class _FailingExpression(Expression):
    __slots__ = ()

    def evaluate(self, evaluation):
        raise ValueError("cannot be evaluated")


def test_a_failure_outside_any_rule_leaves_the_input_as_it_was():
    session = session_with()
    expr = Expression("Global`f", _FailingExpression("Global`g"))
    assert session.evaluation.evaluate(expr) is expr
    assert session.evaluation.messages[-1] == (
        "General::interr: Evaluation of f[g[]] failed: ValueError: cannot be evaluated."
    )
    assert session.run("1 + 1") == "2"


def test_a_builtin_that_gives_no_element_is_reported():
    session = session_with()
    assert session.run("NotAnElement[]") == "NotAnElement[]"
    assert session.messages == [
        "NotAnElement::interr: Evaluation of NotAnElement[] failed: TypeError: the result 5 "
        "is not an expression."
    ]


def test_ctrl_c_aborts_the_evaluation():
    session = session_with()
    assert session.run("{1, Interrupted[]}") == "$Aborted"
    assert session.run("1 + 1") == "2"


def test_the_current_expression_is_the_one_being_rewritten():
    session = session_with()
    assert session.run("Current[a + b]") == "Hold[Current[a + b]]"
    assert session.evaluation.current_expression is None


# -- scoping and defaults ------------------------------------------------------------------


def test_dynamic_scoping_gives_values_back_also_when_the_evaluation_fails():
    session = session_with()
    session.run("x = 1")
    evaluation = session.evaluation
    seen = dynamic_scoping(
        lambda ev: Symbol("Global`x").evaluate(ev), {"Global`x": Integer(5)}, evaluation
    )
    assert seen == Integer(5)
    unset = dynamic_scoping(
        lambda ev: Symbol("Global`x").evaluate(ev), {"Global`x": None}, evaluation
    )
    assert unset is Symbol("Global`x")

    def failing(ev):
        raise RuntimeError("inside")

    with pytest.raises(RuntimeError):
        dynamic_scoping(failing, {"Global`x": Integer(7), "Global`y": Integer(8)}, evaluation)
    assert session.run("{x, y}") == "{1, y}"


@pytest.mark.parametrize(
    ("definition", "args", "expected"),
    [
        ("Default[h] = 0", (), "0"),
        ("Default[h] = 0", (1, 2), "0"),
        ("Default[h, k_] := k", (2, 3), "2"),
        ("Default[h, k_, n_] := {k, n}", (2, 3), "{2, 3}"),
        ("Default[h, 1] = first", (2,), None),
    ],
)
def test_get_default_value_tries_the_most_specific_form_first(definition, args, expected):
    session = session_with()
    session.run(definition)
    value = get_default_value("Global`h", session.evaluation, *args)
    if expected is None:
        assert value is None
    else:
        assert session.format(value) == expected
