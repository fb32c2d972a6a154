"""The command with its standard streams closed, full or cut off: it ends quietly with the
usual exit status or goes on with the streams that work, never with a traceback."""

import shlex
import subprocess
import sys

import pytest

from tests.conftest import ROOT

NORVEX = f"{shlex.quote(sys.executable)} -m norvex"


def _run(command: str) -> subprocess.CompletedProcess:
    return subprocess.run(
        ["bash", "-c", command], cwd=ROOT, capture_output=True, text=True, timeout=120
    )


@pytest.mark.parametrize(
    "redirection, status, out, err",
    [
        # messages cannot be shown: the results still are
        ("2>&-", 0, "ComplexInfinity\n4\n", ""),
        ("2>/dev/full", 0, "ComplexInfinity\n4\n", ""),
        # results cannot be written: one line says so
        (
            ">/dev/full",
            1,
            "",
            "Power::infy: Infinite expression 1 / 0 encountered.\n"
            "norvex: cannot write the results: No space left on device\n",
        ),
        ("<&-", 0, "ComplexInfinity\n4\n", "Power::infy: Infinite expression 1 / 0 encountered.\n"),
    ],
)
def test_a_stream_that_cannot_be_used(redirection, status, out, err):
    run = _run(f"{NORVEX} -e '1/0' -e '2 + 2' {redirection}")
    assert (run.returncode, run.stdout, run.stderr) == (status, out, err)


def test_closed_standard_input_at_the_prompt_is_an_empty_input():
    run = _run(f"{NORVEX} <&-")
    assert (run.returncode, run.stdout, run.stderr) == (0, "", "")


def test_printing_into_a_closed_pipe_stops_at_once_and_quietly():
    run = _run(f"{NORVEX} -e 'Do[Print[i], {{i, 10^5}}]; 1' | head -n 2; echo $PIPESTATUS")
    assert run.stdout == "1\n2\n141\n"
    assert run.stderr == ""
