"""Simplify, alone and under assumptions ($Assumptions, the Assumptions option, Assuming)."""

from norvex.session import Session
from tests.language.table import language_test

# (input, output) as tests/language/table.py runs them
CASES = [
    ("Simplify[(x^2 - 1)/(x - 1)]", "1 + x"),
    ("Simplify[Sin[x]^2 + Cos[x]^2]", "1"),
    ("Simplify[{2 x - x, (a + b)^2 - a^2 - 2 a b}]", "{x, b ^ 2}"),
    ("Simplify[f[x] + f[x]]", "2 f[x]"),
    ("Simplify[x > 0]", "x > 0"),
    # a condition among the assumptions is True, its negation False
    ("Simplify[x > 0, x > 0]", "True"),
    ("Simplify[x > 0, Not[x > 0]]", "False"),
    ("Simplify[x > 0, Assumptions -> x > 1]", "True"),
    ("Simplify[x < 0, Assumptions -> x > 1]", "False"),
    ("Simplify[x^2 > 0, x > 0]", "True"),
    ("Simplify[x y > 0, x > 0 && y > 0]", "True"),
    ("Simplify[x > 0 && y > 0, x > 0]", "y > 0"),
    ("Simplify[Element[x, Reals], Element[x, Integers]]", "True"),
    # assumptions change the simplest form
    ("Simplify[Sqrt[y^2]]", "Sqrt[y ^ 2]"),
    ("Simplify[Sqrt[y^2], y > 0]", "y"),
    ("Simplify[Sqrt[y^2], Assumptions -> y < 0]", "-y"),
    ("$Assumptions = y > 0;\nSimplify[Sqrt[y^2]]", "y"),
    ("$Assumptions = {y > 0};\nSimplify[Sqrt[y^2], Assumptions -> True]", "Sqrt[y ^ 2]"),
    # conditional expressions
    ("ConditionalExpression[y x ^ 2, y > 0]//Simplify", "ConditionalExpression[x ^ 2 y, y > 0]"),
    ("$Assumptions = x > 0;\nConditionalExpression[x ^ 2, x > 0]//Simplify", "x ^ 2"),
    (
        "$Assumptions = { x > 0 };\nAssuming[y > 0, ConditionalExpression[y x^2, y > 0]//Simplify]",
        "x ^ 2 y",
    ),
    (
        (
            "$Assumptions = { x > 0 };\n"
            "Assuming[Not[y > 0], ConditionalExpression[y x^2, y > 0]//Simplify]"
        ),
        "Undefined",
    ),
    (
        (
            "$Assumptions = { x > 0 };\n"
            "Assuming[y > 0, 1];\n"
            "ConditionalExpression[y x ^ 2, y > 0]//Simplify"
        ),
        "ConditionalExpression[x ^ 2 y, y > 0]",
    ),
]


test_simplify = language_test(CASES)


def test_false_among_the_assumptions_is_reported():
    session = Session()
    session.run("$Assumptions = False;")
    assert session.run("Simplify[x > 0]") == "x > 0"
    assert session.messages == ["$Assumptions::faas: Assumptions should not be False."]
