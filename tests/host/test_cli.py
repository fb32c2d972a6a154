"""The norvex command, run as a user runs it: a subprocess with arguments, files and stdin."""

import pathlib
import subprocess
import sys

import pytest

import norvex
from norvex.cli import Prompt


def norvex_command(*arguments: str, stdin: str = "") -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, "-m", "norvex", *arguments],
        input=stdin,
        capture_output=True,
        text=True,
        timeout=120,
    )


def test_version():
    done = norvex_command("--version")
    assert done.returncode == 0
    assert done.stdout == f"norvex {norvex.__version__}\n"


def test_help_names_the_options():
    done = norvex_command("--help")
    assert done.returncode == 0
    for option in ("-e EXPR", "--form", "FILE", "--max-memory SIZE", "--version"):
        assert option in done.stdout


def test_each_input_prints_its_result_and_null_prints_nothing():
    done = norvex_command("-e", "x = f[a]", "-e", "x;", "-e", "{x, x}")
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == "f[a]\n{f[a], f[a]}\n"


def test_a_text_after_e_is_an_input_even_when_it_begins_with_a_minus():
    done = norvex_command("-e", "x = 2", "-e", "-x", "-e", "--x")
    assert (done.returncode, done.stderr, done.stdout) == (0, "", "2\n-2\n1\n")


def test_sum_at_the_command_line():
    done = norvex_command("-e", "Sum[k, {k, 1, n}]")
    assert done.stdout == "n (1 + n) / 2\n"
    assert done.returncode == 0


@pytest.mark.parametrize(
    "form, expected",
    [
        ("OutputForm", "{integer, x_}\n"),
        ("InputForm", '{"integer", x_}\n'),
        ("FullForm", 'List["integer", Pattern[x, Blank[]]]\n'),
        ("TeXForm", "\\{\\text{integer},x\\_\\}\n"),
    ],
)
def test_form_option(form, expected):
    done = norvex_command("--form", form, "-e", '{"integer", x_}')
    assert done.stdout == expected
    assert done.returncode == 0


def test_file_inputs_run_in_one_session(tmp_path):
    script = tmp_path / "inputs.nv"
    script.write_text("y = g[1];\n(* a comment *)\nh[y,\n  y]\n{%, %%}\n")
    done = norvex_command(str(script))
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == "h[g[1], g[1]]\n{h[g[1], g[1]], Null}\n"


def test_percent_names_earlier_results():
    done = norvex_command("-e", "f[1]", "-e", "g[2]", "-e", "{%, %%, %1}")
    assert done.stdout == "f[1]\ng[2]\n{g[2], f[1], f[1]}\n"


def test_stdin_is_read_as_a_file_when_it_is_not_a_terminal():
    done = norvex_command(stdin="y = g[1];\nh[y]\nf[x]\n")
    assert done.stdout == "h[g[1]]\nf[x]\n"
    assert done.returncode == 0


def test_messages_go_to_stderr():
    done = norvex_command("-e", "Message[Infinity::indet, x]; 1")
    assert done.stdout == "1\n"
    assert done.stderr == "Infinity::indet: Indeterminate expression x encountered.\n"
    assert done.returncode == 0


def test_syntax_error_shows_position_and_the_other_inputs_still_run():
    done = norvex_command("-e", "f[1]", "-e", "g[x]] + 1", "-e", "2")
    assert done.returncode == 1
    assert done.stdout == "f[1]\n2\n"
    assert done.stderr == (
        'norvex: -e input 2:\nSyntax error at line 1, column 5: unexpected "]"\ng[x]] + 1\n    ^\n'
    )


def test_syntax_error_in_a_file_names_the_file_and_line(tmp_path):
    script = tmp_path / "broken.nv"
    script.write_text("a = 1\nf[a,\n  b\n")
    done = norvex_command(str(script))
    assert done.returncode == 1
    assert done.stderr.startswith(f"norvex: {script}:\nSyntax error at line 2, column 2:")
    assert '"[" is not closed' in done.stderr


def test_unreadable_file():
    done = norvex_command("/nonexistent/inputs.nv")
    assert done.returncode == 1
    assert done.stderr.startswith("norvex: cannot read /nonexistent/inputs.nv:")


def test_unknown_form_is_a_usage_error():
    done = norvex_command("--form", "MatrixForm", "-e", "1")
    assert done.returncode == 2
    assert "invalid choice: 'MatrixForm'" in done.stderr


class Typed:
    """Lines typed at the prompt; KeyboardInterrupt stands for Ctrl-C, the end for Ctrl-D."""

    def __init__(self, *lines):
        self.lines = list(lines)
        self.prompts: list[str] = []

    def __call__(self, prompt: str) -> str:
        self.prompts.append(prompt)
        if not self.lines:
            raise EOFError
        line = self.lines.pop(0)
        if line is KeyboardInterrupt:
            raise KeyboardInterrupt
        return line


def test_prompt_numbers_inputs_and_continues_open_brackets(capsys):
    typed = Typed("f[x,", "  y]", "a;", "", "f[x]]", "{%1, %}")
    Prompt("OutputForm", typed).loop()
    out, err = capsys.readouterr()
    assert typed.prompts == [
        "In[1]:= ",
        "        ",
        "In[2]:= ",
        "In[3]:= ",
        "In[3]:= ",
        "In[3]:= ",
        "In[4]:= ",
    ]
    assert out == "Out[1]= f[x, y]\n\nOut[3]= {f[x, y], Null}\n\n\n"
    assert 'unexpected "]"' in err


def test_a_result_in_an_output_form_names_it_and_out_keeps_what_it_wraps(capsys):
    Prompt("OutputForm", Typed("MatrixForm[{{1, 2}, {3, 4}}]", "%")).loop()
    out, _ = capsys.readouterr()
    assert out == (
        "Out[1]//MatrixForm= 1   2\n                    3   4\n\nOut[2]= {{1, 2}, {3, 4}}\n\n\n"
    )


def test_ctrl_c_while_typing_drops_the_line(capsys):
    typed = Typed("f[x,", KeyboardInterrupt, "g[1]")
    Prompt("InputForm", typed).loop()
    out, _ = capsys.readouterr()
    assert "Out[1]= g[1]\n" in out
    assert "f[x" not in out


def test_an_input_over_several_lines_is_remembered_as_one(capsys):
    remembered = []
    typed = Typed("f[x,", "", "  y]", "g[1]")
    Prompt("OutputForm", typed, remember=remembered.append).loop()
    assert remembered == [["f[x,", "", "  y]"]]
    assert "Out[1]= f[x, y]" in capsys.readouterr().out


def test_a_reader_that_stops_early_ends_the_command_quietly():
    inputs = ["-e", "Table[i, {i, 1, 5000}]"] * 10
    with subprocess.Popen(
        [sys.executable, "-m", "norvex", *inputs],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    ) as process:
        assert process.stdout.readline().startswith("{1, 2, 3")
        process.stdout.close()
        assert process.wait(timeout=120) == 141
        assert process.stderr.read() == ""


def test_in_out_and_line_number_the_inputs():
    done = norvex_command(
        "-e", "x = 5", "-e", "x + 1", "-e", "{In[2], Out[1], %%, $Line}", "-e", "$Line = 10",
        "-e", "{$Line, Out[4]}",
    )  # fmt: skip
    assert done.stdout == "5\n6\n{6, 5, 5, 3}\n10\n{11, 10}\n"


@pytest.mark.parametrize(
    "arguments, code",
    [
        (["-e", "1", "-e", "Quit[3]", "-e", "2"], 3),
        (["-e", "Exit[]", "-e", "2"], 0),
        (["-e", "Quit", "-e", "2"], 0),
    ],
)
def test_quit_and_exit_end_the_command_with_their_code(arguments, code):
    done = norvex_command(*arguments)
    assert done.returncode == code
    assert "2" not in done.stdout


def test_quit_in_a_file_ends_it(tmp_path):
    script = tmp_path / "leave.nv"
    script.write_text("Print[1]\nIf[1 < 2, Quit[4]]\nPrint[2]\n")
    done = norvex_command(str(script))
    assert (done.stdout, done.returncode) == ("1\n", 4)


def test_help_requests_and_names():
    done = norvex_command("-e", "?Sin", "-e", "??Information", "-e", 'Names["StringJ*"]')
    assert done.stdout.startswith(
        "Sin[z]: the sine of z (in radians).\n\n"
        "Attributes[Sin] = {Listable, NumericFunction, Protected}\n"
    )
    assert "Options[Information] = {LongForm -> False}\n" in done.stdout
    assert done.stdout.endswith("{StringJoin}\n")


def test_help_on_a_definition_of_the_user():
    done = norvex_command("-e", "sq[x_] := x^2; sq[0] = 0", "-e", "?sq", "-e", "?Zq*")
    assert done.stdout == "0\nGlobal`sq\n\nsq[0] = 0\nsq[x_] := x^2\nNo names match Zq*\n"


def test_help_shows_the_usage_message_a_user_gave():
    done = norvex_command("-e", 'twice::usage = "twice[x] doubles x."', "-e", "?twice")
    assert done.stdout == "twice[x] doubles x.\ntwice[x] doubles x.\n"


def test_help_on_an_unknown_name():
    done = norvex_command("-e", "?neverMentioned")
    assert (done.stdout, done.stderr) == (
        "",
        "Information::notfound: Symbol neverMentioned not found.\n",
    )


def test_version_symbols():
    done = norvex_command("-e", "$VersionNumber", "-e", "$Version")
    assert done.stdout.splitlines()[0] == "0.1"
    assert done.stdout.splitlines()[1].startswith(f"norvex {norvex.__version__} (Python 3.")


def test_a_graphics_result_at_the_prompt_is_drawn_into_a_picture_file(capsys):
    pytest.importorskip("matplotlib")
    Prompt("OutputForm", Typed("Plot[Sin[x], {x, 0, 1}]", "1 + 1")).loop()
    out = capsys.readouterr().out
    assert "Out[1]= -Graphics-\n" in out and "Out[2]= 2\n" in out
    (line,) = [line for line in out.splitlines() if "(picture: " in line]
    path = pathlib.Path(line.split("(picture: ")[1].rstrip(")"))
    assert path.name == "Out-1.png"
    assert path.read_bytes().startswith(b"\x89PNG")


@pytest.mark.parametrize(
    "size, shown", [("1.5G", "1610612736\n"), ("500M", "524288000\n"), ("123456789", "123456789\n")]
)
def test_max_memory_sets_the_cap_of_the_session(size, shown):
    done = norvex_command("--max-memory", size, "-e", "$MaxMemory")
    assert (done.returncode, done.stdout) == (0, shown)


@pytest.mark.parametrize("size", ["12Q", "0", "-5M", "lots"])
def test_max_memory_refuses_what_is_no_size(size):
    done = norvex_command(f"--max-memory={size}", "-e", "1")
    assert done.returncode == 2
    assert f"argument --max-memory: not a size: '{size}'" in done.stderr
