"""Pseudorandom numbers: their ranges and shapes, their messages, and seeds that make them
repeat within a session and only there."""

from norvex.session import Session
from tests.language.table import language_test

_ALL = "Apply[And, Map[{test} &, {values}]]"

test_random_forms = language_test(
    [
        # values fall in their range
        (_ALL.format(test="# == 0 || # == 1", values="Table[RandomInteger[], {50}]"), "True"),
        (_ALL.format(test="0 <= # <= 10", values="RandomInteger[10, 200]"), "True"),
        (_ALL.format(test="-3 <= # <= 0", values="RandomInteger[-3, 50]"), "True"),
        (_ALL.format(test="1 <= # <= 6", values="RandomInteger[{1, 6}, 200]"), "True"),
        (_ALL.format(test="IntegerQ[#]", values="RandomInteger[{1, 6}, 20]"), "True"),
        (_ALL.format(test="0 <= # && # < 1", values="Table[RandomReal[], {100}]"), "True"),
        (_ALL.format(test="-2 <= # <= Pi", values="RandomReal[{-2, Pi}, 100]"), "True"),
        ("Head[RandomReal[5]]", "Real"),
        ("Map[Length, RandomReal[{0, 1}, {2, 3}]]", "{3, 3}"),
        ("Length[RandomInteger[{1, 6}, {4, 2}]]", "4"),
        ("RandomInteger[5, 0]", "{}"),
        (
            _ALL.format(test="# === a || # === b || # === c", values="RandomChoice[{a, b, c}, 30]"),
            "True",
        ),
        ("RandomChoice[{0, 1} -> {heads, tails}, 3]", "{tails, tails, tails}"),
        ("RandomChoice[{x}]", "x"),
        (
            "s = RandomSample[Range[10]]; {Length[s], Apply[Plus, s], Apply[Times, s]}",
            "{10, 55, 3628800}",
        ),
        ("Length[RandomSample[Range[10], 3]]", "3"),
        ("s = RandomSample[{a, b}, 5]; {Length[s], Apply[Times, s]}", "{2, a b}"),
        ("s = RandomSample[{0, 1, 1} -> {a, b, c}, 3]; {Length[s], Apply[Times, s]}", "{2, b c}"),
        # a seed makes the draws repeat
        (
            "draw := {RandomInteger[{1, 6}, 5], RandomReal[], RandomSample[Range[5]]};"
            " SeedRandom[42]; a = draw; SeedRandom[42]; a == draw",
            "True",
        ),
        ('SeedRandom["word"]; a = RandomReal[]; SeedRandom["word"]; a == RandomReal[]', "True"),
        ("SeedRandom[1]; a = RandomReal[]; SeedRandom[2]; a == RandomReal[]", "False"),
        ("SeedRandom[5]", None),
    ]
)

test_random_messages = language_test(
    [
        (
            "RandomInteger[{1, 2.5}]",
            "RandomInteger[{1, 2.5}]",
            [
                "RandomInteger::unifr: The endpoints specified by {1, 2.5} for the endpoints "
                "of the discrete uniform distribution range are not integers."
            ],
        ),
        (
            "RandomReal[x]",
            "RandomReal[x]",
            [
                "RandomReal::unifr: The endpoints specified by x for the endpoints of the "
                "uniform distribution range are not real valued."
            ],
        ),
        (
            "RandomInteger[5, -1]",
            "RandomInteger[5, -1]",
            [
                "RandomInteger::array: The array dimensions -1 given in position 2 of "
                "RandomInteger[5, -1] should be a list of non-negative machine-sized integers "
                "giving the dimensions for the result."
            ],
        ),
        (
            "RandomInteger[5, 10^9]",
            "RandomInteger[5, 1000000000]",
            ["RandomInteger::size: An array of 1000000000 elements is too large to be built."],
        ),
        (
            "RandomChoice[{}]",
            "RandomChoice[{}]",
            [
                "RandomChoice::lrwl: The items for choice {} should be a list or a rule weights "
                "-> choices."
            ],
        ),
        (
            "RandomChoice[{1, 2} -> {a}]",
            "RandomChoice[{1, 2} -> {a}]",
            [
                "RandomChoice::wghtv: The weights on the left-hand side of {1, 2} -> {a} has "
                "to be a list of non-negative numbers with the same length as the list of "
                "items on the right-hand side."
            ],
        ),
        (
            "SeedRandom[1.5]",
            "SeedRandom[1.5]",
            ["SeedRandom::seed: The seed 1.5 should be an integer or a string."],
        ),
    ]
)


def test_each_session_draws_from_its_own_seed() -> None:
    first, second, other = Session(), Session(), Session()
    first.run("SeedRandom[7]")
    second.run("SeedRandom[7]")
    draws = "RandomInteger[10^6, 5]"
    expected = first.run(draws)
    # seeding and drawing in another session leaves the second one where it was
    other.run(f"SeedRandom[7]; {draws}; SeedRandom[8]")
    assert second.run(draws) == expected
