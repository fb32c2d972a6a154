"""The arithmetic builtins as a user sees them: input, output and messages through a Session."""

from norvex.session import Session
from tests.language.table import language_test

BSET = (
    "Element::bset: The second argument Real of Element should be one of: Primes, Integers, "
    "Rationals, Algebraics, Reals, Complexes, or Booleans."
)

# (input, output[, messages]) as tests/language/table.py runs them
CASES = [
    # complex numbers
    ("Arg[0]", "0"),
    ('Arg[(1 + x)^2 - 1 - 2 x - x^2, Method -> "numpy"]', "0"),
    ("Arg[-3]", "Pi"),
    ('Arg[-3, Method->"sympy"]', "Pi"),
    ('Arg[-3, Method->"mpmath"]', "Pi"),
    ("Arg[1-I]", "-Pi / 4"),
    ("Arg[DirectedInfinity[1+I]]", "Pi / 4"),
    ("Arg[DirectedInfinity[]]", "1"),
    ("Head[2 + 3*I]", "Complex"),
    ("Complex[1, 2/3]", "1 + 2 I / 3"),
    ("Abs[Complex[3, 4]]", "5"),
    ("Complex[I, 2]", "3 I"),
    ("FullForm[Complex[I, 2]]", "Complex[0, 3]"),
    ("Re[3+4I]", "3"),
    ("Im[3+4I]", "4"),
    ("Re[5]", "5"),
    ("Im[5]", "0"),
    ("Im[2.5]", "0"),
    ("Head[Im[2.5]]", "Integer"),
    ("I^2", "-1"),
    ("(3+I)*(3-I)", "10"),
    ('Re["text"]', "Re[text]"),
    ('Im["text"]', "Im[text]"),
    ("Im[x + I y]", "Im[x] + Re[y]"),
    ("Conjugate[3 + 4 I]", "3 - 4 I"),
    ("Conjugate[3]", "3"),
    ("Conjugate[1.5 + 2.5 I]", "1.5 - 2.5 I"),
    ("Conjugate[a + b * I]", "Conjugate[a] - I Conjugate[b]"),
    (
        "Conjugate[{{1, 2 + I 4, a + I b}, {I}}]",
        "{{1, 2 - 4 I, Conjugate[a] - I Conjugate[b]}, {-I}}",
    ),
    ("Conjugate[Undefined]", "Undefined"),
    # number heads
    ("Head[5]", "Integer"),
    ("Head[1/2]", "Rational"),
    ("Rational[1, 2]", "1 / 2"),
    ("Rational[3, 1]", "3"),
    ("Head[Rational[3, 1]]", "Integer"),
    ("x = 3. ^ -20;\nInputForm[x]", "2.8679719907924413*^-10"),
    ("x = 3. ^ -20;\nHead[x]", "Real"),
    ("RealValuedNumberQ[10]", "True"),
    ("RealValuedNumberQ[4.0]", "True"),
    ("RealValuedNumberQ[1+I]", "False"),
    ("RealValuedNumberQ[0 * I]", "True"),
    ("RealValuedNumberQ[0.0 * I]", "False"),
    ("{RealValuedNumberQ[Underflow[]], RealValuedNumberQ[Overflow[]]}", "{True, True}"),
    ("RealValuedNumberQ[Pi]", "False"),
    # directed infinity
    ("DirectedInfinity[1]", "Infinity"),
    ("DirectedInfinity[]", "ComplexInfinity"),
    ("DirectedInfinity[0]", "ComplexInfinity"),
    ("DirectedInfinity[1 + I]", "(1 / 2 + I / 2) Sqrt[2] Infinity"),
    ("1 / DirectedInfinity[1 + I]", "0"),
    ("DirectedInfinity[-1]", "-Infinity"),
    ("DirectedInfinity[I]", "I Infinity"),
    ("DirectedInfinity[-I]", "-I Infinity"),
    ("DirectedInfinity[2]", "Infinity"),
    ("DirectedInfinity[x]", "DirectedInfinity[x]"),
    # conditional expressions
    ("ConditionalExpression[x^2, True]", "x ^ 2"),
    ("ConditionalExpression[x^2, False]", "Undefined"),
    ("f = ConditionalExpression[x^2, x>0]", "ConditionalExpression[x ^ 2, x > 0]"),
    ("f = ConditionalExpression[x^2, x>0];\nf /. x -> 2", "4"),
    ("f = ConditionalExpression[x^2, x>0];\nf /. x -> -2", "Undefined"),
    ("$Assumptions = x > 0;\nConditionalExpression[x ^ 2, x>0]//Simplify", "x ^ 2"),
    ("ConditionalExpression[y x ^ 2, y > 0]//Simplify", "ConditionalExpression[x ^ 2 y, y > 0]"),
    ("Assuming[y>0, ConditionalExpression[y x^2, y>0]//Simplify]", "x ^ 2 y"),
    ("Assuming[Not[y>0], ConditionalExpression[y x^2, y>0]//Simplify]", "Undefined"),
    (
        "ConditionalExpression[ConditionalExpression[a, b > 0], c > 0]",
        "ConditionalExpression[a, b > 0 && c > 0]",
    ),
    ("ConditionalExpression[a, c > 0] + b", "ConditionalExpression[a + b, c > 0]"),
    ("ConditionalExpression[a, c > 0] b", "ConditionalExpression[a b, c > 0]"),
    ("ConditionalExpression[a, c > 0]^2", "ConditionalExpression[a ^ 2, c > 0]"),
    ("2^ConditionalExpression[a, c > 0]", "ConditionalExpression[2 ^ a, c > 0]"),
    ("Boole[2 == 2]", "1"),
    ("Boole[7 < 5]", "0"),
    ("Boole[a == 7]", "Boole[a == 7]"),
    ("Boole[{True, False, 1 < 2}]", "{1, 0, 1}"),
    # domains
    ("Element[3 | a, Integers]", "Element[a, Integers]"),
    ("Element[a, Real]", "Element[a, Real]", [BSET]),
    ("Element[a | 1/2 | b, Integers]", "False"),
    ("Element[2 | 3, Integers]", "True"),
    ("Element[a | b, Integers]", "Element[a | b, Integers]"),
    ("Element[Alternatives[], Integers] // FullForm", "Element[Alternatives[], Integers]"),
    # assumptions
    ("$Assumptions", "True"),
    ("$Assumptions = { x > 0 }", "{x > 0}"),
    (
        "$Assumptions = { x > 0 };\nAssuming[y>0, ConditionalExpression[y x^2, y>0]//Simplify]",
        "x ^ 2 y",
    ),
    (
        (
            "$Assumptions = { x > 0 };\n"
            "Assuming[Not[y>0], ConditionalExpression[y x^2, y>0]//Simplify]"
        ),
        "Undefined",
    ),
    (
        (
            "$Assumptions = { x > 0 };\n"
            "Assuming[y>0, ConditionalExpression[y x^2, y>0]//Simplify];\n"
            "Assuming[Not[y>0], ConditionalExpression[y x^2, y>0]//Simplify];\n"
            "ConditionalExpression[y x ^ 2, y > 0]//Simplify"
        ),
        "ConditionalExpression[x ^ 2 y, y > 0]",
    ),
    ("$Assumptions = { x > 0 };\nAssuming[True, $Assumptions]", "{x > 0}"),
    ("Assuming[True, $Assumptions]", "{}"),
    ("$Assumptions = { x > 0 };\nAssuming[{a > 0, b > 0}, $Assumptions]", "{a > 0, b > 0, x > 0}"),
    ("Assuming[c > 0, $Assumptions]", "{c > 0}"),
    ("$Assumptions = { x > 0 };\nAssuming[c > 0, 1];\n$Assumptions", "{x > 0}"),
    # sums and products
    ("Sum[k, {k, 1, 10}]", "55"),
    ("Sum[f[i], {i, 1, 7}]", "f[1] + f[2] + f[3] + f[4] + f[5] + f[6] + f[7]"),
    ("Sum[k, {k, 1, n}]", "n (1 + n) / 2"),
    ("Sum[k, {k, n, 2 n}]", "3 n (1 + n) / 2"),
    ("Sum[1 / 2 ^ i, {i, 1, k}]", "1 - 2 ^ (-k)"),
    ("Sum[1 / 2 ^ i, {i, 1, Infinity}]", "1"),
    ("Sum[1 / ((-1)^k (2k + 1)), {k, 0, Infinity}]", "Pi / 4"),
    ("Sum[1 / k ^ 2, {k, 1, n}]", "HarmonicNumber[n, 2]"),
    ("Table[ Sum[i * j, {i, 0, n}, {j, 0, n}], {n, 0, 4} ]", "{0, 1, 9, 36, 100}"),
    ("Sum[k, {k, I, I + 1}]", "1 + 2 I"),
    ("Sum[k, {k, I, I + 1.5}]", "1 + 2 I"),
    ("Sum[k, {k, Range[5]}]", "15"),
    ("Sum[i, {i, 1, 2.5}]", "3"),
    ("Sum[i, {i, 1.1, 2.5}]", "3.2"),
    ("Sum[x ^ 2, {x, 1, y}] - y * (y + 1) * (2 * y + 1) / 6", "0"),
    ("Product[k, {k, 1, n}]", "n!"),
    ("Product[k, {k, n}]", "n!"),
    ("Product[k, {k, 3, n}]", "n! / 2"),
    ("Product[k, {k, i, n}]", "n! / (-1 + i)!"),
    ("Product[x^k, {k, 2, 20, 2}]", "x ^ 110"),
    ("Product[2 ^ i, {i, 1, n}]", "2 ^ (n / 2 + n ^ 2 / 2)"),
    ("Product[f[i], {i, 1, 7}]", "f[1] f[2] f[3] f[4] f[5] f[6] f[7]"),
    (
        "Primorial[0] = 1;\nPrimorial[n_Integer] := Product[Prime[k], {k, 1, n}];\nPrimorial[12]",
        "7420738134810",
    ),
]


test_arithmetic = language_test(CASES)


def test_unknown_arg_method_is_reported_and_stays():
    session = Session()
    assert session.run('Arg[2, Method -> "numpy"]') == "Arg[2, Method -> numpy]"
    assert session.messages == ['Arg::meth: Arg Method numpy not in ("sympy", "mpmath")']


def test_opposite_infinities_are_indeterminate_with_a_message():
    session = Session()
    assert session.run("DirectedInfinity[1] + DirectedInfinity[-1]") == "Indeterminate"
    assert len(session.messages) == 1
    assert session.messages[0].startswith("Infinity::indet:")
    assert "-Infinity + Infinity" in session.messages[0]


def test_assuming_holds_its_expression_until_the_assumptions_are_in_place():
    session = Session()
    session.run("$Assumptions = {x > 0};")
    # Evaluated before the assumptions were in place, $Assumptions would give {x > 0}.
    assert session.run("Assuming[a > 0, $Assumptions]") == "{a > 0, x > 0}"
