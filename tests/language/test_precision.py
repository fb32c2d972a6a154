"""Machine reals as they print, and the numeric results that used to come out wrong."""

from tests.language.table import language_test

test_machine_reals_print_six_digits = language_test(
    [
        ("N[1/3]", "0.333333"),
        ("N[Pi]", "3.14159"),
        ("0.1 + 0.2", "0.3"),
        (
            "{1., 2.5, -1.23456789, 123456.7, 100000., 0.00001}",
            "{1., 2.5, -1.23457, 123457., 100000., 0.00001}",
        ),
        ("1.5 * 10 ^ 20", "1.5 × 10 ^ 20"),
        ("0.000001", "1. × 10 ^ -6"),
        ("x ^ 2.5*^10", "x ^ (2.5 × 10 ^ 10)"),
        ("N[(1 + I) / Sqrt[2]]", "0.707107 + 0.707107 I"),
        # every digit in InputForm and FullForm
        ("InputForm[N[Pi]]", "3.141592653589793"),
        ("FullForm[0.1 + 0.2]", "0.30000000000000004"),
        ("InputForm[3. ^ -20]", "2.8679719907924413*^-10"),
    ]
)

test_mended_results = language_test(
    [
        ("Log[2, 8]", "3"),
        ("Log[10, 1000.]", "3."),
        ("Exp[Log[x]]", "x"),
        ("E ^ (2 Log[x])", "x ^ 2"),
        ("{Infinity ^ 2, (-Infinity) ^ 3, Infinity ^ -1}", "{Infinity, -Infinity, 0}"),
        ("I ^ I", "E ^ (-Pi / 2)"),
        ("(1 + I) ^ (1 / 2)", "Sqrt[1 + I]"),
        ("Sqrt[4 a]", "2 Sqrt[a]"),
        ("Sqrt[8 a]", "2 Sqrt[2] Sqrt[a]"),
        ("Sqrt[-4 a]", "Sqrt[-4 a]"),
        ("Not[x == y]", "x != y"),
        ("Not[x != y]", "x == y"),
        ("Not[x < y]", "x >= y"),
    ]
)
