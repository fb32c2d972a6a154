"""Simplify, alone and under assumptions ($Assumptions, the Assumptions option, Assuming)."""

import pytest

from norvex.session import Session

# (inputs run first in the same session, input, output)
CASES = [
    ((), "Simplify[(x^2 - 1)/(x - 1)]", "1 + x"),
    ((), "Simplify[Sin[x]^2 + Cos[x]^2]", "1"),
    ((), "Simplify[{2 x - x, (a + b)^2 - a^2 - 2 a b}]", "{x, b ^ 2}"),
    ((), "Simplify[f[x] + f[x]]", "2 f[x]"),
    ((), "Simplify[x > 0]", "x > 0"),
    # a condition among the assumptions is True, its negation False
    ((), "Simplify[x > 0, x > 0]", "True"),
    ((), "Simplify[x > 0, Not[x > 0]]", "False"),
    ((), "Simplify[x > 0, Assumptions -> x > 1]", "True"),
    ((), "Simplify[x < 0, Assumptions -> x > 1]", "False"),
    ((), "Simplify[x^2 > 0, x > 0]", "True"),
    ((), "Simplify[x y > 0, x > 0 && y > 0]", "True"),
    ((), "Simplify[x > 0 && y > 0, x > 0]", "y > 0"),
    ((), "Simplify[Element[x, Reals], Element[x, Integers]]", "True"),
    # assumptions change the simplest form
    ((), "Simplify[Sqrt[y^2]]", "Sqrt[y ^ 2]"),
    ((), "Simplify[Sqrt[y^2], y > 0]", "y"),
    ((), "Simplify[Sqrt[y^2], Assumptions -> y < 0]", "-y"),
    (("$Assumptions = y > 0;",), "Simplify[Sqrt[y^2]]", "y"),
    (("$Assumptions = {y > 0};",), "Simplify[Sqrt[y^2], Assumptions -> True]", "Sqrt[y ^ 2]"),
    # conditional expressions
    (
        (),
        "ConditionalExpression[y x ^ 2, y > 0]//Simplify",
        "ConditionalExpression[x ^ 2 y, y > 0]",
    ),
    (("$Assumptions = x > 0;",), "ConditionalExpression[x ^ 2, x > 0]//Simplify", "x ^ 2"),
    (
        ("$Assumptions = { x > 0 };",),
        "Assuming[y > 0, ConditionalExpression[y x^2, y > 0]//Simplify]",
        "x ^ 2 y",
    ),
    (
        ("$Assumptions = { x > 0 };",),
        "Assuming[Not[y > 0], ConditionalExpression[y x^2, y > 0]//Simplify]",
        "Undefined",
    ),
    (
        ("$Assumptions = { x > 0 };", "Assuming[y > 0, 1];"),
        "ConditionalExpression[y x ^ 2, y > 0]//Simplify",
        "ConditionalExpression[x ^ 2 y, y > 0]",
    ),
]


@pytest.mark.parametrize("setup, text, expected", CASES, ids=[case[1] for case in CASES])
def test_simplify(setup, text, expected):
    session = Session()
    for line in setup:
        session.run(line)
    assert session.run(text) == expected
    assert session.messages == []


def test_false_among_the_assumptions_is_reported():
    session = Session()
    session.run("$Assumptions = False;")
    assert session.run("Simplify[x > 0]") == "x > 0"
    assert session.messages == ["$Assumptions::faas: Assumptions should not be False."]
