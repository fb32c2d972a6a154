"""Elementary and special functions: exact special values, inexact values by mpmath, and the
numeric tidying functions."""

from tests.language.table import language_test

test_elementary = language_test(
    [
        ("Sin[Pi / 6]", "1 / 2"),
        ("{ArcSin[1 / 2], ArcCos[0], ArcTan[1], ArcCot[1]}", "{Pi / 6, Pi / 2, Pi / 4, Pi / 4}"),
        ("{Sec[Pi / 3], Csc[Pi / 2], Cot[Pi / 4]}", "{2, 1, 1}"),
        ("{ArcTan[1, 1], ArcTan[-1, 0], ArcTan[x, y]}", "{Pi / 4, Pi, ArcTan[x, y]}"),
        ("{Sinh[0], Cosh[0], Tanh[0], ArcSinh[0], ArcCosh[1], ArcTanh[0]}", "{0, 1, 0, 0, 0, 0}"),
        ("ArcTan[1., 1.] == N[Pi / 4]", "True"),
        ("ArcCosh[1.5] == Log[1.5 + Sqrt[1.25]]", "True"),
        ("{Log[2, 8], Log2[1024], Log10[1000], Log[10, 1000.]}", "{3, 10, 3, 3.}"),
        ("Log[2, x]", "Log[x] / Log[2]"),
        ("D[ArcTan[x], x]", "1 / (1 + x ^ 2)"),
        ("Integrate[1 / (x ^ 2 + 1), x]", "ArcTan[x]"),
    ]
)

test_special = language_test(
    [
        ("{Gamma[1 / 2], Gamma[5], Gamma[1, x]}", "{Sqrt[Pi], 24, E ^ (-x)}"),
        ("Gamma[a, z]", "Gamma[a, z]"),
        ("Gamma[2.5] == 1.5 0.5 Sqrt[N[Pi]]", "True"),
        (
            "{Beta[2, 3], Zeta[2], PolyGamma[1], PolyGamma[1, 1]}",
            "{1 / 12, Pi ^ 2 / 6, -EulerGamma, Pi ^ 2 / 6}",
        ),
        ("{Erf[0], Erf[Infinity], Erfc[0]}", "{0, 1, 1}"),
        ("Erf[0.5] + Erfc[0.5]", "1."),
        ("FullSimplify[Gamma[x + 1] / Gamma[x]]", "x"),
        ("D[Gamma[x], x]", "Gamma[x] PolyGamma[0, x]"),
        ("LegendreP[2, x]", "-1 / 2 + 3 x ^ 2 / 2"),
        ("ChebyshevT[3, x]", "-3 x + 4 x ^ 3"),
        ("HermiteH[2, x]", "-2 + 4 x ^ 2"),
        ("Hypergeometric2F1[1, 1, 2, x]", "-Log[1 - x] / x"),
        ("Hypergeometric2F1[1, 1, 2, 0.5] == 2 Log[2.]", "True"),
        ("ProductLog[E]", "1"),
        ("Abs[ProductLog[1.] E ^ ProductLog[1.] - 1] < 10 ^ -15", "True"),
        ("Abs[BesselJ[0, 1.] - 0.7651976865579666] < 10 ^ -15", "True"),
    ]
)

test_tidying = language_test(
    [
        ("Chop[1.5 + 1.*^-12 I]", "1.5"),
        ("Chop[{1.*^-12, 2, x}]", "{0, 2, x}"),
        ("Chop[0.001, 0.01]", "0"),
        ("Clip[{-3, 0.5, 2}]", "{-1, 0.5, 1}"),
        ("Clip[5, {0, 3}, {a, b}]", "b"),
        ("Clip[x]", "Clip[x]"),
        ("Rescale[3, {1, 5}]", "1 / 2"),
        ("Rescale[3, {1, 5}, {0, 10}]", "5"),
        ("Rescale[{1, 2, 3}]", "{0, 1 / 2, 1}"),
    ]
)

test_cases_and_steps = language_test([
    ("Piecewise[{{x^2, 3 < 0}, {x, 3 > 0}}]", "x"),
    ("Piecewise[{{1, False}}, d]", "d"),
    ("Piecewise[{{1, False}}]", "0"),
    ("f[x_] := Piecewise[{{-x, x < 0}, {x, x >= 0}}]; {f[-2], f[3]}", "{2, 3}"),
    ("Piecewise[{{a, y > 0}, {b, True}}]", "Piecewise[{{a, y > 0}, {b, True}}]"),
    ("Piecewise[{{a, False}, {b, y > 0}}, c]", "Piecewise[{{b, y > 0}}, c]"),
    ("Piecewise[x]", "Piecewise[x]",
     ["Piecewise::pairs: The first argument x of Piecewise is not a list of pairs."]),
    ("{UnitStep[-2], UnitStep[0], UnitStep[3.5], UnitStep[Pi - 4]}", "{0, 1, 1, 0}"),
    ("{UnitStep[{-1, 1}], UnitStep[1, -1], UnitStep[x]}", "{{0, 1}, 0, UnitStep[x]}"),
    ("{HeavisideTheta[-1], HeavisideTheta[2], HeavisideTheta[0]}", "{0, 1, HeavisideTheta[0]}"),
    ("{DiracDelta[1], DiracDelta[0]}", "{0, DiracDelta[0]}"),
    ("{KroneckerDelta[1, 1], KroneckerDelta[1, 2], KroneckerDelta[a, a], KroneckerDelta[a, b]}",
     "{1, 0, 1, KroneckerDelta[a, b]}"),
    ("Table[KroneckerDelta[i, j], {i, 2}, {j, 2}]", "{{1, 0}, {0, 1}}"),
])  # fmt: skip

test_airy_elliptic_and_expanding = language_test([
    ("{AiryAi[0.], AiryBi[0.]}", "{0.355028, 0.614927}"),
    ("N[AiryAi[1]]", "0.135292"),
    ("AiryAi[x]", "AiryAi[x]"),
    ("{EllipticK[0.5], EllipticE[0.5]}", "{1.85407, 1.35064}"),
    ("{EllipticK[0], EllipticE[1]}", "{Pi / 2, 1}"),
    ("Expand[FunctionExpand[Binomial[n, 2]]]", "-n / 2 + n ^ 2 / 2"),
    ("FunctionExpand[Gamma[n + 2] / Gamma[n]]", "n (1 + n)"),
])  # fmt: skip
