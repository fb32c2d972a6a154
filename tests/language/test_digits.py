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
