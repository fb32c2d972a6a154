"""Counting functions: binomials, double factorials, Fibonacci, Lucas, Catalan, Stirling and
Bernoulli numbers, partitions."""

from tests.language.table import language_test

_OVERFLOW = ["Overflow::ovfl: Overflow occurred in computation."]

test_binomials = language_test(
    [
        ("Binomial[5, 2]", "10"),
        ("Binomial[{5, 6}, 2]", "{10, 15}"),
        ("Binomial[-3, 2]", "6"),
        ("Binomial[-3, -5]", "6"),
        ("{Binomial[5, -1], Binomial[5, 7]}", "{0, 0}"),
        ("Binomial[1/2, 3]", "1 / 16"),
        ("Binomial[5.5, 2]", "12.375"),
        ("Binomial[n, 2]", "Binomial[n, 2]"),
        ("Binomial[10^30, Pi]", "Binomial[1000000000000000000000000000000, Pi]"),
        ("{Binomial[n, 0], Binomial[n, 1], Binomial[n, n]}", "{1, n, 1}"),
        ("Binomial[100, 50]", "100891344545564193334812497256"),
        ("Binomial[10^9, 5 10^8]", "Overflow[]", _OVERFLOW),
        ("Multinomial[2, 3]", "10"),
        ("Multinomial[1, 2, 3]", "60"),
        ("Multinomial[]", "1"),
        ("Multinomial[1.5, 2]", "4.375"),
        ("Multinomial[x, 2]", "Multinomial[2, x]"),
    ]
)

test_sequences = language_test(
    [
        ("Factorial2[{7, 8, 0, -1, -3, -5}]", "{105, 384, 1, 1, -1, 1 / 3}"),
        ("Factorial2[-2]", "ComplexInfinity"),
        ("Factorial2[x]", "x!!"),
        ("Fibonacci[{0, 1, 2, 10, -4, -5}]", "{0, 1, 1, 55, -3, 5}"),
        ("Fibonacci[100]", "354224848179261915075"),
        ("Fibonacci[4, x]", "2 x + x ^ 3"),
        ("Fibonacci[0, x]", "0"),
        ("Fibonacci[2.5]", "1.48931"),
        ("Fibonacci[n]", "Fibonacci[n]"),
        ("Fibonacci[10^9]", "Overflow[]", _OVERFLOW),
        ("LucasL[{0, 1, 10, -3, -4}]", "{2, 1, 123, -4, 7}"),
        ("CatalanNumber[{0, 1, 5, 10}]", "{1, 1, 42, 16796}"),
        ("CatalanNumber[-1]", "-1 / 2"),
        ("StirlingS1[5, 2]", "-50"),
        ("StirlingS1[{4, 3}, {4, 5}]", "{1, 0}"),
        ("StirlingS2[5, 2]", "15"),
        ("StirlingS2[{4, 3, 0}, {4, 5, 0}]", "{1, 0, 1}"),
        ("StirlingS2[n, 2]", "StirlingS2[n, 2]"),
        ("BernoulliB[{0, 1, 2, 3, 12}]", "{1, -1 / 2, 1 / 6, 0, -691 / 2730}"),
        ("BernoulliB[2, x]", "1 / 6 - x + x ^ 2"),
        ("BernoulliB[1, x]", "-1 / 2 + x"),
        ("PartitionsP[{0, 5, 100, -1}]", "{1, 7, 190569292, 0}"),
        ("PartitionsP[x]", "PartitionsP[x]"),
        (
            "LucasL[2.5, 1]",
            "LucasL[2.5, 1]",
            ["LucasL::argx: LucasL called with 2 arguments; 1 argument is expected."],
        ),
    ]
)

test_integer_partitions = language_test([
    ("IntegerPartitions[5]",
     "{{5}, {4, 1}, {3, 2}, {3, 1, 1}, {2, 2, 1}, {2, 1, 1, 1}, {1, 1, 1, 1, 1}}"),
    ("IntegerPartitions[5, 2]", "{{5}, {4, 1}, {3, 2}}"),
    ("IntegerPartitions[8, {3}]", "{{6, 1, 1}, {5, 2, 1}, {4, 3, 1}, {4, 2, 2}, {3, 3, 2}}"),
    ("IntegerPartitions[5, {2, 3}]", "{{4, 1}, {3, 2}, {3, 1, 1}, {2, 2, 1}}"),
    ("IntegerPartitions[10, All, {2, 5}]", "{{5, 5}, {2, 2, 2, 2, 2}}"),
    ("IntegerPartitions[7, All, {3, 5}]", "{}"),
    ("IntegerPartitions[10, All, All, 3]", "{{10}, {9, 1}, {8, 2}}"),
    ("{IntegerPartitions[0], IntegerPartitions[-1], IntegerPartitions[5, 0]}", "{{{}}, {}, {}}"),
    ("Length[IntegerPartitions[30]] == PartitionsP[30]", "True"),
    ("IntegerPartitions[60]", "IntegerPartitions[60]",
     ["IntegerPartitions::size: More than 250000 partitions are too many to be listed."]),
])  # fmt: skip
