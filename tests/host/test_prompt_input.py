"""The prompt without a terminal: whether an input typed line by line goes on, what a long
pasted input costs, and a result too big to be shown."""

import pytest

from norvex.prompt import Prompt
from norvex.prompt.continuation import OpenInput


@pytest.mark.parametrize(
    "text, still_open",
    [
        ("f[x", True),
        ("f[x]", False),
        ("{1, (2 + 3", True),
        ('"a [ string', True),
        ('"a \\" quote [" ', False),
        ("(* a comment [ ", True),
        ("(* (* nested *) still", True),
        ("(* (* nested *) *) x", False),
        ("a + (", False),  # the parser decides what a last "(" begins
        ("f[x]]", False),  # too many closings: the parser reports them
        ("x = 1\n", False),
    ],
)
def test_open_brackets_strings_and_comments(text, still_open):
    assert OpenInput().is_open(text) is still_open


def test_a_growing_text_is_followed_line_by_line_and_a_new_one_from_its_start():
    follow = OpenInput()
    text = ""
    for line, still_open in [("f[", True), ("(* ] *)", True), ('"]"', True), ("]", False)]:
        text += line + "\n"
        assert follow.is_open(text) is still_open
    assert follow.is_open("g[1]") is False
    assert follow.is_open("g[(*") is True


def test_a_long_pasted_input_is_parsed_once_at_its_end():
    lines = ["total = Plus["] + [f"  {k}," for k in range(2000)] + ["  0]"]
    given = iter(lines)

    def read_line(prompt):
        try:
            return next(given)
        except StopIteration:
            raise EOFError from None

    prompt = Prompt("OutputForm", read_line=read_line)
    session = prompt.runner.session
    parsed = []
    parse = session.parse
    session.parse = lambda text: parsed.append(text) or parse(text)
    inputs = prompt.read_input()
    assert (len(parsed), prompt.runner.result_text(inputs[0])) == (1, str(sum(range(2000))))


def test_a_result_too_big_to_show_is_aborted_and_the_prompt_goes_on(monkeypatch, capsys):
    prompt = Prompt("OutputForm")
    session = prompt.runner.session

    def no_memory(*args):
        raise MemoryError

    monkeypatch.setattr(session, "format", no_memory)
    assert prompt.runner.result_text(session.parse("Range[3]")[0]) == "$Aborted"
    assert capsys.readouterr().err.startswith("General::nomem: The current computation was")
    monkeypatch.undo()
    assert prompt.runner.result_text(session.parse("1 + 1")[0]) == "2"
