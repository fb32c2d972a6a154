"""Shared by the test suite: where the tree is, and which compiled modules it delivers."""

import os
import pathlib
import signal
import subprocess
import sys

import pytest

# The language tables' runner asserts on behalf of the tests: show its comparisons in full.
pytest.register_assert_rewrite("tests.language.table")

ROOT = pathlib.Path(__file__).resolve().parent.parent

# The tests of Ctrl-C press it in this process and in the children they start. A shell that
# runs the suite in the background starts it with SIGINT ignored, which Python and every child
# would keep (Ctrl-C then does nothing, and those tests wait for ever): the suite takes SIGINT
# as a Python program run in the foreground does, and the children it starts get it too.
if signal.getsignal(signal.SIGINT) is signal.SIG_IGN:
    signal.signal(signal.SIGINT, signal.default_int_handler)

# Short name -> (dotted module name, C++ source relative to the repository root).
DELIVERABLES = {
    "rules": ("norvex.core.rules", "native/core/rules.cpp"),
    "basic": ("norvex.builtin.patterns.basic", "native/builtin/patterns/basic.cpp"),
    "defaults": ("norvex.builtin.patterns.defaults", "native/builtin/patterns/defaults.cpp"),
    "test": ("norvex.eval.test", "native/eval/test.cpp"),
    "arithmetic": ("norvex.builtin.arithmetic", "native/builtin/arithmetic.cpp"),
    "walks": ("norvex.builtin.walks", "native/builtin/walks.cpp"),
}


def run_python(code: str, env: dict | None = None) -> subprocess.CompletedProcess:
    """Runs `code` in a fresh interpreter of this venv, from the repository root."""
    return subprocess.run(
        [sys.executable, "-c", code],
        cwd=ROOT,
        env={**os.environ, **(env or {})},
        capture_output=True,
        text=True,
        timeout=300,
    )


@pytest.fixture
def python():
    return run_python
