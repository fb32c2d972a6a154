"""Arithmetic as a user sees it: exact and inexact numbers, collected terms, canonical order."""

from norvex.session import Session
from tests.language.table import language_test

OVFL = "Overflow::ovfl: Overflow occurred in computation."
BIG = "1" + "0" * 300

# (input, output[, messages]) as tests/language/table.py runs them
CASES = [
    # exact numbers stay exact
    ("1/2 + 1/3", "5 / 6"),
    ("2 / 4", "1 / 2"),
    ("6 / 3", "2"),
    ("3 - 5", "-2"),
    ("2^100", "1267650600228229401496703205376"),
    ("2^-3", "1 / 8"),
    ("(2/3)^2", "4 / 9"),
    ("10!", "3628800"),
    ("Factorial[1/2]", "Sqrt[Pi] / 2"),
    ("Sqrt[16]", "4"),
    ("Sqrt[8]", "2 Sqrt[2]"),
    ("Sqrt[-4]", "2 I"),
    ("2^(1/2) 2^(1/2)", "2"),
    ("Sqrt[2] Sqrt[3]", "Sqrt[6]"),
    ("Sqrt[2] Sqrt[6] x", "2 Sqrt[3] x"),
    ("2^(1/3) 4^(1/3)", "2"),
    ("8^(2/3)", "4"),
    # complex numbers
    ("I^2", "-1"),
    ("(3+I)*(3-I)", "10"),
    ("(1 + I)^2", "2 I"),
    ("I^-1", "-I"),
    ("(2 + I)/(1 - I)", "1 / 2 + 3 I / 2"),
    ("0 * I", "0"),
    ("Head[0 * I]", "Integer"),
    ("Head[0.0 * I]", "Complex"),
    ("E^(I Pi)", "-1"),
    # one inexact number makes the result inexact
    ("1 + 2.5", "3.5"),
    ("1.1 + 1", "2.1"),
    ("2 I + 3.0", "3. + 2. I"),
    ("Sqrt[2.0]", "1.41421"),
    ("E^2.5", "12.1825"),
    ("2.^Pi", "8.82498"),
    ("Sqrt[-4.]", "0. + 2. I"),
    ("(-8.)^(1/3)", "1. + 1.73205 I"),
    ("0. x", "0."),
    ("x + 0.", "x"),
    ("1.5 - 1.5", "0."),
    ("1.*^308 * 10.", "Overflow[]"),
    # an exact number beyond the machine reals, with a machine real
    ("10^400 * 1.", "Overflow[]"),
    ("10^400 + 1.", "Overflow[]"),
    ("10^400 * 2.5 I", "Overflow[]"),
    ("3. ^ -20", "2.86797 × 10 ^ -10"),
    ("10^400 + 1.5", "Overflow[]"),
    # exact results past the size bound are refused before they are worked out
    ("IntegerLength[2^100000 * 3^100000]", "77816"),
    ("IntegerLength[Times @@ Range[10^5]] == IntegerLength[100000!]", "True"),
    ("a = 10^(10^6); a a a", "Overflow[]", [OVFL]),
    ("a = (2/3)^(10^6); a a", "Overflow[]", [OVFL]),
    ("1/3^(10^6) + 1/2^(10^6)", "Overflow[]", [OVFL]),
    ("(1/2 + I/3)^(10^6)", "Overflow[]", [OVFL]),
    ("(1 + 2 I)^(-10^6)", "Overflow[]", [OVFL]),
    ("Re[(1 + 2 I)^(-2)]", "-3 / 25"),
    # like terms and factors
    ("a + a", "2 a"),
    ("x + 2 x + y - y", "3 x"),
    ("2 x - 2 x", "0"),
    ("1.5 x + x", "2.5 x"),
    ("x^2 x^3", "x ^ 5"),
    ("x y x", "x ^ 2 y"),
    ("x / x", "1"),
    ("2 x 3 y", "6 x y"),
    ("(x y)^2", "x ^ 2 y ^ 2"),
    ("(x^2)^3", "x ^ 6"),
    ("Sqrt[x]^2", "x"),
    ("-(a + b)", "-a - b"),
    ("a - b - c", "a - b - c"),
    # canonical order
    ("b + a + 2", "2 + a + b"),
    ("n^2 + n + 1", "1 + n + n ^ 2"),
    ("y x^2", "x ^ 2 y"),
    ("c b a", "a b c"),
    ("x + Pi + 1", "1 + Pi + x"),
    # the operations written through Plus, Times and Power
    ("Subtract[a, b]", "a - b"),
    ("Minus[a]", "-a"),
    ("Divide[a, b]", "a / b"),
    ("Sqrt[x]", "Sqrt[x]"),
    ("FullForm[a - b]", "Plus[a, Times[-1, b]]"),
    ("FullForm[a / b]", "Times[a, Power[b, -1]]"),
    ("FullForm[Sqrt[x]]", "Power[x, Rational[1, 2]]"),
    # numeric values
    ("N[Pi]", "3.14159"),
    ("N[1/3]", "0.333333"),
    ("N[Sqrt[2]]", "1.41421"),
    ("N[E^2]", "7.38906"),
    ("N[f[1/2]]", "f[0.5]"),
    ("N[2 + 3 I]", "2. + 3. I"),
    ("N[{1/4, Pi}]", "{0.25, 3.14159}"),
    ("N[Hold[1/2]]", "Hold[1 / 2]"),
    # functions of numbers
    ("Factorial[3.5]", "11.6317"),
    ("Log[-1.]", "0. + 3.14159 I"),
    ("Conjugate[1.5 + 0. I]", "1.5 + 0. I"),
    ("Prime[10]", "29"),
    ("Prime[{1, 2, 3}]", "{2, 3, 5}"),
    ("HarmonicNumber[10]", "7381 / 2520"),
    ("HarmonicNumber[3, 2]", "49 / 36"),
    ("HarmonicNumber[0]", "0"),
    ("HarmonicNumber[10^30]", "HarmonicNumber[1000000000000000000000000000000]"),
    ("HarmonicNumber[2.5]", "1.68037"),
    ("HarmonicNumber[3., 2]", "1.36111"),
    ("N[HarmonicNumber[10^30]]", "69.6548"),
    ("HarmonicNumber[n, 2]", "HarmonicNumber[n, 2]"),
    ("Abs[-3]", "3"),
    ("Abs[-2.5]", "2.5"),
    ("Abs[3 + 4 I]", "5"),
    ("Abs[x]", "Abs[x]"),
    ("Sign[-3]", "-1"),
    ("Sign[2/3]", "1"),
    ("Sign[0]", "0"),
    ("Sign[x]", "Sign[x]"),
    ("Sign[1 + I]", "(1 / 2 + I / 2) Sqrt[2]"),
    ("Sin[Pi / 2]", "1"),
    ("Sin[1.0]", "0.841471"),
    ("Log[E^2]", "2"),
    ("Exp[0]", "1"),
    # constants and infinities
    ("Pi", "Pi"),
    ("Infinity", "Infinity"),
    ("-Infinity", "-Infinity"),
    ("ComplexInfinity", "ComplexInfinity"),
    ("Infinity + 3", "Infinity"),
    ("FullForm[Infinity]", "DirectedInfinity[1]"),
    ("Indeterminate", "Indeterminate"),
    ("{RealValuedNumberQ[Underflow[]], RealValuedNumberQ[Overflow[]]}", "{True, True}"),
    ("x = 3. ^ -20; InputForm[x]", "2.8679719907924413*^-10"),
    ("x = 3. ^ -20; Head[x]", "Real"),
    # undefined powers and results too large are reported
    ("1 / 0", "ComplexInfinity", ["Power::infy: Infinite expression 1 / 0 encountered."]),
    ("0 ^ 0", "Indeterminate", ["Power::indet: Indeterminate expression 0 ^ 0 encountered."]),
    ("10.^400", "Overflow[]", [OVFL]),
    ("Exp[1000.]", "Overflow[]", [OVFL]),
    ("(10. + I)^400", "Overflow[]", [OVFL]),
    ("2^(10^10)", "Overflow[]", [OVFL]),
    ("3^(10^7)", "Overflow[]", [OVFL]),
    ("Factorial[10^30]", "Overflow[]", [OVFL]),
    ("Factorial[200.5]", "Overflow[]", [OVFL]),
    ("Sin[1000. I]", "Overflow[]", [OVFL]),
    (
        "Prime[10^300]",
        f"Prime[{BIG}]",
        [f"Prime::largp: Argument {BIG} is too large for this implementation."],
    ),
]


test_arithmetic_output = language_test(CASES)


def test_rules_of_infinity_come_before_the_numbers():
    # Zero times an infinity reaches the rule of DirectedInfinity, not 0 x -> 0.
    session = Session()
    assert session.run("0 DirectedInfinity[1]") == "Indeterminate"
    assert [m.split(":")[0] for m in session.messages] == ["Infinity"]


def test_integers_of_any_length_are_shown_and_read():
    session = Session()
    digits = session.run("2^20000")
    assert len(digits) == 6021 and digits.startswith("3980") and digits.endswith("9376")
    assert session.run(f"{digits} - 2^20000") == "0"
