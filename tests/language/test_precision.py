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

test_arbitrary_precision = language_test(
    [
        ("N[Pi, 50]", "3.1415926535897932384626433832795028841971693993751"),
        ("N[1 / 3, 20]", "0.33333333333333333333"),
        ("N[{Pi, E}, 10]", "{3.141592654, 2.718281828}"),
        ("N[x + Pi, 10]", "3.141592654 + x"),
        ("N[Exp[100], 20]", "2.6881171418161354484 × 10 ^ 43"),
        ("N[10 ^ 1000]", "1.00000000000000 × 10 ^ 1000"),
        # arithmetic keeps the least precision; a machine real makes a machine result
        ("N[Sqrt[2], 25] ^ 2", "2.000000000000000000000000"),
        ("N[Pi, 30] + 1", "4.14159265358979323846264338328"),
        ("N[Pi, 30] + 1.", "4.14159"),
        ("Precision[N[Pi, 30] N[E, 20]]", "20."),
        ("{N[1.5, 20], Precision[N[1.5, 20]]}", "{1.5, MachinePrecision}"),
        ("Sin[N[1, 30]]", "0.841470984807896506652502321630"),
        (
            "{Precision[N[Pi, 30]], Precision[1.5], Precision[1 / 2]}",
            "{30., MachinePrecision, Infinity}",
        ),
        ("Accuracy[N[100, 20]]", "18."),
        ("SetPrecision[1 / 3, 20]", "0.33333333333333333333"),
        ("InputForm[N[Pi, 20]]", "3.1415926535897932385`20"),
        (
            "N[Pi, -1]",
            "N[Pi, -1]",
            ["N::precbd: Requested precision -1 is not a machine-sized real number."],
        ),
        # literals
        ("1.234567890123456789", "1.234567890123456789"),
        ("Precision[1.234567890123456789]", "19."),
        ("2.5`30", "2.50000000000000000000000000000"),
        ("{2.5`, Precision[2.5`]}", "{2.5, MachinePrecision}"),
        ("1.5`20*^-3", "0.0015000000000000000000"),
    ]
)

test_precision_is_never_made_up = language_test([
    ("N[N[Pi, 30], 50]", "3.14159265358979323846264338328"),
    ("Precision[N[N[Pi, 30], 50]]", "30."),
    ("N[N[Pi, 50], 20]", "3.1415926535897932385"),
    ("N[Sin[N[1, 30]], 50]", "0.841470984807896506652502321630"),
    ("N[N[2, 40]^(1/2), 60]", "1.414213562373095048801688724209698078570"),
])  # fmt: skip
