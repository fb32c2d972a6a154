"""The host functions the arithmetic module calls: eval_Sign, eval_N, get_assumptions_list."""

import pytest

from norvex.core.atoms import Complex, Integer, Rational, Real
from norvex.core.symbols import Symbol
from norvex.eval.inference import get_assumptions_list
from norvex.eval.nevaluator import eval_N
from norvex.eval.numeric import eval_Sign
from norvex.session import Session


@pytest.fixture
def session():
    return Session()


@pytest.mark.parametrize(
    "element, expected",
    [
        (Integer(5), "1"),
        (Integer(-5), "-1"),
        (Integer(0), "0"),
        (Rational(-1, 3), "-1"),
        (Real(2.5), "1"),
        (Complex(Real(3.0), Real(4.0)), "0.6 + 0.8 I"),
        (Complex(Integer(1), Integer(1)), "(1 / 2 + I / 2) Sqrt[2]"),
        (Complex(Integer(0), Integer(-2)), "-I"),
    ],
    ids=str,
)
def test_eval_sign_of_numbers(session, element, expected):
    assert session.format(eval_Sign(element).evaluate(session.evaluation)) == expected


@pytest.mark.parametrize("text, expected", [("Pi", "1"), ("-Sqrt[2]", "-1"), ("I Pi", "I")])
def test_eval_sign_of_numeric_expressions(session, text, expected):
    sign = eval_Sign(session.evaluate(text))
    assert session.format(sign.evaluate(session.evaluation)) == expected


@pytest.mark.parametrize("text", ["x", "x + 1", "f[2]"])
def test_eval_sign_cannot_tell_for_symbolic_expressions(session, text):
    assert eval_Sign(session.evaluate(text)) is None


@pytest.mark.parametrize(
    "text, expected",
    [
        ("1/4", "0.25"),
        ("1 + I", "1. + 1. I"),
        ("Sqrt[2] + Pi", "4.55581"),
        ("(1 + I) / Sqrt[2]", "0.707107 + 0.707107 I"),
        ("x + 1/2", "0.5 + x"),
        ("2.5", "2.5"),
    ],
)
def test_eval_n(session, text, expected):
    value = eval_N(session.evaluate(text), session.evaluation)
    assert session.format(value) == expected


@pytest.mark.parametrize(
    "setting, expected",
    [
        ("True", ()),
        ("x > 0", ("x > 0",)),
        ("{x > 0, y < 1}", ("x > 0", "y < 1")),
        ("x > 0 && Element[y, Reals]", ("x > 0", "Element[y, Reals]")),
    ],
)
def test_get_assumptions_list_reads_the_current_assumptions(session, setting, expected):
    session.run(f"$Assumptions = {setting};")
    conditions = get_assumptions_list(session.evaluation)
    assert isinstance(conditions, tuple)
    assert tuple(session.format(c) for c in conditions) == expected


def test_get_assumptions_list_by_default_is_empty(session):
    assert get_assumptions_list(session.evaluation) == ()
    assert Symbol("System`$Assumptions").evaluate(session.evaluation) is Symbol("System`True")
