"""Solving equations exactly and numerically, inequalities, and extrema."""

from tests.language.table import language_test

test_solve = language_test(
    [
        ("Solve[x ^ 2 == 1, x]", "{{x -> -1}, {x -> 1}}"),
        ("Solve[x ^ 2 - 5 x + 6 == 0]", "{{x -> 2}, {x -> 3}}"),
        ("Solve[{x + y == 3, x - y == 1}, {x, y}]", "{{x -> 2, y -> 1}}"),
        ("Solve[a x + b == 0, x]", "{{x -> -b / a}}"),
        ("Solve[x ^ 2 + 1 == 0, x]", "{{x -> -I}, {x -> I}}"),
        ("Solve[Sin[x] == 1 / 2, x]", "{{x -> Pi / 6}, {x -> 5 Pi / 6}}"),
        # domains
        ("Solve[x ^ 2 + 1 == 0, x, Reals]", "{}"),
        ("Solve[x ^ 3 == 8, x, Reals]", "{{x -> 2}}"),
        ("Solve[2 x == 3, x, Integers]", "{}"),
        # identities and contradictions
        ("Solve[x == x, x]", "{{}}"),
        ("Solve[x == x + 1, x]", "{}"),
        # roots without radicals
        ("Length[Solve[x ^ 5 - x - 1 == 0, x]]", "5"),
        ("N[Root[#1 ^ 5 - #1 - 1 &, 1]]", "1.1673"),
        ("x ^ 2 /. Solve[x ^ 2 == 2, x]", "{2, 2}"),
    ]
)

test_numerical = language_test(
    [
        ("Length[NSolve[x ^ 5 - x - 1 == 0, x]]", "5"),
        ("NSolve[x ^ 2 == 2, x]", "{{x -> -1.41421}, {x -> 1.41421}}"),
        ("Abs[Cos[x] - x /. FindRoot[Cos[x] == x, {x, 1}]] < 10 ^ -12", "True"),
        ("Abs[x - Log[2] /. FindRoot[Exp[x] - 2, {x, 0}]] < 10 ^ -12", "True"),
        (
            "FindRoot[{x ^ 2 + y ^ 2 == 1, x == y}, {{x, 1}, {y, 0}}]",
            "{x -> 0.707107, y -> 0.707107}",
        ),
        ("FindMinimum[x ^ 2 - 2 x, {x, 3}]", "{-1., {x -> 1.}}"),
        ("FindMinimum[(x - 1) ^ 2 + (y + 2) ^ 2, {{x, 0}, {y, 0}}]", "{0., {x -> 1., y -> -2.}}"),
        ("FindMaximum[Sin[x], {x, 1}]", "{1., {x -> 1.5708}}"),
    ]
)

test_reduce_and_extrema = language_test(
    [
        ("Reduce[x ^ 2 < 4, x]", "-2 < x < 2"),
        ("Reduce[x ^ 2 == 1, x]", "x == -1 || x == 1"),
        ("Reduce[1 / x > 1, x]", "0 < x < 1"),
        ("Reduce[x ^ 2 < 4 && x > 0, x]", "0 < x < 2"),
        # periodic inequalities have no finite description: they stay
        ("Reduce[Sin[x] > 0, x]", "Reduce[Sin[x] > 0, x]"),
        ("Roots[x ^ 2 - 3 x + 2 == 0, x]", "x == 1 || x == 2"),
        ("Eliminate[{x == y + 1, y == 2 z}, y]", "x - 2 z == 1"),
        ("Minimize[x ^ 2 - 4 x + 1, x]", "{-3, {x -> 2}}"),
        ("Minimize[(x - 1) ^ 2 + (y - 2) ^ 2, {x, y}]", "{0, {x -> 1, y -> 2}}"),
        ("Minimize[{x ^ 2, x >= 1}, x]", "{1, {x -> 1}}"),
        ("Maximize[{x (1 - x), 0 <= x <= 1}, x]", "{1 / 4, {x -> 1 / 2}}"),
        ("Minimize[x, x]", "{-Infinity, {x -> -Infinity}}"),
    ]
)

test_numerical_extrema_and_real_roots = language_test([
    ("NSolve[x^5 - x - 1 == 0, x, Reals]", "{{x -> 1.1673}}"),
    ("Length[NSolve[x^4 == 16, x, Reals]]", "2"),
    ("NMinimize[(x - 1)^2 + 3, x]", "{3., {x -> 1.}}"),
    ("NMaximize[{x (1 - x), 0 <= x <= 1}, x]", "{0.25, {x -> 0.5}}"),
    # the least of the local minima
    ("NMinimize[x^4 - 3 x^2 + x, x]", "{-3.51391, {x -> -1.30084}}"),
    ("NMinimize[Sin[x] + x^2, x]", "{-0.232466, {x -> -0.450184}}"),
])  # fmt: skip

test_reduce_over_reals = language_test([
    ("Reduce[x^2 < 4, x, Reals]", "-2 < x < 2"),
    ("Reduce[x^2 == 1, x, Reals]", "x == -1 || x == 1"),
])  # fmt: skip
