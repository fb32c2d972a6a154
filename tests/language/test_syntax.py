"""The operator forms as a user types and sees them, and calls with a wrong number of
arguments."""

from tests.language.table import language_test

test_operators_print_back = language_test(
    [
        ("Hold[x++, x--, ++x, --x]", "Hold[x++, x--, ++x, --x]"),
        ("Hold[a += 1, a -= b, a *= 2, a /= c]", "Hold[a += 1, a -= b, a *= 2, a /= c]"),
        ("Hold[f /: g[f[x_]] := f[x]]", "Hold[f /: g[f[x_]] := f[x]]"),
        ("Hold[f /: g[f] = 1, f /: g[f] =.]", "Hold[f /: g[f] = 1, f /: g[f]=.]"),
        ("Hold[{a..}, {b...}]", "Hold[{a..}, {b...}]"),
        ("Hold[f //@ x, f @* g, f /* g]", "Hold[f //@ x, f@*g, f/*g]"),
        ("Hold[a ** b ** c, (a b) ** c]", "Hold[a ** b ** c, (a b) ** c]"),
        ("Hold[(a + b)++, (n!)!, n!!]", "Hold[(a + b)++, (n!)!, n!!]"),
        ("InputForm[Hold[x++, a += 1, {a..}]]", "Hold[x++, a += 1, {a..}]"),
        (
            "FullForm[Hold[x \u2264 y, a \u2192 b, p \u2227 q]]",
            "Hold[LessEqual[x, y], Rule[a, b], And[p, q]]",
        ),
        ("{16^^FF, 2^^1010, 8^^17}", "{255, 10, 15}"),
        ("2^^0.1", "0.5"),
        ("\\[Pi] == \u03c0", "True"),
        ("1 < \u221e", "True"),
        ('"\\[Alpha]\\[CurlyPhi]" === "\u03b1\u03c6"', "True"),
        ("\\[Alpha] = 2; \\[Alpha]^2", "4"),
        ("Hold[f'[x], f''[x]] // FullForm", "Hold[Derivative[1][f][x], Derivative[2][f][x]]"),
    ]
)

test_wrong_argument_counts = language_test(
    [
        (
            "Sin[x, y]",
            "Sin[x, y]",
            ["Sin::argx: Sin called with 2 arguments; 1 argument is expected."],
        ),
        ("Cos[]", "Cos[]", ["Cos::argx: Cos called with 0 arguments; 1 argument is expected."]),
        (
            "Subtract[1]",
            "Subtract[1]",
            ["Subtract::argr: Subtract called with 1 argument; 2 arguments are expected."],
        ),
        (
            "Divide[1, 2, 3]",
            "Divide[1, 2, 3]",
            ["Divide::argrx: Divide called with 3 arguments; 2 arguments are expected."],
        ),
        (
            "Log[a, b, c]",
            "Log[a, b, c]",
            ["Log::argt: Log called with 3 arguments; 1 or 2 arguments are expected."],
        ),
        (
            "N[]",
            "N[]",
            ["N::argt: N called with 0 arguments; 1 or 2 arguments are expected."],
        ),
        ("Sin[0] + Abs[-2] + Sqrt[4]", "4"),
    ]
)
