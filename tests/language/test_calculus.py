"""Derivatives, integrals, limits, series, sums and differential equations."""

from tests.language.table import language_test

test_derivatives = language_test(
    [
        ("D[x ^ 3, x]", "3 x ^ 2"),
        ("D[Sin[x] y ^ 2, x, y]", "2 y Cos[x]"),
        ("D[x ^ 4, {x, 2}]", "12 x ^ 2"),
        ("D[x ^ 2 y, {{x, y}}]", "{2 x y, x ^ 2}"),
        ("D[{x ^ 2, Sin[x]}, x]", "{2 x, Cos[x]}"),
        ("D[y, x]", "0"),
        ("D[x ^ 2, 2]", "D[x ^ 2, 2]", ["D::ivar: 2 is not a valid variable."]),
        # unknown functions
        ("D[f[x], x]", "f'[x]"),
        ("D[f[x], {x, 2}]", "f''[x]"),
        ("D[f[x], {x, 4}]", "f^(4)[x]"),
        ("D[f[x ^ 2], x]", "2 x f'[x ^ 2]"),
        ("D[f[g[x]], x]", "f'[g[x]] g'[x]"),
        ("D[f[x, y], x, y]", "Derivative[1, 1][f][x, y]"),
        ("FullForm[D[f[x], x]]", "Derivative[1][f][x]"),
        ("D[f[x], x] /. f -> Sin", "Cos[x]"),
        # derivatives of functions
        ("Derivative[1][Sin]", "Cos[#1] &"),
        ("Derivative[2][#1 ^ 3 &]", "6 #1 &"),
        ("g[x_] := x ^ 3; Derivative[1][g]", "3 #1 ^ 2 &"),
        ("Derivative[1][f]", "f'"),
        ("Derivative[0][f]", "f"),
        ("Dt[x ^ 2 y, x]", "x ^ 2 Dt[y, x] + 2 x y"),
        ("Dt[x y]", "x Dt[y] + y Dt[x]"),
    ]
)

test_integrals = language_test(
    [
        ("Integrate[x ^ 2, x]", "x ^ 3 / 3"),
        ("Integrate[x ^ n, x]", "x ^ (1 + n) / (1 + n)"),
        ("Integrate[{x, x ^ 2}, x]", "{x ^ 2 / 2, x ^ 3 / 3}"),
        ("Integrate[Sin[x], {x, 0, Pi}]", "2"),
        ("Integrate[E ^ (-x ^ 2), {x, -Infinity, Infinity}]", "Sqrt[Pi]"),
        ("Integrate[x y, {x, 0, 1}, {y, 0, x}]", "1 / 8"),
        ("Integrate[Exp[-a x], {x, 0, Infinity}, Assumptions -> a > 0]", "1 / a"),
        ("Head[Integrate[Exp[-a x], {x, 0, Infinity}]]", "ConditionalExpression"),
        ("Integrate[Exp[-a x], {x, 0, Infinity}, GenerateConditions -> False]", "1 / a"),
        (
            "Integrate[{1, Exp[-a x]}, {x, 0, 1}, GenerateConditions -> False]",
            "{1, 1 / a - E ^ (-a) / a}",
        ),
        (
            "Integrate[x, {x, 0, 1}, Foo -> 1]",
            "Integrate[x, {x, 0, 1}, Foo -> 1]",
            ["Integrate::optx: Unknown option Foo in Integrate[x, {x, 0, 1}, Foo -> 1]."],
        ),
        # what SymPy cannot do stays as it was
        ("Integrate[Sin[Sin[x]], x]", "Integrate[Sin[Sin[x]], x]"),
        ("Integrate[f[x], x]", "Integrate[f[x], x]"),
        (
            "Integrate[1 / x, {x, 0, 1}]",
            "Integrate[1 / x, {x, 0, 1}]",
            ["Integrate::idiv: Integral of 1 / x does not converge on {0, 1}."],
        ),
        (
            "Integrate[x, {x, 0, 1}, {2, 3}]",
            "Integrate[x, {x, 0, 1}, {2, 3}]",
            ["Integrate::ilim: Invalid integration variable or limit(s) in {2, 3}."],
        ),
        ("D[Integrate[1 / (1 + x ^ 3), x], x] // Simplify", "1 / (1 + x ^ 3)"),
        ("Abs[NIntegrate[Exp[-x ^ 2], {x, -Infinity, Infinity}] - Sqrt[Pi]] < 10 ^ -12", "True"),
        ("Abs[NIntegrate[x y, {x, 0, 1}, {y, 0, 2}] - 1] < 10 ^ -12", "True"),
        (
            "NIntegrate[f[x], {x, 0, 1}]",
            "NIntegrate[f[x], {x, 0, 1}]",
            [
                "NIntegrate::inumr: The integrand f[x] has evaluated to non-numerical values"
                " for all sampling points in the region with boundaries {{0, 1}}."
            ],
        ),
    ]
)

test_limits_and_series = language_test(
    [
        ("Limit[Sin[x] / x, x -> 0]", "1"),
        ("Limit[(1 + 1 / n) ^ n, n -> Infinity]", "E"),
        ('Limit[1 / x, x -> 0, Direction -> "FromAbove"]', "Infinity"),
        ("Limit[1 / x, x -> 0, Direction -> 1]", "-Infinity"),
        ("Limit[1 / x, x -> 0]", "Indeterminate"),
        ("Limit[1 / x ^ 2, x -> 0]", "Infinity"),
        ("Series[Exp[x], {x, 0, 3}]", "1 + x + x ^ 2 / 2 + x ^ 3 / 6 + O[x] ^ 4"),
        ("Series[1 / Sin[x], {x, 0, 2}]", "1 / x + x / 6 + O[x] ^ 3"),
        ("Series[Log[x], {x, 1, 2}]", "-1 + x - (-1 + x) ^ 2 / 2 + O[-1 + x] ^ 3"),
        # a negated power of a sum is shown as it is, not multiplied out
        ("Series[1/x, {x, 1, 3}]", "1 - (-1 + x) + (-1 + x) ^ 2 - (-1 + x) ^ 3 + O[-1 + x] ^ 4"),
        ("Series[Sin[x], {x, Pi, 3}]", "-(-Pi + x) + (-Pi + x) ^ 3 / 6 + O[-Pi + x] ^ 4"),
        ("Series[f[x], {x, 0, 1}]", "f[0] + x f'[0] + O[x] ^ 2"),
        (
            "Series[Cos[x], {x, 0, 4}] // InputForm",
            "SeriesData[x, 0, {1, 0, -1/2, 0, 1/24}, 0, 5, 1]",
        ),
        ("Normal[Series[Exp[x], {x, 0, 2}]]", "1 + x + x ^ 2 / 2"),
        ("SeriesCoefficient[Exp[x], {x, 0, 3}]", "1 / 6"),
        # arithmetic on series keeps what is known of them
        ("Series[Exp[x], {x, 0, 3}] + 1", "2 + x + x ^ 2 / 2 + x ^ 3 / 6 + O[x] ^ 4"),
        ("Series[Exp[x], {x, 0, 3}] + Sin[x]", "1 + 2 x + x ^ 2 / 2 + O[x] ^ 4"),
        ("Series[Exp[x], {x, 0, 3}] + Series[Cos[x], {x, 0, 5}]", "2 + x + x ^ 3 / 6 + O[x] ^ 4"),
        ("Series[Exp[x], {x, 0, 3}] Series[Sin[x], {x, 0, 4}]", "x + x ^ 2 + x ^ 3 / 3 + O[x] ^ 5"),
        ("Series[1 / Sin[x], {x, 0, 2}] x", "1 + x ^ 2 / 6 + O[x] ^ 4"),
        ("Series[Exp[x], {x, 0, 3}] ^ 2", "1 + 2 x + 2 x ^ 2 + 4 x ^ 3 / 3 + O[x] ^ 4"),
        ("D[Series[Exp[x], {x, 0, 3}], x]", "1 + x + x ^ 2 / 2 + O[x] ^ 3"),
        ("Series[Exp[x], {x, 0, 2}] + Series[Exp[x], {x, 1, 2}] // Head", "Plus"),
        ("SeriesCoefficient[Sin[x], {x, 0, 4}]", "0"),
    ]
)

test_sums = language_test(
    [
        ("Sum[k, {k, 1, n}]", "n (1 + n) / 2"),
        ("Sum[1 / k ^ 2, {k, 1, Infinity}]", "Pi ^ 2 / 6"),
        ("Sum[1 / k!, {k, 0, Infinity}]", "E"),
        ("Sum[k x ^ k, {k, 0, Infinity}]", "ConditionalExpression[x / (1 - x) ^ 2, Abs[x] < 1]"),
        # a range too long to walk is summed in closed form
        ("Sum[k, {k, 1, 10 ^ 20}]", "5000000000000000000050000000000000000000"),
        (
            "Sum[Sin[k], {k, 1, 10 ^ 7}]",
            "Sum[Sin[k], {k, 1, 10 ^ 7}]",
            ["Sum::steps: An iteration of 10000000 steps is too long to be carried out."],
        ),
        ("Product[k, {k, 1, n}]", "n!"),
        ("Abs[NSum[1 / k ^ 2, {k, 1, Infinity}] - Pi ^ 2 / 6] < 10 ^ -12", "True"),
    ]
)

test_differential_equations = language_test(
    [
        ("DSolve[y'[x] == y[x], y[x], x]", "{{y[x] -> C[1] E ^ x}}"),
        ("DSolve[y''[x] + y[x] == 0, y[x], x]", "{{y[x] -> C[2] Cos[x] + C[1] Sin[x]}}"),
        ("DSolve[{y'[x] == y[x], y[0] == 2}, y[x], x]", "{{y[x] -> 2 E ^ x}}"),
        ("DSolve[{y''[x] + y[x] == 0, y[0] == 0, y'[0] == 1}, y[x], x]", "{{y[x] -> Sin[x]}}"),
        ("DSolve[y'[x] == y[x], y, x]", "{{y -> Function[{x}, C[1] E ^ x]}}"),
        ("y[x] /. DSolve[{y'[x] == 2 x, y[0] == 1}, y[x], x]", "{1 + x ^ 2}"),
    ]
)

test_numerical_differential_equations = language_test(
    [
        (
            "NDSolve[{y'[x] == y[x], y[0] == 1}, y, {x, 0, 1}]",
            "{{y -> InterpolatingFunction[{{0., 1.}}, <>]}}",
        ),
        ("sol = NDSolve[{y'[x] == y[x], y[0] == 1}, y, {x, 0, 1}]; y[1] /. sol", "{2.71828}"),
        (
            "sol = NDSolve[{y''[x] == -y[x], y[0] == 0, y'[0] == 1}, y, {x, 0, 3}];"
            "Abs[y[2] - Sin[2.]] < 10 ^ -8 /. sol",
            "{True}",
        ),
        (
            "s = NDSolve[{u'[t] == -v[t], v'[t] == u[t], u[0] == 1, v[0] == 0}, {u, v}, {t, 0, 2}];"
            "{u[1.5], v[1.5]} /. s",
            "{{0.0707372, 0.997495}}",
        ),
        (
            "sol = NDSolve[{y'[x] == y[x], y[0] == 1}, y, {x, 0, 1}]; Head[y[2] /. sol]",
            "List",
            [
                "InterpolatingFunction::dmval: Input value 2 lies outside the range of data in"
                " the interpolating function. Extrapolation will be used."
            ],
        ),
        ("NDSolve[{y'[x] == y[x]}, y, {x, 0, 1}]", "NDSolve[{y'[x] == y[x]}, y, {x, 0, 1}]"),
    ]
)
