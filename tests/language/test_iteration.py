"""Iterators of Table, Sum and Product, and the list builtins Range, Flatten, Apply, Length."""

import pytest

from norvex.session import Session
from tests.language.table import language_test

ITERB = "Table::iterb: Iterator does not have appropriate bounds."
RANGE = "Range::range: Range bounds are not real numbers."
ITFORM = "Table::itform: Argument {} at position 2 does not have the correct form for an iterator."

CASES = [
    # iterator shapes
    ("Table[i^2, {i, 5}]", "{1, 4, 9, 16, 25}"),
    ("Table[i, {i, 3, 6}]", "{3, 4, 5, 6}"),
    ("Table[i, {i, 1, 10, 3}]", "{1, 4, 7, 10}"),
    ("Table[i, {i, 10, 1, -3}]", "{10, 7, 4, 1}"),
    ("Table[i, {i, 5, 1}]", "{}"),
    ("Table[i, {i, 0, 1, 1/4}]", "{0, 1 / 4, 1 / 2, 3 / 4, 1}"),
    ("Table[i, {i, 0., 1., 0.5}]", "{0., 0.5, 1.}"),
    ("Table[i, {i, 1, 2.5}]", "{1, 2}"),
    ("Table[i, {i, 1.1, 2.5}]", "{1.1, 2.1}"),
    ("Table[k, {k, I, I + 2}]", "{I, 1 + I, 2 + I}"),
    ("Table[x, {3}]", "{x, x, x}"),
    ("Table[i, {i, {a, b, c}}]", "{a, b, c}"),
    ("Table[i, {i, Range[3]}]", "{1, 2, 3}"),
    ("Table[{i, j}, {i, 2}, {j, i}]", "{{{1, 1}}, {{2, 1}, {2, 2}}}"),
    ("Table[i + j, {i, 2}, {j, 3}]", "{{2, 3, 4}, {3, 4, 5}}"),
    ("Table[i, {i, n, n + 2}]", "{n, 1 + n, 2 + n}"),
    # the iterator variable is local to the iteration
    ("i = 7; Table[i, {i, 2}]", "{1, 2}"),
    # sums and products over the same iterators
    ("Sum[k, {k, 1, 10}]", "55"),
    ("Sum[k, {k, 10, 1, -2}]", "30"),
    ("Sum[i, {i, 1.1, 2.5}]", "3.2"),
    ("Sum[k, {k, I, I + 1}]", "1 + 2 I"),
    ("Sum[k, {k, Range[5]}]", "15"),
    ("Sum[i j, {i, 1, 2}, {j, 1, 3}]", "18"),
    ("Sum[k, {k, 1, n}]", "n (1 + n) / 2"),
    ("Sum[k^2, {k, n}]", "n (1 + n) (1 + 2 n) / 6"),
    ("Sum[1 / 2 ^ i, {i, 1, k}]", "1 - 2 ^ (-k)"),
    ("Product[k, {k, 1, 6}]", "720"),
    ("Product[x^k, {k, 2, 20, 2}]", "x ^ 110"),
    ("Product[k, {k, n}]", "n!"),
    ("Product[2 ^ i, {i, 1, n}]", "2 ^ (n / 2 + n ^ 2 / 2)"),
    # lists
    ("Range[5]", "{1, 2, 3, 4, 5}"),
    ("Range[2, 6]", "{2, 3, 4, 5, 6}"),
    ("Range[1, 2, 1/2]", "{1, 3 / 2, 2}"),
    ("Range[0., 1., 0.25]", "{0., 0.25, 0.5, 0.75, 1.}"),
    ("Range[5, 1, -2]", "{5, 3, 1}"),
    ("Range[0]", "{}"),
    ("Range[{2, 3}]", "{{1, 2}, {1, 2, 3}}"),
    ("Flatten[{{1, {2}}, {3}}]", "{1, 2, 3}"),
    ("Flatten[{{1, {2}}, {3}}, 1]", "{1, {2}, 3}"),
    ("Flatten[f[f[a], b]]", "f[a, b]"),
    ("f @@ {1, 2}", "f[1, 2]"),
    ("Apply[Plus, {1, 2, 3}]", "6"),
    ("Apply[f, x]", "x"),
    ("And @@ Flatten[{x > 0, {y > 0}}]", "x > 0 && y > 0"),
    ("Length[{1, 2, 3}]", "3"),
    ("Length[f[a, b]]", "2"),
    ("Length[x]", "0"),
    # bounds and iterators that are not what they should be are reported, and the input stays
    ("Table[i, {i, n}]", "Table[i, {i, n}]", [ITERB]),
    ("Table[i, {i, 1, 3, 0}]", "Table[i, {i, 1, 3, 0}]", [ITERB]),
    ("Table[i, {i, 1, 3, 0}, {j, 2}]", "Table[i, {i, 1, 3, 0}, {j, 2}]", [ITERB]),
    ("Sum[i, {i, 1, 3, 0}]", "Sum[i, {i, 1, 3, 0}]", [ITERB.replace("Table", "Sum")]),
    ("Product[i, {i, 1, 3, 0}]", "Product[i, {i, 1, 3, 0}]", [ITERB.replace("Table", "Product")]),
    ("Table[i, {i, 1, x}]", "Table[i, {i, 1, x}]", [ITERB]),
    ('Range["a"]', "Range[a]", [RANGE]),
    ("Range[1, x]", "Range[1, x]", [RANGE]),
    ("Range[1, 5, 0]", "Range[1, 5, 0]", [RANGE]),
    ("Range[I]", "Range[I]", [RANGE]),
    ("Table[i, x]", "Table[i, x]", [ITFORM.format("x")]),
    ("Table[i, {1, 2}]", "Table[i, {1, 2}]", [ITFORM.format("{1, 2}")]),
    ("Table[i, {i, 1, 2, 3, 4}]", "Table[i, {i, 1, 2, 3, 4}]", [ITFORM.format("{i, 1, 2, 3, 4}")]),
]


test_iteration_output = language_test(CASES)


def test_a_symbolic_sum_that_sympy_cannot_close_stays():
    session = Session()
    assert session.run("Sum[f[k], {k, 1, n}]") == "Sum[f[k], {k, 1, n}]"


@pytest.mark.parametrize(
    "text, message",
    [
        ("Table[i, {i, 10^30}]", "Table::steps: An iteration of 10{zeros} steps is too long"),
        ("Table[x, {10^30}]", "Table::steps: An iteration of 10{zeros} steps is too long"),
        # a term without a closed form (a range of polynomial terms is summed in closed form)
        ("Sum[Sin[k], {k, 1, 10^30}]", "Sum::steps: An iteration of 10{zeros} steps is too long"),
        ("Range[10^30]", "Range::size: A list of 10{zeros} elements is too long to be built."),
    ],
)
def test_iterations_too_long_to_carry_out_are_reported_and_stay(text, message):
    session = Session()
    head = text.split("[")[0]
    assert session.run(text).startswith(head + "[")
    assert len(session.messages) == 1
    assert session.messages[0].startswith(message.format(zeros="0" * 29))
