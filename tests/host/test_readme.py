"""The README's tour, run as a newcomer pastes it: every `$ ./norvex ...` line with the
output shown under it, and the Python session."""

import doctest
import re
import shlex
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
README = (ROOT / "README.md").read_text(encoding="utf-8")
_BLOCK = re.compile(r"```(\w*)\n(.*?)```", re.S)


def tour_commands() -> list[tuple[str, str]]:
    """(command line, output shown) for each `$ ./norvex` line of the README's blocks."""
    commands = []
    for _, body in _BLOCK.findall(README):
        lines = body.splitlines()
        for index, line in enumerate(lines):
            if not line.startswith("$ ./norvex "):
                continue
            shown = []
            for following in lines[index + 1 :]:
                if following.startswith("$ "):
                    break
                shown.append(following)
            commands.append((line[2:], "\n".join(shown).rstrip("\n") + "\n"))
    return commands


def test_the_tour_has_the_commands_and_the_python_session():
    assert tour_commands()
    assert any(kind == "python" for kind, _ in _BLOCK.findall(README))


@pytest.mark.parametrize("command, shown", tour_commands(), ids=lambda value: value[:50])
def test_a_tour_line_prints_what_the_readme_shows(command, shown, tmp_path):
    arguments = shlex.split(command)[1:]
    done = subprocess.run(
        [sys.executable, "-m", "norvex", *arguments],
        capture_output=True,
        text=True,
        cwd=tmp_path,
        timeout=120,
    )
    assert (done.stdout, done.stderr, done.returncode) == (shown, "", 0)


def test_the_python_session_of_the_readme():
    sessions = [body for kind, body in _BLOCK.findall(README) if kind == "python"]
    parser = doctest.DocTestParser()
    for number, body in enumerate(sessions):
        test = parser.get_doctest(body, {}, f"README python block {number}", "README.md", 0)
        runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
        runner.run(test)
        assert runner.failures == 0


def test_the_two_commands_come_first_among_the_commands():
    commands = README.split("## Commands", 1)[1]
    first_block = _BLOCK.search(commands).group(2)
    assert first_block.splitlines()[:2] == ["./norvex -e 'Sum[k, {k, 1, n}]'", "make test"]
