"""Generated programs, well-formed and broken, run through the Session API and the command line
in child processes: none may crash the process, end in a Python exception, report a Python
exception inside a builtin, or run past its time limit; and the native evaluation loop and the
Python one (NORVEX_PURE_PYTHON=1) show the same result and messages for each program. A failure
names the (shrunk) program.

The budget is fixed for `make test` (derandomized, so every run tries the same programs) and
larger under `make fuzz` (NORVEX_FUZZ_EXAMPLES).
"""

import json
import os
import selectors
import subprocess
import sys

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from norvex.session import Session
from tests.conftest import ROOT
from tests.fuzz.programs import UNSAFE, broken_programs, programs

EXAMPLES = int(os.environ.get("NORVEX_FUZZ_EXAMPLES", "200"))
# Seconds one program may take before it counts as a hang.
TIME_LIMIT = float(os.environ.get("NORVEX_FUZZ_TIME_LIMIT", "30"))


def _builtin_names() -> list[str]:
    definitions = Session().definitions
    names = [
        name[len("System`") :]
        for name in definitions.builtin
        if name.startswith("System`") and not name[len("System`") :].startswith("$")
    ]
    return sorted(name for name in names if name not in UNSAFE)


BUILTINS = _builtin_names()


# Programs that read the clock, the machine or a random source may show other things each run.
_UNREPEATABLE = ("Random", "Time", "Date", "Memory", "$", "Timing", "Pause", "Unique", "Hash")


def repeatable(text: str) -> bool:
    return not any(word in text for word in _UNREPEATABLE)


class Worker:
    """The child process evaluating programs (tests/fuzz/worker.py), restarted after a crash;
    `pure` runs it with the Python evaluation loop."""

    def __init__(self, pure: bool = False):
        self.process = None
        self.env = {**os.environ, "NORVEX_PURE_PYTHON": "1" if pure else "0"}

    def _start(self):
        self.process = subprocess.Popen(
            [sys.executable, "-m", "tests.fuzz.worker"],
            cwd=ROOT,
            env=self.env,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            text=True,
        )

    def run(self, text: str) -> tuple[str | None, list | None]:
        """(problem, outcome) of `text`, as tests/fuzz/worker.py describes them."""
        if self.process is None or self.process.poll() is not None:
            self._start()
        self.process.stdin.write(json.dumps(text) + "\n")
        self.process.stdin.flush()
        selector = selectors.DefaultSelector()
        selector.register(self.process.stdout, selectors.EVENT_READ)
        ready = selector.select(TIME_LIMIT)
        selector.close()
        if not ready:
            self.stop()
            return f"no answer within {TIME_LIMIT} s", None
        line = self.process.stdout.readline()
        if not line:
            code = self.process.wait()
            self.process = None
            return f"the process ended (exit status {code})", None
        answer = json.loads(line)
        return answer["problem"], answer["outcome"]

    def stop(self):
        if self.process is not None:
            self.process.kill()
            self.process.wait()
            self.process = None


@pytest.fixture(scope="module")
def worker():
    running = Worker()
    yield running
    running.stop()


@pytest.fixture(scope="module")
def pure_worker():
    running = Worker(pure=True)
    yield running
    running.stop()


_SETTINGS = settings(
    max_examples=EXAMPLES,
    derandomize=True,
    deadline=None,
    database=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large],
)


@_SETTINGS
@given(st.one_of(programs(BUILTINS), broken_programs(BUILTINS)))
def test_generated_programs_run_as_the_language_says(worker, pure_worker, text):
    problem, outcome = worker.run(text)
    assert problem is None, text
    if outcome is None or not repeatable(text):
        return
    pure_problem, pure_outcome = pure_worker.run(text)
    assert pure_problem is None, text
    if pure_outcome is not None:
        assert outcome == pure_outcome, f"the two evaluation loops differ on {text}"


def test_generated_programs_through_the_command_line():
    """A batch of programs as -e inputs of one `norvex` command: every input gives a result or
    a message; no traceback, no internal error, and the process ends normally."""
    texts = []

    @settings(max_examples=max(EXAMPLES // 5, 10), derandomize=True, deadline=None, database=None)
    @given(programs(BUILTINS))
    def collect(text):
        texts.append(text)

    collect()
    arguments = [part for text in texts for part in ("-e", text)]
    run = subprocess.run(
        [sys.executable, "-m", "norvex", *arguments],
        cwd=ROOT,
        capture_output=True,
        text=True,
        timeout=TIME_LIMIT * len(texts),
    )
    assert run.returncode in (0, 1), run.stderr[-2000:]
    for marker in ("Traceback", "internal error", "::interr:"):
        assert marker not in run.stderr, run.stderr[-2000:]
