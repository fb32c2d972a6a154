"""Comparisons, identity tests, number tests and logic, as a user sees them."""

from norvex.session import Session
from tests.language.table import language_test

CASES = [
    # equality
    ("1 == 1.0", "True"),
    ("1/2 == 0.5", "True"),
    ("1 == 2", "False"),
    ("x == x", "True"),
    ("x == y", "x == y"),
    ("Pi == 3.141592653589793", "True"),
    ('"a" == "b"', "False"),
    ('"a" == "a"', "True"),
    ("2 + I == 2 + I", "True"),
    ("1 == 1 == 1", "True"),
    ("1 == 1 == 2", "False"),
    ("(x + 1)^2 == x^2 + 2 x + 1", "True"),
    ("1 != 2", "True"),
    ("1 != 1.", "False"),
    ("a != b", "a != b"),
    ("Unequal[1, 2, 1]", "False"),
    # order
    ("1 < 2 < 3", "True"),
    ("1 < 3 < 2", "False"),
    ("2 >= 2", "True"),
    ("2 > 2", "False"),
    ("1/3 <= 0.33", "False"),
    ("Pi > 3", "True"),
    ("Sqrt[2] < 1.5", "True"),
    ("x < 1", "x < 1"),
    ("Infinity > 10^100", "True"),
    ("1 == Infinity", "False"),
    ("Infinity == Infinity", "True"),
    ("{1, 2} == {1, 2.}", "True"),
    ("{1, 2} == {1, 3}", "False"),
    ("{1, 2} == {1}", "False"),
    ("{x, 2} == {y, 2}", "{x, 2} == {y, 2}"),
    ("-Infinity < -5", "True"),
    ("I < 2", "I < 2"),
    # identity
    ("x === x", "True"),
    ("x === y", "False"),
    ("1 === 1.", "False"),
    ("1 =!= 1.0", "True"),
    ("f[a] === f[a]", "True"),
    # tests of what an expression is
    ("NumberQ[1/2]", "True"),
    ("NumberQ[2.5 I]", "True"),
    ("NumberQ[Pi]", "False"),
    ("NumericQ[Pi]", "True"),
    ("NumericQ[Sqrt[2] + 1]", "True"),
    ("NumericQ[x + 1]", "False"),
    ("IntegerQ[3]", "True"),
    ("IntegerQ[3.]", "False"),
    ("PossibleZeroQ[0]", "True"),
    ("PossibleZeroQ[0.]", "True"),
    ("PossibleZeroQ[Sqrt[2]^2 - 2]", "True"),
    ("PossibleZeroQ[(x+1)^2 - x^2 - 2x - 1]", "True"),
    ("PossibleZeroQ[x]", "False"),
    ("PossibleZeroQ[1/10^20]", "False"),
    # logic
    ("True && False", "False"),
    ("a && True", "a"),
    ("a && b", "a && b"),
    ("x && y && x", "x && y"),
    ("x || y || x || True", "True"),
    ("a || False", "a"),
    ("True || x", "True"),
    ("False || False", "False"),
    ("And[]", "True"),
    ("Or[]", "False"),
    ("!True", "False"),
    ("!False", "True"),
    ("Not[Not[a]]", "a"),
    ("1 < 2 && 3 > 4", "False"),
    ("Boole[2 == 2]", "1"),
    ("{Xor[True, False], Xor[True, True, True], Xor[False, False]}", "{True, True, False}"),
    ("{Xor[a, True], Xor[a, False], Xor[a, b]}", "{!a, a, Xor[a, b]}"),
    ("{Nand[True, False], Nand[True, True], Nand[a, True]}", "{True, False, !a}"),
    ("{Nor[False, False], Nor[True, a]}", "{True, False}"),
    (
        "{Implies[False, q], Implies[True, q], Implies[p, True], Implies[p, False]}",
        "{True, q, True, !p}",
    ),
    ("{Equivalent[True, True], Equivalent[False, True]}", "{True, False}"),
    ("{TrueQ[1 < 2], TrueQ[x], TrueQ[1 > 2]}", "{True, False, False}"),
]


test_comparison_output = language_test(CASES)


def test_and_stops_at_the_first_false_without_evaluating_the_rest():
    session = Session()
    assert session.run("False && (x = 1)") == "False"
    assert session.run("x") == "x"
    assert session.run("True || (y = 1)") == "True"
    assert session.run("y") == "y"
