"""Expanding, factoring, rational functions, coefficients and the rewritings of expressions."""

from tests.language.table import language_test

test_expand_and_factor = language_test(
    [
        ("Expand[(x + 1) ^ 2]", "1 + 2 x + x ^ 2"),
        ("Expand[(x + 1) ^ 2 / y]", "1 / y + 2 x / y + x ^ 2 / y"),
        # functions keep their arguments; ExpandAll goes inside them
        ("Expand[(1 + x) Sin[(1 + x) ^ 2]]", "x Sin[(1 + x) ^ 2] + Sin[(1 + x) ^ 2]"),
        ("ExpandAll[Sin[(x + 1) ^ 2]]", "Sin[1 + 2 x + x ^ 2]"),
        # with a pattern, terms free of it stay as they are
        ("Expand[(a + b) ^ 2 + (x + 1) ^ 2, x]", "1 + 2 x + x ^ 2 + (a + b) ^ 2"),
        ("Factor[x ^ 2 - 1]", "(-1 + x) (1 + x)"),
        ("Factor[{x ^ 2 - 1, x ^ 3 - x}]", "{(-1 + x) (1 + x), x (-1 + x) (1 + x)}"),
        ("Factor[x ^ 2 + 1]", "1 + x ^ 2"),
        ("Factor[x ^ 2 + 1, GaussianIntegers -> True]", "(-I + x) (I + x)"),
        ("Factor[x ^ 2 - 2, Extension -> Sqrt[2]] // Expand", "-2 + x ^ 2"),
        ("Length[Factor[x ^ 2 - 2, Extension -> Sqrt[2]]]", "2"),
        ("FactorTerms[3 + 6 x + 3 x ^ 2]", "3 (1 + 2 x + x ^ 2)"),
    ]
)

test_rational_functions = language_test(
    [
        ("Together[1 / x + 1 / y]", "(x + y) / (x y)"),
        ("Together[1 / (x + 1) + 1 / (x - 1)]", "2 x / ((-1 + x) (1 + x))"),
        ("Together[(x ^ 2 - 1) / (x - 1)]", "1 + x"),
        ("Cancel[(x ^ 2 - 1) / (x - 1)]", "1 + x"),
        ("Apart[1 / (x ^ 2 - 1)]", "1 / (2 (-1 + x)) - 1 / (2 (1 + x))"),
        ("Apart[(x + 2) / (x (x + 1)), x]", "2 / x - 1 / (1 + x)"),
        ("Together[Apart[1 / (x ^ 2 - 1)]]", "1 / ((-1 + x) (1 + x))"),
    ]
)

test_polynomials = language_test(
    [
        ("Collect[a x + b x + c, x]", "c + x (a + b)"),
        ("Collect[x + a x + x ^ 2 + b x ^ 2, x, Factor]", "x (1 + a) + x ^ 2 (1 + b)"),
        ("Coefficient[(x + 1) ^ 3, x, 2]", "3"),
        ("Coefficient[x ^ 2 + 3 x y, x]", "3 y"),
        ("CoefficientList[1 + 2 x + 3 x ^ 3, x]", "{1, 2, 0, 3}"),
        ("CoefficientList[1 + x y + x ^ 2, {x, y}]", "{{1, 0}, {0, 1}, {1, 0}}"),
        ("CoefficientList[0, x]", "{}"),
        ("Exponent[x ^ 3 + x, x]", "3"),
        ("Exponent[0, x]", "-Infinity"),
        ("Variables[x ^ 2 + a y + Sin[z] + Pi]", "{a, x, y, Sin[z]}"),
        (
            "{PolynomialQ[x ^ 2 + 3 x, x], PolynomialQ[1 / x, x], PolynomialQ[Sin[x], x]}",
            "{True, False, False}",
        ),
        ("PolynomialQ[x ^ 2 + y]", "True"),
        ("PolynomialQuotient[x ^ 2 + 1, x - 1, x]", "1 + x"),
        ("PolynomialRemainder[x ^ 2 + 1, x - 1, x]", "2"),
        ("PolynomialQuotient[Sin[x], x, x]", "PolynomialQuotient[Sin[x], x, x]"),
        ("PolynomialGCD[x ^ 2 - 1, x ^ 2 + 2 x + 1]", "1 + x"),
        ("PolynomialLCM[x ^ 2 - 1, x + 1]", "(-1 + x) (1 + x)"),
        ("Resultant[x ^ 2 - 1, x - a, x]", "-1 + a ^ 2"),
        ("Discriminant[a x ^ 2 + b x + c, x]", "b ^ 2 - 4 a c"),
    ]
)

test_rewritings = language_test(
    [
        ("TrigExpand[Sin[2 x]]", "2 Cos[x] Sin[x]"),
        ("TrigExpand[Cos[x + y]]", "Cos[x] Cos[y] - Sin[x] Sin[y]"),
        ("TrigReduce[Sin[x] Cos[x]]", "Sin[2 x] / 2"),
        ("TrigReduce[Cos[x] ^ 2]", "(1 + Cos[2 x]) / 2"),
        ("TrigToExp[Cos[x]]", "E ^ (-I x) / 2 + E ^ (I x) / 2"),
        ("ExpToTrig[E ^ (I x)]", "Cos[x] + I Sin[x]"),
        ("ExpToTrig[TrigToExp[Sin[x]]]", "Sin[x]"),
        ("PowerExpand[Sqrt[x y]]", "Sqrt[x] Sqrt[y]"),
        ("PowerExpand[Log[x ^ n]]", "n Log[x]"),
        ("PowerExpand[(a ^ b) ^ c]", "a ^ (b c)"),
        ("ComplexExpand[Re[x + I y]]", "x"),
        ("ComplexExpand[(x + I y) ^ 2]", "x ^ 2 + 2 I x y - y ^ 2"),
        ("FullSimplify[Sin[x] ^ 2 + Cos[x] ^ 2]", "1"),
        ("Refine[Sqrt[x ^ 2], x > 0]", "x"),
        ("Refine[Abs[x], x < 0]", "-x"),
        ("Refine[x > 0, x > 1]", "True"),
        ("Refine[Log[x], x > 0]", "Log[x]"),
        ("Refine[Sqrt[x ^ 2], Assumptions -> x < 0]", "-x"),
    ]
)

test_more_on_polynomials = language_test([
    ("HornerForm[x^3 + 2 x^2 + 3 x + 4]", "4 + x (3 + x (2 + x))"),
    ("PolynomialMod[x^3 + 5 x + 7, 3]", "1 + 2 x + x ^ 3"),
    ("PolynomialMod[-x, 3]", "2 x"),
    ("FactorList[x^2 - 1]", "{{1, 1}, {-1 + x, 1}, {1 + x, 1}}"),
    ("FactorList[2 x^3 + 4 x^2]", "{{2, 1}, {x, 2}, {2 + x, 1}}"),
    ("InterpolatingPolynomial[{1, 4, 9}, x]", "1 + (-1 + x) (1 + x)"),
    ("Expand[InterpolatingPolynomial[{{0, 1}, {1, 2}, {2, 5}}, x]]", "1 + x ^ 2"),
    ("Cyclotomic[6, x]", "1 - x + x ^ 2"),
    ("Cyclotomic[5, 2]", "31"),
    ("Fit[{{0, 1}, {1, 3}, {2, 5}}, {1, x}, x]", "1. + 2. x"),
    ("Fit[{1, 4, 9, 16}, {1, x, x^2}, x]", "1. x ^ 2"),
    ("Distribute[(a + b) (c + d)]", "a c + b c + a d + b d"),
    ("Distribute[f[a + b, c]]", "f[a, c] + f[b, c]"),
    ("Distribute[f[{a, b}, {c, d}], List]", "{f[a, c], f[a, d], f[b, c], f[b, d]}"),
    ("Distribute[f[a, b]]", "f[a, b]"),
    ("Distribute[f[a + b], Plus, g]", "f[a + b]"),
    ("RSolve[{a[n + 1] == 2 a[n], a[0] == 1}, a[n], n]", "{{a[n] -> 2 ^ n}}"),
    ("RSolve[a[n + 1] == a[n] + 1, a[n], n]", "{{a[n] -> n + C[1]}}"),
    ("RSolve[a[n + 1] == 3 a[n], a, n]", "{{a -> Function[{n}, C[1] 3 ^ n]}}"),
    ("RSolve[{f[n] == f[n - 1] + f[n - 2], f[0] == 0, f[1] == 1}, f[n], n] /. "
     "(_ -> v_) :> Table[v, {n, 10}] // Simplify", "{{{1, 1, 2, 3, 5, 8, 13, 21, 34, 55}}}"),
])  # fmt: skip

test_order_of_terms = language_test([
    # products are ordered by their alphabetically last variables first
    ("b^2 - 4 a c", "b ^ 2 - 4 a c"),
    ("a x + b", "b + a x"),
    ("x y + z", "x y + z"),
    ("a y + b x", "b x + a y"),
    ("x^2 + a x", "a x + x ^ 2"),
    ("Expand[(a + b + c)^2]", "a ^ 2 + 2 a b + b ^ 2 + 2 a c + 2 b c + c ^ 2"),
    ("Expand[(1 + x + y)^2]", "1 + 2 x + x ^ 2 + 2 y + 2 x y + y ^ 2"),
    ("Expand[(x + y)^3]", "x ^ 3 + 3 x ^ 2 y + 3 x y ^ 2 + y ^ 3"),
])  # fmt: skip

test_order_of_products = language_test([
    # products of functions are told apart by their last factors first
    ("Cos[x] Sin[y] + Cos[y] Sin[x]", "Cos[y] Sin[x] + Cos[x] Sin[y]"),
    ("Expand[Sin[x + y], Trig -> True]", "Cos[y] Sin[x] + Cos[x] Sin[y]"),
    ("Expand[(a + b)^2, Trig -> False]", "a ^ 2 + 2 a b + b ^ 2"),
    ("Apart[1/(x^2 - 1)]", "1 / (2 (-1 + x)) - 1 / (2 (1 + x))"),
])  # fmt: skip
