"""Data that evaluation leaves as it is (lists of numbers, and of such lists) is not walked
again at each use; everything that can still change it does change it."""

from tests.language.table import language_test

test_data_that_can_still_change = language_test(
    [
        ("x = {a, {1, 2}}; a = 5; x", "{5, {1, 2}}"),
        ("{1, Sequence[2, 3], {4, Sequence[]}}", "{1, 2, 3, {4}}"),
        ("SetAttributes[h, Listable]; h[{1, 2}, 3]", "{h[1, 3], h[2, 3]}"),
        ("SetAttributes[o, Orderless]; o[3, 1, 2]", "o[1, 2, 3]"),
        ("SetAttributes[fl, Flat]; fl[1, fl[2, 3]]", "fl[1, 2, 3]"),
        ("q /: {q[1], y_} := up[y]; {q[1], 2}", "up[2]"),
        ("k[1, 2] = seen; k[1, 2]", "seen"),
        ("v = {1, 2}; v = {v, v}; v[[2, 1]]", "1"),
        ("data = Range[5]; data[[3]] = 0; {data, data[[3]]}", "{{1, 2, 0, 4, 5}, 0}"),
    ]
)
