"""The start of the system: inputs that need no SymPy run without importing SymPy or mpmath,
and those that need them still work afterwards in the same session."""

import json
import textwrap

import pytest

from tests.conftest import run_python

# Inputs of the builtins written in Python alone, with their results.
SYMPY_FREE = [
    ("1", "1"),
    ("Range[10]", "{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}"),
    ("f[x_] := x^2; f[3]", "9"),
    ('StringJoin["ab", "cd"]', "abcd"),
    ('StringReplace["banana", "an" -> "AN"]', "bANANa"),
    ("Table[i^2, {i, 4}]", "{1, 4, 9, 16}"),
    ("Sort[{3, 1, 2}]", "{1, 2, 3}"),
    ("{a, b, c} /. b -> x", "{a, x, c}"),
    ("1/3 + 1/6", "1 / 2"),
    ("2^100", "1267650600228229401496703205376"),
    ("1.5 + 2", "3.5"),
]

# Inputs that need SymPy or mpmath, with their results.
NEEDING_SYMPY = [
    ("Integrate[x, x]", "x ^ 2 / 2"),
    ("N[Pi, 30]", "3.14159265358979323846264338328"),
    ("Factor[x^2 - 1]", "(-1 + x) (1 + x)"),
    ("f[4]", "16"),
]


def loaded(code: str) -> dict:
    """What `code` prints as JSON on its last line, run in a fresh interpreter."""
    done = run_python(textwrap.dedent(code))
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.splitlines()[-1])


def test_the_command_runs_sympy_free_inputs_without_sympy():
    inputs = [argument for text, _ in SYMPY_FREE for argument in ("-e", text)]
    found = loaded(
        f"""
        import json, sys
        from norvex.cli import main
        code = main({inputs!r})
        libraries = sorted(name for name in ("sympy", "mpmath") if name in sys.modules)
        print(json.dumps({{"code": code, "libraries": libraries}}))
        """
    )
    assert found == {"code": 0, "libraries": []}


def test_sympy_comes_when_first_needed_in_the_same_session():
    found = loaded(
        f"""
        import json, sys
        from norvex.session import Session

        def libraries():
            return sorted(name for name in ("sympy", "mpmath") if name in sys.modules)

        session = Session()
        free = [session.run(text) for text, _ in {SYMPY_FREE!r}]
        before = libraries()
        needing = [session.run(text) for text, _ in {NEEDING_SYMPY!r}]
        print(json.dumps({{"free": free, "before": before, "needing": needing,
                          "after": libraries(), "messages": session.messages}}))
        """
    )
    assert found == {
        "free": [result for _, result in SYMPY_FREE],
        "before": [],
        "needing": [result for _, result in NEEDING_SYMPY],
        "after": ["mpmath", "sympy"],
        "messages": [],
    }


@pytest.mark.parametrize(
    "first", ["TimeConstrained[Integrate[x, x], 0.05]", "TimeConstrained[Re[x], 0.05]"]
)
def test_an_interrupted_first_import_of_sympy_leaves_it_whole(first):
    # The time runs out while SymPy is being imported (from the host's Python or from a
    # compiled module); the import is finished all the same.
    found = loaded(
        f"""
        import json
        from norvex.session import Session

        session = Session()
        texts = [{first!r}, "Simplify[Sin[x]^2 + Cos[x]^2]", "Integrate[x, x]", "N[Pi, 20]"]
        print(json.dumps([[session.run(text), session.messages] for text in texts]))
        """
    )
    assert found == [
        ["$Aborted", []],
        ["1", []],
        ["x ^ 2 / 2", []],
        ["3.1415926535897932385", []],
    ]


def test_an_interrupted_first_plot_leaves_numpy_and_matplotlib_whole(tmp_path):
    picture = str(tmp_path / "sine.png")
    export = f'Export["{picture}", Plot[Sin[x], {{x, 0, 1}}]]'
    texts = [f"TimeConstrained[{export}, 0.05]", export, "Head[ListPlot[{1, 2, 3}]]"]
    found = loaded(
        f"""
        import json
        from norvex.session import Session

        session = Session()
        print(json.dumps([[session.run(text), session.messages] for text in {texts!r}]))
        """
    )
    assert found == [["$Aborted", []], [picture, []], ["Graphics", []]]
