"""Expressions 10^5 levels deep, as a user types, builds and prints them: never a traceback, an
internal error or a crash from Python's stack. Each case runs in a child process with limits
of processor time and memory, so that a crash or a runaway fails the case instead of the test
run. The limit is of processor time, not of the clock: the suite runs on every core at once."""

import resource
import subprocess
import sys

import pytest

from tests.conftest import ROOT

N = 100_000
CHAIN = "f[" * N + "x" + "]" * N
LIMIT_SECONDS = 30
LIMIT_BYTES = 2 * 1024**3
# only against a child that hangs without using the processor
CLOCK_SECONDS = 600


def _limited() -> None:
    resource.setrlimit(resource.RLIMIT_CPU, (LIMIT_SECONDS, LIMIT_SECONDS))
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT_BYTES, LIMIT_BYTES))


def run_program(tmp_path, lines: list[str]) -> subprocess.CompletedProcess:
    """The norvex command on a file of `lines` (a deep input is too long for -e)."""
    program = tmp_path / "deep.nx"
    program.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return subprocess.run(
        [sys.executable, "-m", "norvex", str(program)],
        cwd=ROOT,
        capture_output=True,
        text=True,
        timeout=CLOCK_SECONDS,
        preexec_fn=_limited,
    )


def assert_clean(done: subprocess.CompletedProcess) -> None:
    assert done.returncode == 0, done.stderr[-2000:]
    for fault in ("Traceback", "internal error", "interr", "RecursionError"):
        assert fault not in done.stdout + done.stderr


# (lines of a program, the lines it prints, the messages it reports)
HELD = f"h = Hold[{CHAIN}];"

# Each program reads one or two deep inputs: they take some seconds each.
CASES = [
    pytest.param(
        [HELD, "Depth[h]", "StringTake[ToString[h, FullForm], 12]"],
        [str(N + 2), "Hold[f[f[f[f"],
        "",
        id="typed chain: Depth, FullForm",
    ),
    pytest.param(
        [f'{{StringLength[#], StringCount[#, "]"]}} &[ToString[Hold[{CHAIN}], InputForm]]'],
        [f"{{{3 * N + 7}, {N + 1}}}"],
        "",
        id="InputForm",
    ),
    pytest.param(
        [
            'ToExpression["Hold[" <> StringRepeat["f[", 100000] <> "x" <> '
            f'StringRepeat["]", 100000] <> "]"] === Hold[{CHAIN}]'
        ],
        ["True"],
        "",
        id="ToExpression of deep text, SameQ",
    ),
    pytest.param(
        [HELD, "{Level[h, {-1}], Cases[h, x, Infinity], FreeQ[h, y], Length[Position[h, x]]}"],
        ["{{x}, {x}, True, 1}"],
        "",
        id="level walks",
    ),
    pytest.param(
        [HELD, "{Depth[h /. x -> y], Depth[Map[g, h, {5}]]}"],
        [f"{{{N + 2}, {N + 3}}}"],
        "",
        id="ReplaceAll, Map",
    ),
    pytest.param(
        [
            "Depth[Hold[" + "1 + (" * N + "x" + ")" * N + "]]",
            "Depth[Hold[x" + "[[1]]" * N + "]]",
        ],
        [str(N + 2), str(N + 2)],
        "",
        id="parentheses, parts",
    ),
    pytest.param(
        [
            "Depth[Hold[n" + "!" * N + "]]",
            "Depth[Hold[" + "^".join(["a"] * N) + "]]",
            "Flatten[Hold[" + "{" * N + "1" + "}" * N + "], Infinity, List]",
        ],
        [str(N // 2 + 2), str(N + 1), "Hold[1]"],
        "",
        id="factorials, powers, lists",
    ),
    pytest.param(
        ["StringTake[ToString[Hold[f" + "[1]" * N + "], InputForm], -8]"],
        ["][1][1]]"],
        "",
        id="a chain of heads",
    ),
    pytest.param(
        [
            "Length[Unevaluated[" + "/".join(["a"] * N) + "]]",
            "Length[Unevaluated[" + "-".join(["a"] * N) + "]]",
        ],
        [str(N), str(N)],
        "",
        id="long chains of divisions and subtractions, in linear memory",
    ),
    pytest.param(
        [
            f"Depth[Nest[f, x, {N}]]",
            f"z = Nest[g, 1, {N}]; a = 1; Depth[z]",
            f"Depth[Last[NestList[{{#}} &, 0, {N}]]]",
        ],
        [str(N + 1), str(N + 1), str(N + 1)],
        "",
        id="evaluated results of any depth, kept and used again",
    ),
    pytest.param(
        [f"Depth[{CHAIN}]", "Length[{" + "{" * N + "1" + "}" * N + "}]"],
        ["$Aborted", "1"],
        "$RecursionLimit::reclim: Recursion depth of 1024 exceeded.\n",
        id="deep data ending in a symbol is evaluated, deep numbers are data",
    ),
    pytest.param(
        ["r[n_] := 1 + r[n - 1]; r[0]"],
        ["$Aborted"],
        "$RecursionLimit::reclim: Recursion depth of 1024 exceeded.\n",
        id="deep evaluation ends at $RecursionLimit",
    ),
    pytest.param(
        [f"TeXForm[Hold[{CHAIN}]]", "1 + 1"],
        ["2"],
        "norvex: cannot show the result: the expression is nested too deeply to be shown\n",
        id="TeXForm is bounded and says so",
    ),
]


@pytest.mark.parametrize(("lines", "printed", "messages"), CASES)
def test_deep_program(tmp_path, lines, printed, messages):
    done = run_program(tmp_path, lines)
    assert_clean(done)
    assert done.stdout.splitlines() == printed
    assert done.stderr == messages


def test_a_deep_result_prints_whole(tmp_path):
    done = run_program(tmp_path, [f"Hold[{CHAIN}]"])
    assert_clean(done)
    assert done.stdout == f"Hold[{CHAIN}]\n"


# Each check runs in a fresh interpreter: a crash there fails the check, not the test run.
PYTHON_CHECKS = {
    "equality and hash": """
        assert a is not b and a == b and a.sameQ(b) and hash(a) == hash(b)
        assert a != c and not a.sameQ(c)
    """,
    "canonical order": """
        assert a <= b and sorted([c, a]) == [a, c]
    """,
    "pickle round trip keeps sharing": """
        import pickle
        again = pickle.loads(pickle.dumps(a))
        assert again == a and type(again.elements[0]) is Expression
        shared = Expression("System`List", a, a)
        twice = pickle.loads(pickle.dumps(shared))
        assert twice == shared and twice.elements[0] is twice.elements[1]
    """,
    "str and replace_vars": """
        text = str(a)
        assert text == "f[" * N + "x" + "]" * N
        replaced = a.replace_vars({"Global`x": Symbol("Global`z")})
        assert replaced == c and a == b
    """,
}


@pytest.mark.parametrize("check", PYTHON_CHECKS.values(), ids=PYTHON_CHECKS.keys())
def test_deep_expression_methods(check):
    import textwrap

    code = textwrap.dedent(
        f"""
        from norvex.core.expression import Expression
        from norvex.core.symbols import Symbol
        N = {N}

        def chain(leaf):
            expr = Symbol(leaf)
            for _ in range(N):
                expr = Expression("Global`f", expr)
            return expr

        a, b, c = chain("Global`x"), chain("Global`x"), chain("Global`z")
        """
    ) + textwrap.dedent(check)
    done = subprocess.run(
        [sys.executable, "-c", code],
        cwd=ROOT,
        capture_output=True,
        text=True,
        timeout=CLOCK_SECONDS,
        preexec_fn=_limited,
    )
    assert done.returncode == 0, done.stderr[-2000:]


def test_ctrl_c_while_an_input_is_read_skips_that_input_alone(monkeypatch, capsys):
    from norvex import cli
    from norvex.session import Session

    parse = Session.parse

    def interrupted(self, text):
        if text == "slow":
            raise KeyboardInterrupt
        return parse(self, text)

    monkeypatch.setattr(Session, "parse", interrupted)
    assert cli.main(["-e", "1 + 1", "-e", "slow", "-e", "2 + 2"]) == 0
    assert capsys.readouterr().out == "2\n$Aborted\n4\n"
