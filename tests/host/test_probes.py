"""Runaway evaluations end within their limits: each probe runs through the norvex command in a
child process held to a time and an address-space limit, gives its message and `$Aborted` (or
its result), and the next input of the same run shows that the session still works."""

import os
import re
import resource
import selectors
import signal
import subprocess
import sys

import pytest

NOMEM = (
    "General::nomem: The current computation was aborted because there was insufficient memory "
    "available to complete the computation."
)
OVFL = "Overflow::ovfl: Overflow occurred in computation."
TERMS = " + ".join(f"a{k}" for k in range(1, 21))
# Expressions 10^4 deep, given unevaluated to the builtins that compute with SymPy
SINES = "Unevaluated[" + "Sin[" * 10**4 + "x" + "]" * 10**4 + "]"
SUMS = "Unevaluated[" + "1 + x (" * 10**4 + "1" + ")" * 10**4 + "]"
DEEP = "f[0] = 0; f[k_] := f[k - 1] + 1"

# A probe: the options, the inputs, the standard output and the messages expected.
PROBES = [
    (
        [],
        ["$IterationLimit = 300;", "g[x_] := g[{x, x}]; g[1]"],
        "$Aborted\n",
        ["$IterationLimit::itlim: Iteration limit of 300 exceeded."],
    ),
    (
        [],
        ["$IterationLimit = 300;", "g[x_] := g[f[x, x]]; g[1]"],
        "$Aborted\n",
        ["$IterationLimit::itlim: Iteration limit of 300 exceeded."],
    ),
    (["--max-memory", "150M"], ["g[x_] := g[Join[x, x]]; g[{1}]"], "$Aborted\n", [NOMEM]),
    (["--max-memory", "150M"], ['s = "a"; While[True, s = s <> s]'], "$Aborted\n", [NOMEM]),
    (["--max-memory", "150M"], ["t = {0}; While[True, t = Join[t, t]]"], "$Aborted\n", [NOMEM]),
    (["--max-memory", "100M"], ["Length[Range[5*10^6]]"], "$Aborted\n", [NOMEM]),
    (
        [],
        ["$MaxMemory = MemoryInUse[] + 3*10^7;", "Length[Table[{i, i}, {i, 10^6}]]"],
        "$Aborted\n",
        [NOMEM],
    ),
    (
        ["--max-memory", "100M"],
        ["x = 10^(10^6); l = {}; While[True, AppendTo[l, x + Length[l]]]"],
        "$Aborted\n",
        [NOMEM],
    ),
    (
        [],
        [f"TimeConstrained[MatchQ[{TERMS}, Plus[a__, b__, c__] /; False], 0.5, late]"],
        "late\n",
        [],
    ),
    ([], ["MemoryConstrained[Length[Range[10^6]], 10^5, big]"], "big\n", []),
    # exact numbers that double their size each step end in Overflow[] before a step hangs
    ([], ["x = 7; Do[x = x*x, {40}]"], "", [OVFL]),
    ([], ["TimeConstrained[x = 7; While[True, x = x*x], 5]"], "$Aborted\n", [OVFL]),
    ([], ["x = 2/3; Do[x = x*x, {40}]"], "", [OVFL]),
    ([], ["x = 1/3; Do[x = x + 1/(Denominator[x] + 1), {40}]"], "", [OVFL]),
    ([], ["x = 1 + I/3; Do[x = x^3, {40}]"], "", [OVFL]),
    ([], ["$RecursionLimit = Infinity;", f"{DEEP}; f[5000]"], "5000\n", []),
    (
        [],
        ["$RecursionLimit = 200;", f"{DEEP}; f[5000]"],
        "$Aborted\n",
        ["$RecursionLimit::reclim: Recursion depth of 200 exceeded."],
    ),
]

DEEP_TEXT = "The expression is nested too deeply to be computed."
PROBES += [
    ([], [text], "$Aborted\n", [f"{text.split('[')[0]}::deep: {DEEP_TEXT}"])
    for text in [
        f"Simplify[{SINES}]",
        f"D[{SINES}, x]",
        f"Integrate[{SUMS}, x]",
        f"Expand[{SUMS}]",
        f"Factor[{SUMS}]",
        f"N[{SINES}]",
        f"N[{SUMS}, 30]",
    ]
]

_SECONDS = 30
_ADDRESS_SPACE = 6 << 30


def _held_to_limits() -> None:
    resource.setrlimit(resource.RLIMIT_AS, (_ADDRESS_SPACE, _ADDRESS_SPACE))


def _run(options: list[str], inputs: list[str], environment=None) -> subprocess.CompletedProcess:
    arguments = [sys.executable, "-m", "norvex", *options]
    for text in [*inputs, "1 + 1"]:
        arguments += ["-e", text]
    return subprocess.run(
        arguments,
        capture_output=True,
        text=True,
        timeout=_SECONDS,
        preexec_fn=_held_to_limits,
        check=False,
        env=environment,
    )


@pytest.mark.parametrize(
    "options, inputs, output, messages", PROBES, ids=[probe[1][-1][:50] for probe in PROBES]
)
def test_a_runaway_evaluation_ends_and_the_session_goes_on(options, inputs, output, messages):
    done = _run(options, inputs)
    assert (done.returncode, done.stdout, done.stderr.splitlines()) == (
        0,
        output + "2\n",
        messages,
    )


def test_an_endless_loop_of_squares_reports_the_overflow_and_yields_to_an_interrupt():
    """x = 7; While[True, x = x*x] runs on with Overflow[] after the message: Ctrl-C ends it."""
    arguments = [sys.executable, "-m", "norvex", "-e", "x = 7; While[True, x = x*x]", "-e", "1 + 1"]
    with subprocess.Popen(
        arguments,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
        preexec_fn=_held_to_limits,
    ) as child:
        with selectors.DefaultSelector() as selector:
            selector.register(child.stderr, selectors.EVENT_READ)
            reported = selector.select(_SECONDS)
        if not reported:
            child.kill()
        message = child.stderr.readline() if reported else None
        child.send_signal(signal.SIGINT)
        output, rest = child.communicate(timeout=_SECONDS)
    assert (message, child.returncode, output, rest) == (OVFL + "\n", 0, "$Aborted\n2\n", "")


# Recursions with no limit on the levels: the machine's stack (the native loop's C stack, the
# Python loop's frames) ends them, at a depth that depends on the machine.
ENDLESS_RECURSIONS = [
    "g[x_] := 1 + g[x]; g[0]",
    "h[x_] := h[h[x]]; h[0]",
    "m[x_] := Module[{}, {m[x]}]; m[0]",
    "x = x + 1",
]
RECLIM = re.compile(r"\$RecursionLimit::reclim: Recursion depth of \d+ exceeded\.")


@pytest.mark.parametrize("pure", ["", "1"], ids=["native", "python"])
@pytest.mark.parametrize("text", ENDLESS_RECURSIONS)
def test_an_endless_recursion_with_no_recursion_limit_ends(text, pure):
    done = _run(
        [], ["$RecursionLimit = Infinity;", text], {**os.environ, "NORVEX_PURE_PYTHON": pure}
    )
    messages = done.stderr.splitlines()
    assert (done.returncode, done.stdout, len(messages)) == (0, "$Aborted\n2\n", 1)
    assert RECLIM.fullmatch(messages[0])
