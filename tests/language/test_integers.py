"""Division of integers, common divisors, modular arithmetic, parity, signs and bits."""

from norvex.session import Session
from tests.language.table import language_test

test_division = language_test(
    [
        ("Mod[7, 3]", "1"),
        ("Mod[-7, 3]", "2"),
        ("Mod[7, -3]", "-2"),
        ("Mod[7, 3, 1]", "1"),
        ("Mod[9, 3, 1]", "3"),
        ("Mod[5.5, 2]", "1.5"),
        ("Mod[1.*^20, 7]", "2."),
        ("Mod[7/2, 2]", "3 / 2"),
        ("Mod[Pi, 3]", "-3 + Pi"),
        ("Mod[x, 3]", "Mod[x, 3]"),
        ("Mod[{5, 7}, 3]", "{2, 1}"),
        ("Mod[2^100, 7]", "2"),
        (
            "Mod[5, 0]",
            "Indeterminate",
            ["Mod::indet: Indeterminate expression Mod[5, 0] encountered."],
        ),
        ("Quotient[17, 5]", "3"),
        ("Quotient[-17, 5]", "-4"),
        ("Quotient[7.5, 2]", "3"),
        ("Quotient[17, 5, 3]", "2"),
        (
            "Quotient[5, 0]",
            "ComplexInfinity",
            ["Quotient::infy: Infinite expression Quotient[5, 0] encountered."],
        ),
        ("QuotientRemainder[-17, 5]", "{-4, 3}"),
        (
            "QuotientRemainder[5, 0]",
            "QuotientRemainder[5, 0]",
            [
                "QuotientRemainder::divz: The argument 0 in QuotientRemainder[5, 0] should be "
                "nonzero."
            ],
        ),
        (
            "Mod[1, 2, 3, 4]",
            "Mod[1, 2, 3, 4]",
            ["Mod::argt: Mod called with 4 arguments; 2 or 3 arguments are expected."],
        ),
    ]
)

test_common_divisors = language_test(
    [
        ("GCD[12, 18]", "6"),
        ("GCD[12, 18, 8]", "2"),
        ("GCD[-4]", "4"),
        ("GCD[]", "0"),
        ("GCD[1/2, 3/4]", "1 / 4"),
        ("GCD[{12, 8}, 6]", "{6, 2}"),
        ("GCD[x, 4]", "GCD[4, x]"),
        ("LCM[4, 6]", "12"),
        ("LCM[4, 6, 10]", "60"),
        ("LCM[]", "1"),
        ("LCM[0, 3]", "0"),
        ("LCM[1/2, 3/4]", "3 / 2"),
        ("ExtendedGCD[3, 5]", "{1, {2, -1}}"),
        ("ExtendedGCD[240, 46]", "{2, {-9, 47}}"),
        ("{g, c} = ExtendedGCD[6, 10, 15]; {r, s, t} = c; {g, 6 r + 10 s + 15 t}", "{1, 1}"),
        ("CoprimeQ[8, 15]", "True"),
        ("CoprimeQ[6, 9]", "False"),
        ("CoprimeQ[4, 9, 25]", "True"),
        ("CoprimeQ[4, 9, 6]", "False"),
        ("Divisible[10, 5]", "True"),
        ("Divisible[10, 4]", "False"),
        ("Divisible[3/2, 1/2]", "True"),
        ("Divisible[{6, 7}, 3]", "{True, False}"),
        (
            "Divisible[10, 0]",
            "Divisible[10, 0]",
            ["Divisible::divz: The argument 0 in Divisible[10, 0] should be nonzero."],
        ),
    ]
)

test_modular = language_test(
    [
        ("PowerMod[2, 10, 1000]", "24"),
        ("PowerMod[2, 10^100, 10^9 + 7]", "314344290"),
        ("PowerMod[3, -1, 7]", "5"),
        ("PowerMod[3, -2, 7]", "4"),
        (
            "PowerMod[2, -1, 4]",
            "PowerMod[2, -1, 4]",
            ["PowerMod::ninv: 2 is not invertible modulo 4."],
        ),
        ("PowerMod[x, 2, 5]", "PowerMod[x, 2, 5]"),
        ("ModularInverse[3, 7]", "5"),
        ("Mod[3 ModularInverse[3, 1000003], 1000003]", "1"),
        ("ModularInverse[2, 4]", "ModularInverse[2, 4]"),
        ("ChineseRemainder[{2, 3, 2}, {3, 5, 7}]", "23"),
        ("ChineseRemainder[{1, 3}, {4, 6}]", "9"),
        ("ChineseRemainder[{1, 2}, {4, 6}]", "ChineseRemainder[{1, 2}, {4, 6}]"),
    ]
)

test_parity_and_sign = language_test(
    [
        ("{EvenQ[4], EvenQ[3], EvenQ[4.], EvenQ[x]}", "{True, False, False, False}"),
        ("{OddQ[3], OddQ[-3], OddQ[4], OddQ[x]}", "{True, True, False, False}"),
        ("Positive[{3, -1/2, 0, Pi - 3, I}]", "{True, False, False, True, False}"),
        ("Negative[{-3, 0, 3 - Pi, 2.5}]", "{True, False, True, False}"),
        ("NonNegative[{0, -2.5, E}]", "{True, False, True}"),
        ("NonPositive[{0, -2.5, E}]", "{True, True, False}"),
        ("Positive[x]", "Positive[x]"),
    ]
)

test_bits = language_test(
    [
        ("BitAnd[12, 10]", "8"),
        ("BitAnd[-1, 5]", "5"),
        ("BitAnd[]", "-1"),
        ("BitOr[12, 10]", "14"),
        ("BitXor[12, 10]", "6"),
        ("BitXor[12, 10, 6]", "0"),
        ("BitXor[x, 5]", "BitXor[5, x]"),
        ("BitAnd[{12, 7}, 10]", "{8, 2}"),
        ("BitNot[{5, -1}]", "{-6, 0}"),
        ("BitShiftLeft[3, 4]", "48"),
        ("BitShiftLeft[5]", "10"),
        ("BitShiftLeft[48, -4]", "3"),
        ("BitShiftRight[48, 4]", "3"),
        ("BitShiftRight[-5]", "-3"),
        (
            "BitShiftLeft[1, 10^9]",
            "Overflow[]",
            ["Overflow::ovfl: Overflow occurred in computation."],
        ),
        ("BitLength[{255, 256, 0, -1, -2}]", "{8, 9, 0, 0, 1}"),
    ]
)


def test_a_modular_power_of_huge_numbers_is_turned_down() -> None:
    session = Session()
    result = session.run("Head[PowerMod[3, 10^5000, 10^5000 + 1]]")
    names = [message.split(": ", 1)[0] for message in session.messages]
    assert (result, names) == ("PowerMod", ["PowerMod::largp"])
