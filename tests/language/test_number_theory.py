"""Primes, factorisation, divisor functions and continued fractions."""

from tests.language.table import language_test

test_primes = language_test(
    [
        ("PrimeQ[{7, 1, 0, -3, 91}]", "{True, False, False, True, False}"),
        ("PrimeQ[2^89 - 1]", "True"),
        ("PrimeQ[2^89 + 1]", "False"),
        ("PrimeQ[x]", "False"),
        ("NextPrime[10]", "11"),
        ("NextPrime[11]", "13"),
        ("NextPrime[10, 3]", "17"),
        ("NextPrime[10, -1]", "7"),
        ("NextPrime[2, -1]", "-2"),
        ("NextPrime[-5]", "-3"),
        ("NextPrime[-2]", "2"),
        ("NextPrime[2.5]", "3"),
        ("NextPrime[10^20]", "100000000000000000039"),
        ("NextPrime[x]", "NextPrime[x]"),
        ("PrimePi[{100, 2, 1, -3, 10.5}]", "{25, 1, 0, 0, 4}"),
        ("PrimePi[10^9]", "50847534"),
        ("PrimePi[Prime[1000]]", "1000"),
        ("Prime[{1, 2, 3, 100}]", "{2, 3, 5, 541}"),
        (
            "PrimePi[10^12]",
            "PrimePi[1000000000000]",
            ["PrimePi::largp: Argument 1000000000000 is too large for this implementation."],
        ),
        (
            "Prime[10^10]",
            "Prime[10000000000]",
            ["Prime::largp: Argument 10000000000 is too large for this implementation."],
        ),
        ("PrimePowerQ[{8, 12, 1, 7, -9}]", "{True, False, False, True, True}"),
    ]
)

test_factorisation = language_test(
    [
        ("FactorInteger[60]", "{{2, 2}, {3, 1}, {5, 1}}"),
        ("FactorInteger[-10/9]", "{{-1, 1}, {2, 1}, {3, -2}, {5, 1}}"),
        ("FactorInteger[{1, 0, -1}]", "{{{1, 1}}, {{0, 1}}, {{-1, 1}}}"),
        ("FactorInteger[2^64 + 1]", "{{274177, 1}, {67280421310721, 1}}"),
        ("FactorInteger[(10^12 + 39)^3]", "{{1000000000039, 3}}"),
        # two prime factors of 18 digits: split within seconds
        (
            "FactorInteger[NextPrime[10^17] NextPrime[3 10^17]]",
            "{{100000000000000003, 1}, {300000000000000011, 1}}",
        ),
        (
            "FactorInteger[NextPrime[10^30] NextPrime[10^40]]",
            "FactorInteger[10000000000000000000000000000570000000121000000000000000000000000006897]",
            [
                "FactorInteger::lrg: 100000000000000000000000000005700000001210000000000000000"
                "00000000006897 has a composite factor of 71 digits, too large to split quickly."
            ],
        ),
        ("FactorInteger[x]", "FactorInteger[x]"),
        ("FactorInteger[2.5]", "FactorInteger[2.5]"),
        ("Divisors[12]", "{1, 2, 3, 4, 6, 12}"),
        ("Divisors[-6]", "{1, 2, 3, 6}"),
        ("Divisors[1]", "{1}"),
        ("Length[Divisors[10!]]", "270"),
        ("Divisors[0]", "Divisors[0]"),
        ("DivisorSigma[1, {6, 28, 12}]", "{12, 56, 28}"),
        ("DivisorSigma[0, 12]", "6"),
        ("DivisorSigma[2, 4]", "21"),
        ("EulerPhi[{10, 1, -10, 0, 97}]", "{4, 1, 4, 0, 96}"),
        ("MoebiusMu[{6, 30, 12, 1}]", "{1, -1, 0, 1}"),
        ("SquareFreeQ[{10, 12, 1, 0}]", "{True, False, True, False}"),
        ("SquareFreeQ[x^2 + 2 x + 1]", "False"),
        ("SquareFreeQ[x^2 - 1]", "True"),
    ]
)

test_continued_fractions = language_test(
    [
        ("ContinuedFraction[13/5]", "{2, 1, 1, 2}"),
        ("ContinuedFraction[-13/5]", "{-2, -1, -1, -2}"),
        ("ContinuedFraction[7]", "{7}"),
        ("ContinuedFraction[Sqrt[2]]", "{1, {2}}"),
        ("ContinuedFraction[Sqrt[7]]", "{2, {1, 1, 1, 4}}"),
        ("ContinuedFraction[Pi, 5]", "{3, 7, 15, 1, 292}"),
        ("ContinuedFraction[E, 8]", "{2, 1, 2, 1, 1, 4, 1, 1}"),
        ("ContinuedFraction[Sqrt[2], 4]", "{1, 2, 2, 2}"),
        ("ContinuedFraction[0.5]", "{0, 2}"),
        ("ContinuedFraction[3.245]", "{3, 4, 12, 4}"),
        ("ContinuedFraction[Pi]", "ContinuedFraction[Pi]"),
        ("ContinuedFraction[x, 3]", "ContinuedFraction[x, 3]"),
        ("FromContinuedFraction[{2, 1, 1, 2}]", "13 / 5"),
        ("FromContinuedFraction[ContinuedFraction[-13/5]]", "-13 / 5"),
        ("FromContinuedFraction[{1, {2}}]", "Sqrt[2]"),
        ("FromContinuedFraction[{a, b, c}]", "a + 1 / (b + 1 / c)"),
        ("Convergents[{3, 7, 15}]", "{3, 22 / 7, 333 / 106}"),
        ("Convergents[Pi, 4]", "{3, 22 / 7, 333 / 106, 355 / 113}"),
        ("Convergents[13/5]", "{2, 3, 5 / 2, 13 / 5}"),
        ("Convergents[Sqrt[2], 4]", "{1, 3 / 2, 7 / 5, 17 / 12}"),
        ("Rationalize[{0.25, -0.75, 0.333333, 3.78}]", "{1 / 4, -3 / 4, 1 / 3, 189 / 50}"),
        ("Rationalize[N[Pi]]", "3.141592653589793"),
        ("Rationalize[N[Pi], 0]", "245850922 / 78256779"),
        ("Rationalize[Pi, 0.01]", "22 / 7"),
        ("Rationalize[-1.33, 0.01]", "-4 / 3"),
        ("Rationalize[0.5 x + 0.2]", "1 / 5 + x / 2"),
        ("Rationalize[1/3]", "1 / 3"),
        (
            "Rationalize[2.5, -1]",
            "Rationalize[2.5, -1]",
            ["Rationalize::tol: Tolerance specification -1 must be a non-negative number."],
        ),
    ]
)
