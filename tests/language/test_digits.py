"""The digits of integers in a base, and integers from their digits."""

from tests.language.table import language_test

test_digits = language_test(
    [
        ("IntegerDigits[1234]", "{1, 2, 3, 4}"),
        ("IntegerDigits[-6, 2]", "{1, 1, 0}"),
        ("IntegerDigits[255, 16]", "{15, 15}"),
        ("IntegerDigits[5, 2, 6]", "{0, 0, 0, 1, 0, 1}"),
        ("IntegerDigits[1234, 10, 2]", "{3, 4}"),
        ("IntegerDigits[0]", "{0}"),
        ("IntegerDigits[{5, 6}, 2]", "{{1, 0, 1}, {1, 1, 0}}"),
        ("IntegerDigits[x]", "IntegerDigits[x]"),
        (
            "IntegerDigits[10, 1]",
            "IntegerDigits[10, 1]",
            ["IntegerDigits::ibase: Base 1 is not an integer greater than 1."],
        ),
        (
            "IntegerDigits[10, 2, -1]",
            "IntegerDigits[10, 2, -1]",
            [
                "IntegerDigits::intnn: Non-negative integer expected at position 3 in "
                "IntegerDigits[10, 2, -1]."
            ],
        ),
        ("Length[IntegerDigits[3^10000, 7]]", "5646"),
        ("FromDigits[IntegerDigits[3^10000, 7], 7] == 3^10000", "True"),
        ("FromDigits[{1, 2, 3}]", "123"),
        ("FromDigits[{1, 0, 1, 1}, 2]", "11"),
        ("FromDigits[{1, 12}]", "22"),
        ("FromDigits[{a, b, c}]", "100 a + 10 b + c"),
        ('FromDigits["1011", 2]', "11"),
        ('FromDigits["ff", 16]', "255"),
        ('FromDigits["0042"]', "42"),
        (
            'FromDigits["12a"]',
            "FromDigits[12a]",
            ["FromDigits::nlst: The string 12a is not made of digits of base 10."],
        ),
        ("IntegerLength[{12345, -999, 1000, 0}]", "{5, 3, 4, 0}"),
        ("IntegerLength[10^100]", "101"),
        ("IntegerLength[10^100 - 1]", "100"),
        ("IntegerLength[255, 16]", "2"),
        ("DigitCount[1022, 10, 2]", "2"),
        ("DigitCount[5, 2]", "{2, 1}"),
        ("DigitCount[100225]", "{1, 2, 0, 0, 1, 0, 0, 0, 0, 2}"),
        ("IntegerReverse[{1234, 1200, -12}]", "{4321, 21, -21}"),
        ("IntegerReverse[6, 2]", "3"),
    ]
)

test_real_digits = language_test([
    ("RealDigits[123.45]", "{{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3}"),
    ("RealDigits[0.001234][[2]]", "-2"),
    ("RealDigits[1/7]", "{{{1, 4, 2, 8, 5, 7}}, 0}"),
    ("RealDigits[1/6]", "{{1, {6}}, 0}"),
    ("RealDigits[5/4]", "{{1, 2, 5}, 1}"),
    ("RealDigits[1/30]", "{{{3}}, -1}"),
    ("RealDigits[-1/3]", "{{{3}}, 0}"),
    ("RealDigits[1000]", "{{1, 0, 0, 0}, 4}"),
    ("RealDigits[0]", "{{0}, 1}"),
    ("RealDigits[5, 2]", "{{1, 0, 1}, 3}"),
    ("RealDigits[1/8, 10, 5]", "{{1, 2, 5, 0, 0}, 0}"),
    ("RealDigits[Pi, 10, 10]", "{{3, 1, 4, 1, 5, 9, 2, 6, 5, 3}, 1}"),
    # cut off, not rounded
    ("RealDigits[2/3, 10, 3]", "{{6, 6, 6}, 0}"),
    ("RealDigits[Sqrt[2], 10, 20]",
     "{{1, 4, 1, 4, 2, 1, 3, 5, 6, 2, 3, 7, 3, 0, 9, 5, 0, 4, 8, 8}, 1}"),
    ("RealDigits[E, 2, 8]", "{{1, 0, 1, 0, 1, 1, 0, 1}, 2}"),
    # every digit of a number of 30 digits, none made up
    ("Take[RealDigits[N[Pi, 30]][[1]], -5]", "{3, 8, 3, 2, 7}"),
    ("Length[RealDigits[N[Pi, 30]][[1]]]", "30"),
    ("RealDigits[x]", "RealDigits[x]"),
    ("RealDigits[I]", "RealDigits[I]", ["RealDigits::realx: The value I is not a real number."]),
    ("RealDigits[12, 1]", "RealDigits[12, 1]",
     ["RealDigits::ibase: Base 1 is not an integer greater than 1."]),
    ("RealDigits[Pi, 10, 0]", "RealDigits[Pi, 10, 0]",
     ["RealDigits::rdigs: Number of digits 0 is not a positive integer."]),
])  # fmt: skip
