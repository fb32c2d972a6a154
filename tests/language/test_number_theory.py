"""Primes, factorisation, divisor functions and continued fractions."""

import _thread
import threading

import pytest

from norvex.session import Session
from tests.language.table import language_test

# the digits of 10^6000 + 1, a number with no small factor
_HUGE = "1" + "0" * 5999 + "1"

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
        ("NextPrime[10, 10^5]", "1299791"),
        (
            "NextPrime[2^3000]",
            "NextPrime[" + str(2**3000) + "]",
            [
                "NextPrime::largp: Argument "
                + str(2**3000)
                + " is too large for this implementation."
            ],
        ),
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
        ("PrimeQ[2^4423 - 1]", "True"),
        # a test of primality on more digits would take minutes
        (
            "PrimeQ[10^6000 + 1]",
            "PrimeQ[" + _HUGE + "]",
            [f"PrimeQ::largp: Argument {_HUGE} is too large for this implementation."],
        ),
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
        ("FactorInteger[10^6000 3^5]", "{{2, 6000}, {3, 5}, {5, 6000}}"),
        (
            "FactorInteger[10^6000 + 1]",
            "FactorInteger[" + _HUGE + "]",
            [f"FactorInteger::largp: Argument {_HUGE} is too large for this implementation."],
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
        (
            "DivisorSigma[10^30, 7]",
            "Overflow[]",
            ["Overflow::ovfl: Overflow occurred in computation."],
        ),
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
        ("ContinuedFraction[2^(1/3), 10]", "{1, 3, 1, 5, 1, 1, 4, 1, 1, 8}"),
        ("Length[ContinuedFraction[Pi, 2000]]", "2000"),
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
        ("Convergents[{-2, -1, -1, -2}]", "{-2, -3, -5 / 2, -13 / 5}"),
        ("Length[Convergents[Pi, 2000]]", "2000"),
        (
            "FromContinuedFraction[{1, 1, -1}]",
            "ComplexInfinity",
            ["Power::infy: Infinite expression 1 / 0 encountered."],
        ),
        ("Rationalize[{0.25, -0.75, 0.333333, 3.78}]", "{1 / 4, -3 / 4, 1 / 3, 189 / 50}"),
        ("Rationalize[N[Pi]]", "3.14159"),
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


@pytest.mark.parametrize(
    "text",
    ["PrimePi[10^11]", "Prime[10^9]", "BernoulliB[20000]"],
)
def test_ctrl_c_stops_a_long_computation(text: str) -> None:
    session = Session()
    # Ctrl-C is a KeyboardInterrupt in the main thread
    timer = threading.Timer(0.3, _thread.interrupt_main)
    timer.start()
    try:
        result = session.run(text)
    finally:
        timer.cancel()
    assert result == "$Aborted"


test_more_functions_of_integers = language_test(
    [
        ("IntegerExponent[48, 2]", "4"),
        ("IntegerExponent[{1000, -24, 7}]", "{3, 0, 0}"),
        ("IntegerExponent[0, 2]", "Infinity"),
        (
            "IntegerExponent[10, 1]",
            "IntegerExponent[10, 1]",
            ["IntegerExponent::ibase: Base 1 is not an integer greater than 1."],
        ),
        ("PrimeOmega[{12, 1, 1024}]", "{3, 0, 10}"),
        ("PrimeNu[{12, 1, 30}]", "{2, 0, 3}"),
        ("JacobiSymbol[{1, 2, 3, 4, 5, 6}, 7]", "{1, 1, -1, 1, -1, -1}"),
        ("JacobiSymbol[7, 21]", "0"),
        ("JacobiSymbol[2, 8]", "JacobiSymbol[2, 8]"),
        ("MultiplicativeOrder[{2, 10}, 7]", "{3, 6}"),
        ("MultiplicativeOrder[2, 4]", "MultiplicativeOrder[2, 4]"),
        ("PrimitiveRoot[{7, 9, 10^9 + 7}]", "{3, 2, 5}"),
        ("PrimitiveRoot[8]", "PrimitiveRoot[8]"),
    ]
)

test_number_extras = language_test([
    ("Pochhammer[3, 4]", "360"),
    ("Pochhammer[x, 2]", "x (1 + x)"),
    ("Pochhammer[1/2, 1/2]", "1 / Sqrt[Pi]"),
    ("LambertW[1] // N", "0.567143"),
    ("{Surd[-8, 3], Surd[16, 4], Surd[-27., 3]}", "{-2, 2, -3.}"),
    ("Surd[-4, 2]", "Surd[-4, 2]",
     ["Surd::noneg: Surd is not defined for even roots of negative values."]),
    ("{CubeRoot[-8], CubeRoot[27], CubeRoot[x]}", "{-2, 3, CubeRoot[x]}"),
    ("{Signature[{1, 2, 3}], Signature[{2, 1, 3}], Signature[{3, 1, 2}], Signature[{1, 1}]}",
     "{1, -1, 1, 0}"),
    ("Signature[{a, c, b}]", "-1"),
    ("Subdivide[4]", "{0, 1 / 4, 1 / 2, 3 / 4, 1}"),
    ("Subdivide[1, 2, 2]", "{1, 3 / 2, 2}"),
    ("Subdivide[x, 2]", "{0, x / 2, x}"),
    ("Select[Range[500], PerfectNumberQ]", "{6, 28, 496}"),
    ("PrimeQ[RandomPrime[{10, 20}]]", "True"),
    ("AllTrue[RandomPrime[100, 20], PrimeQ[#] && # <= 100 &]", "True"),
    ("SeedRandom[3]; a = RandomPrime[1000]; SeedRandom[3]; a == RandomPrime[1000]", "True"),
    ("RandomPrime[{24, 28}]", "RandomPrime[{24, 28}]",
     ["RandomPrime::noprime: There are no primes in the specified interval."]),
])  # fmt: skip
