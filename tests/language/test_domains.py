"""Whether a single explicit value belongs to one of the standard domains."""

from tests.language.table import language_test

CASES = [
    ("Element[3, Integers]", "True"),
    ("Element[3.0, Integers]", "False"),
    ("Element[1/2, Integers]", "False"),
    ("Element[1/2, Rationals]", "True"),
    ("Element[Sqrt[2], Rationals]", "False"),
    ("Element[Pi, Reals]", "True"),
    ("Element[2.5, Reals]", "True"),
    ("Element[1 + I, Reals]", "False"),
    ("Element[1 + I, Complexes]", "True"),
    ("Element[I Pi, Complexes]", "True"),
    ("Element[7, Primes]", "True"),
    ("Element[9, Primes]", "False"),
    ("Element[1, Primes]", "False"),
    ("Element[Sqrt[2], Algebraics]", "True"),
    ("Element[Pi, Algebraics]", "False"),
    ("Element[2/3, Algebraics]", "True"),
    ("Element[True, Booleans]", "True"),
    ("Element[1, Booleans]", "False"),
    ("Element[a, Integers]", "Element[a, Integers]"),
    ("Element[a, Booleans]", "Element[a, Booleans]"),
    ("Element[f[1], Reals]", "Element[f[1], Reals]"),
    # the alternatives are decided one by one
    ("Element[2 | 3 | 5, Primes]", "True"),
    ("Element[a | 4, Primes]", "False"),
]


test_element = language_test(CASES)
