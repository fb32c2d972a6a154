"""The embedding API: a Session evaluates texts and shows results as a user reads them."""

import subprocess
import sys

import pytest

import norvex
from norvex.core.atoms import Integer
from norvex.core.parser import SyntaxError_
from norvex.core.symbols import Symbol, SymbolNull
from norvex.session import Session


@pytest.fixture
def session():
    return Session()


def test_norvex_session_is_the_session_class():
    assert norvex.Session is Session


def test_run_gives_output_form_text_and_none_for_null(session):
    assert session.run("x = f[a]") == "f[a]"
    assert session.run("x;") is None
    assert session.run("{x, x}") == "{f[a], f[a]}"
    assert session.run('{"s", x}', "InputForm") == '{"s", f[a]}'


def test_evaluate_gives_the_element_and_format_its_text(session):
    result = session.evaluate("g[x_, 3]")
    assert result.head is Symbol("Global`g")
    assert session.format(result) == "g[x_, 3]"
    assert session.format(result, "FullForm") == "g[Pattern[x, Blank[]], 3]"
    assert session.evaluate("") is SymbolNull


def test_every_input_of_a_text_is_evaluated_the_last_is_the_result(session):
    assert session.evaluate("a = 5\nb = a\n{a, b}") == session.evaluate("{5, 5}")
    assert session.line_number == 4


def test_messages_of_the_last_input(session):
    assert session.evaluate("Message[Infinity::indet, x]; 1") == Integer(1)
    assert session.messages == ["Infinity::indet: Indeterminate expression x encountered."]
    session.evaluate("2")
    assert session.messages == []


def test_messages_reach_the_callback_as_they_come():
    reported = []
    session = Session(on_message=reported.append)
    session.evaluate("Message[Infinity::indet, y]")
    assert reported == ["Infinity::indet: Indeterminate expression y encountered."]


def test_percent_and_out_numbering(session):
    session.evaluate("f[1]")
    session.evaluate("g[2]")
    assert session.run("{%, %%, %1, %2}") == "{g[2], f[1], f[1], g[2]}"
    assert session.line_number == 3
    assert session.outputs[3] == session.evaluate("%")


def test_syntax_error_raises_and_counts_no_line(session):
    with pytest.raises(SyntaxError_) as raised:
        session.evaluate("f[1]]")
    assert raised.value.position == 4
    assert session.line_number == 0


def test_sessions_keep_their_own_definitions():
    first, second = Session(), Session()
    first.evaluate("v = 1")
    assert second.run("v") == "v"
    assert first.run("v") == "1"


# What a user reads for the pattern examples: display rules, forms and held results.
SHOWN = [
    ("Blank[]", "_"),
    ("Blank[Integer]", "_Integer"),
    ("BlankSequence[]", "__"),
    ("BlankNullSequence[Integer]", "___Integer"),
    ("Optional[Blank[]]", "_."),
    ("Optional[Pattern[s, Blank[]]]", "s_."),
    ("x:_ // FullForm", "Pattern[x, Blank[]]"),
    ("_:d // FullForm", "Optional[Blank[], d]"),
    ("x:_+y_:d // FullForm", "Pattern[x, Plus[Blank[], Optional[Pattern[y, Blank[]], d]]]"),
    ("FullForm[s_.]", "Optional[Pattern[s, Blank[]]]"),
    ("MatchQ[a + b, _]", "True"),
    ("MatchQ[f[1, 2], f[_]]", "False"),
    (
        '{42, 1.0, x} /. {_Integer -> "integer", _Real -> "real"} // InputForm',
        '{"integer", "real", x}',
    ),  # fmt: skip
    ("f[1, 2, 3] /. f[x__] -> x", "Sequence[1, 2, 3]"),
    ("MatchQ[f[], f[___]]", "True"),
]


@pytest.mark.parametrize("text, shown", SHOWN)
def test_results_are_shown_as_users_read_them(session, text, shown):
    assert session.run(text) == shown


def test_a_session_leaves_the_interpreter_settings_as_it_found_them():
    # The program around an embedded session keeps Python's own recursion limit and cap on
    # integer text; the session still evaluates deep recursions and shows integers of any length.
    script = (
        "import sys\n"
        "before = (sys.getrecursionlimit(), sys.get_int_max_str_digits())\n"
        "from norvex.session import Session\n"
        "session = Session()\n"
        "depth = session.run('f[0] = 0; f[n_] := 1 + f[n - 1]; f[200]')\n"
        "shown = session.run('10^5000')\n"
        "read_back = session.run(shown + ' - 10^5000')\n"
        "after = (sys.getrecursionlimit(), sys.get_int_max_str_digits())\n"
        "print(before == after, depth, len(shown), read_back)\n"
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.stdout.split() == ["True", "200", "5001", "0"], done.stderr


@pytest.mark.parametrize(
    "definition, text, in_its_session, elsewhere",
    [
        ("Format[p[x_]] := {x}", "p[1] + 1", "1 + {1}", "1 + p[1]"),
        ('MakeBoxes[q[x_], form_] := "Q"', "{q[1], 2}", "{Q, 2}", "{q[1], 2}"),
        ("SetAttributes[f, NumericFunction]", "NumericQ[f[1]]", "True", "False"),
    ],
)
def test_what_one_session_defines_shows_in_it_alone(definition, text, in_its_session, elsewhere):
    defining, other = Session(), Session()
    defining.run(definition)
    assert (defining.run(text), other.run(text)) == (in_its_session, elsewhere)
    # a session made afterwards starts afresh as well
    assert Session().run(text) == elsewhere


def test_a_history_length_bounds_what_a_long_session_keeps(session):
    session.run("$HistoryLength = 3")
    for k in range(50):
        session.run(f"Message[General::argx, f, {k}]; Range[{k}]")
    kept = [
        [rule for rule in session.definitions.get_downvalues(name) if not rule.system]
        for name in ("System`In", "System`Out")
    ]
    assert [len(rules) for rules in kept] == [3, 3]
    assert (sorted(session.outputs), len(session.evaluation.messages)) == ([49, 50, 51], 1)
    assert session.run("{Length[%], Length[%%%], Out[48]}") == "{49, 47, Out[48]}"
