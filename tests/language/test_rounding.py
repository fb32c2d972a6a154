"""Rounding to whole numbers and multiples, integer and fractional parts, numerators and
denominators."""

from tests.language.table import language_test

test_rounding = language_test(
    [
        ("Floor[{2.7, -2.7, 5/2, -5/2, 3}]", "{2, -3, 2, -3, 3}"),
        ("Ceiling[{2.2, -2.7, 5/2, -5/2, 3}]", "{3, -2, 3, -2, 3}"),
        ("Round[{2.5, 3.5, -2.5, 2.6, 5/2, 7/2}]", "{2, 4, -2, 3, 2, 4}"),
        ("Floor[Pi]", "3"),
        ("Floor[Sqrt[2] 10]", "14"),
        ("Ceiling[5/2]", "3"),
        ("Round[E^3]", "20"),
        ("Floor[-Pi]", "-4"),
        ("Floor[2.5 + 3.7 I]", "2 + 3 I"),
        ("Round[7, 5]", "5"),
        ("Round[8, 5]", "10"),
        ("Floor[7, 5]", "5"),
        ("Ceiling[7, 5]", "10"),
        ("Round[3.14159, 0.01]", "3.14"),
        ("Floor[x]", "Floor[x]"),
        ("Round[x, 2]", "Round[x, 2]"),
        ("Floor[1.*^20]", "100000000000000000000"),
        (
            "{Floor[Infinity], Round[-Infinity], IntegerPart[Infinity]}",
            "{Infinity, -Infinity, Infinity}",
        ),
        ("FractionalPart[Infinity]", "FractionalPart[Infinity]"),
    ]
)

test_parts = language_test(
    [
        ("IntegerPart[{2.7, -2.7, -7/2, Pi}]", "{2, -2, -3, 3}"),
        ("FractionalPart[{2.5, 3}]", "{0.5, 0}"),
        ("FractionalPart[-7/2]", "-1 / 2"),
        ("FractionalPart[Pi]", "-3 + Pi"),
        ("IntegerPart[x]", "IntegerPart[x]"),
        ("Numerator[3/4]", "3"),
        ("Denominator[3/4]", "4"),
        ("Denominator[5]", "1"),
        ("Numerator[(x + 1)/(x - 1)]", "1 + x"),
        ("Denominator[(x + 1)/(x - 1)]", "-1 + x"),
        ("Denominator[a (b^-2) c^(-n)]", "b ^ 2 c ^ n"),
        ("Numerator[-x/y]", "-x"),
        ("Denominator[{1/2, 2/3, x}]", "{2, 3, 1}"),
    ]
)
