"""The prompt as a user at a terminal meets it: driven through a pseudo-terminal."""

import re
import signal
import sys
import time

import pytest

from norvex.prompt.completion import completions, word_before
from norvex.prompt.wrap import break_lines
from norvex.session import Session

pexpect = pytest.importorskip("pexpect")
# the child execs the command at once, so the fork of a threaded test worker is safe
pytestmark = pytest.mark.filterwarnings("ignore:This process .* is multi-threaded")

TIMEOUT = 60
# what the terminal shows, without the colours and cursor moves of the line editor
_CONTROL = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b[>=]|\r")


def spawn_prompt(home):
    child = pexpect.spawn(
        sys.executable,
        ["-m", "norvex"],
        env={"HOME": str(home), "TERM": "xterm", "PROMPT_TOOLKIT_NO_CPR": "1"},
        encoding="utf-8",
        timeout=TIMEOUT,
        dimensions=(40, 60),
    )
    child.expect(r"In\[1\]:=")
    return child


@pytest.fixture
def prompt(tmp_path):
    child = spawn_prompt(tmp_path)
    yield child
    child.close(force=True)


def shown(child) -> str:
    return _CONTROL.sub("", child.before)


def test_an_input_over_lines_its_result_and_the_history_file(prompt, tmp_path):
    prompt.send("f[x,\r")
    prompt.send("y]\r")
    prompt.expect(r"In\[2\]:=")
    assert "Out[1]= f[x, y]" in shown(prompt)
    assert "+f[x,\n+y]" in (tmp_path / ".norvex_history").read_text()


@pytest.mark.parametrize("ending", [signal.SIGTERM, signal.SIGHUP])
def test_a_prompt_ended_by_a_signal_keeps_the_history_of_its_session(prompt, tmp_path, ending):
    prompt.send("kept = 1\r")
    prompt.expect(r"In\[2\]:=")
    prompt.send("While[True]\r")
    time.sleep(0.5)
    prompt.kill(ending)
    prompt.expect(pexpect.EOF)
    history = (tmp_path / ".norvex_history").read_text()
    assert "+kept = 1\n" in history and "+While[True]\n" in history


def test_a_history_file_that_cannot_be_written_does_not_end_the_prompt(tmp_path):
    (tmp_path / ".norvex_history").mkdir()
    child = spawn_prompt(tmp_path)
    try:
        child.send("1 + 1\r")
        child.expect(r"In\[2\]:=")
        assert "Out[1]= 2" in shown(child)
    finally:
        child.close(force=True)


def test_tab_completes_a_name(prompt):
    prompt.send("StringJo\t")
    prompt.expect_exact("in")
    prompt.send('["a", "b"]\r')
    prompt.expect(r"In\[2\]:=")
    assert "Out[1]= ab" in shown(prompt)


def test_help_and_out(prompt):
    prompt.send("?Sin\r")
    prompt.expect_exact("Sin[z]: the sine of z (in radians).")
    prompt.expect_exact("Attributes[Sin] = {Listable, NumericFunction, Protected}")
    prompt.send("6 * 7\r")
    prompt.expect(r"In\[3\]:=")
    prompt.send("Out[2] + 1\r")
    prompt.expect(r"In\[4\]:=")
    assert "Out[3]= 43" in shown(prompt)


def test_long_results_are_broken_at_the_width_of_the_terminal(prompt):
    prompt.send("Range[30]^2\r")
    prompt.expect(r"In\[2\]:=")
    lines = [line for line in shown(prompt).splitlines() if line.strip()]
    body = lines[lines.index(next(line for line in lines if line.startswith("Out[1]= "))) :]
    assert len(body) > 1
    assert all(len(line) <= 60 for line in body)
    assert body[1].startswith("        ")


def test_ctrl_c_aborts_an_evaluation_and_the_prompt_goes_on(prompt):
    prompt.send("While[True, 1]\r")
    # the loop has to be running when Ctrl-C comes: again until it has been
    time.sleep(1)
    for _ in range(10):
        prompt.sendintr()
        if prompt.expect_exact(["Out[1]= $Aborted", pexpect.TIMEOUT], timeout=3) == 0:
            break
    else:
        pytest.fail("Ctrl-C did not abort the evaluation")
    prompt.expect(r"In\[2\]:=")
    prompt.send("1 + 1\r")
    prompt.expect(r"In\[3\]:=")
    assert "Out[2]= 2" in shown(prompt)


@pytest.mark.parametrize("leave, code", [("Quit[]", 0), ("Exit[3]", 3), ("Quit", 0)])
def test_quit_and_exit_leave_with_their_code(prompt, leave, code):
    prompt.send(leave + "\r")
    prompt.expect(pexpect.EOF)
    prompt.close()
    assert prompt.exitstatus == code


def test_ctrl_d_leaves(prompt):
    prompt.sendeof()
    prompt.expect(pexpect.EOF)
    prompt.close()
    assert prompt.exitstatus == 0


def test_completion_offers_builtins_and_definitions_only():
    session = Session()
    session.evaluate("myValue = 1; myFunction[x_] := x; myUnused")
    assert completions(session.definitions, "my") == ["myFunction", "myValue"]
    assert completions(session.definitions, "StringJ") == ["StringJoin"]
    assert word_before("f[StringJ") == "StringJ"


def test_breaking_keeps_short_lines_and_breaks_long_ones_at_operators():
    assert break_lines("{1, 2, 3}", 0) == "{1, 2, 3}"
    assert break_lines("a + bb + ccc + dddd", 10) == "a + bb\n+ ccc\n+ dddd"
    assert break_lines("{aaaa, bbbb, cccc}", 12) == "{aaaa, bbbb,\ncccc}"
    assert break_lines("x" * 30, 10) == "x" * 30


def test_the_lexer_colours_what_the_user_types():
    from pygments.token import Comment, Name, Number, String

    from norvex.prompt.lexer import NorvexLexer

    tokens = [
        (kind, text)
        for kind, text in NorvexLexer().get_tokens('f[x_, 2.5] (* note *) "s" #1')
        if text.strip()
    ]
    assert (Name.Function, "f") in tokens
    assert (Name.Variable, "x_") in tokens
    assert (Number, "2.5") in tokens
    assert any(kind in Comment and "note" in text for kind, text in tokens)
    assert (String, "s") in tokens
    assert (Name.Variable, "#1") in tokens
    marked = type("Marked", (NorvexLexer,), {"builtin_names": frozenset({"Sin"})})
    assert (Name.Builtin, "Sin") in list(marked().get_tokens("Sin[x] + sin[x]"))
    assert (Name.Function, "sin") in list(marked().get_tokens("Sin[x] + sin[x]"))
