"""Ordinary programs written in the language, run unchanged through the `norvex` command.

Each `programs/NAME.nx` is run as `norvex NAME.nx`; what it prints must be `programs/NAME.out`
exactly, and its messages (standard error) `programs/NAME.err`, or nothing when that file is
absent.
"""

import pathlib
import subprocess
import sys

import pytest

from tests.conftest import ROOT

PROGRAMS = sorted((pathlib.Path(__file__).parent / "programs").glob("*.nx"))


@pytest.mark.parametrize("program", PROGRAMS, ids=[path.stem for path in PROGRAMS])
def test_program_prints_what_it_should(program: pathlib.Path) -> None:
    run = subprocess.run(
        [sys.executable, "-m", "norvex", str(program)],
        cwd=ROOT,
        capture_output=True,
        text=True,
        timeout=300,
    )
    errors = program.with_suffix(".err")
    expected_errors = errors.read_text() if errors.exists() else ""
    assert (run.stdout, run.stderr) == (program.with_suffix(".out").read_text(), expected_errors)
    assert run.returncode == 0
