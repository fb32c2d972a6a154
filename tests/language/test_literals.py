"""Number literals with an exponent: carried out while reading up to a bound, beyond it left to
evaluation, which bounds them as it bounds every power."""

from tests.language.table import language_test

test_exponent_literals = language_test(
    [
        ("2*^5", "200000"),
        ("1.5*^-5", "0.000015"),
        ("3*^100001 == 3 10^100001", "True"),
        ("IntegerLength[7*^99999]", "100000"),
        ("2*^100000000000", "2 Overflow[]", ["Overflow::ovfl: Overflow occurred in computation."]),
    ]
)
