"""Messages: their repeats stop after three in one evaluation, Off and On turn them off and on,
Quiet silences them, Check notices them."""

from tests.language.table import language_test

INFY = "Power::infy: Infinite expression 1 / 0 encountered."
STOP = "General::stop: Further output of Power::infy will be suppressed during this calculation."

test_repeats = language_test(
    [
        ("Do[1/0, {2}]", None, [INFY, INFY]),
        ("Do[1/0, {3}]", None, [INFY, INFY, INFY, STOP]),
        ("Do[1/0, {10}]", None, [INFY, INFY, INFY, STOP]),
        ("Do[1/0; 1/0, {10}]; 1/0", "ComplexInfinity", [INFY, INFY, INFY, STOP]),
        # each message has its count
        (
            'f::a = "a"; f::b = "b"; Do[Message[f::a]; Message[f::b], {4}]',
            None,
            [
                "f::a: a",
                "f::b: b",
                "f::a: a",
                "f::b: b",
                "f::a: a",
                "General::stop: Further output of f::a will be suppressed during this calculation.",
                "f::b: b",
                "General::stop: Further output of f::b will be suppressed during this calculation.",
            ],
        ),  # fmt: skip
        # the count starts again with each input
        ("Do[1/0, {3}]\nDo[1/0, {2}]", None, [INFY, INFY, INFY, STOP, INFY, INFY]),
        ("Off[General::stop]; Do[1/0, {4}]", None, [INFY, INFY, INFY, INFY]),
    ]
)

test_off_on = language_test(  # fmt: skip
    [
        ("Off[Power::infy]; 1/0", "ComplexInfinity"),
        ("Off[Power::infy]\nOn[Power::infy]; 1/0", "ComplexInfinity", [INFY]),
        ("Off[Power::infy, Foo::bar]; {1/0, 1/0}", "{ComplexInfinity, ComplexInfinity}"),
        ("Off[{Power::infy, Foo::bar}]; 1/0", "ComplexInfinity"),
        # General::tag stands for the tag of every symbol
        (
            "Off[General::argx]; Identity[1, 2]",
            "Identity[1, 2]",
        ),
        ("Off[1 + x]", None, ["Off::name: 1 + x is not a message name."]),
        # a symbol alone: all its messages, its own and those it shares with General
        ("Off[Power]; {1/0, 0^0}", "{ComplexInfinity, Indeterminate}"),
        ("Off[Sin]; Sin[1, 2]", "Sin[1, 2]"),
        (
            "Off[Power]; Sin[1, 2]",
            "Sin[1, 2]",
            ["Sin::argx: Sin called with 2 arguments; 1 argument is expected."],
        ),
        ("Off[Power]\nOn[Power]; 1/0", "ComplexInfinity", [INFY]),
        ("Off[Power::infy]\nOn[Power]; 1/0", "ComplexInfinity", [INFY]),
    ]
)

test_quiet = language_test(
    [
        ("Quiet[1/0]", "ComplexInfinity"),
        ("Quiet[1/0, Power::infy]", "ComplexInfinity"),
        ("Quiet[1/0, {Foo::bar, Power::infy}]", "ComplexInfinity"),
        ("Quiet[1/0, Foo::bar]", "ComplexInfinity", [INFY]),
        ("Quiet[1/0, All]", "ComplexInfinity"),
        ("Quiet[1/0, None]", "ComplexInfinity", [INFY]),
        ("Quiet[1/0]; 1/0", "ComplexInfinity", [INFY]),
        ("Quiet[Do[1/0, {5}]]; 1/0", "ComplexInfinity", [INFY]),
        (
            "Quiet[1/0, 3]",
            "Quiet[1 / 0, 3]",
            [
                "Quiet::anmlist: Argument 3 at position 2 is expected to be All, None, "
                "a message name, or a list of message names."
            ],
        ),
    ]
)

test_check = language_test(
    [
        ('Check[1/0, "failed"]', "failed", [INFY]),
        ('Check[1 + 1, "failed"]', "2"),
        ('Check[1/0, "failed", Power::infy]', "failed", [INFY]),
        ('Check[1/0, "failed", Foo::bar]', "ComplexInfinity", [INFY]),
        ('Check[1/0, "failed", {Foo::bar, Power::infy}]', "failed", [INFY]),
        # a message silenced inside Check is not seen by it; one silenced outside is
        ("Check[Quiet[1/0], failed]", "ComplexInfinity"),
        ("Quiet[Check[1/0, failed]]", "failed"),
        ("Off[Power::infy]; Check[1/0, failed]", "ComplexInfinity"),
        ("Check[Print[1], failed]", None),
        ("Check[x = 1; 1/0; x = 2, failed]; x", "2", [INFY]),
    ]
)
