"""`import norvex` as a Python user meets it: the names, evaluation, SymPy and notebooks."""

import subprocess
import sys
from fractions import Fraction

import pytest
import sympy

import norvex


def test_the_public_names_are_there_with_documentation():
    for name in norvex.__all__:
        value = getattr(norvex, name)
        assert value.__doc__, name
    assert {"Session", "evaluate", "parse", "from_sympy", "Expression", "Symbol"} <= set(
        dir(norvex)
    )
    with pytest.raises(AttributeError):
        norvex.no_such_name  # noqa: B018


def test_import_loads_no_builtins():
    code = "import sys, norvex; print('norvex.session' in sys.modules, norvex.__version__)"
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert done.stdout == f"False {norvex.__version__}\n"


def test_evaluate_takes_text_expressions_and_sympy():
    session = norvex.Session()
    x = sympy.Symbol("x")
    assert session.format(session.evaluate(x**2 + x**2)) == "2 x ^ 2"
    assert session.format(session.evaluate(norvex.parse("f[1 + 1]"))) == "f[2]"
    assert session.run("y = 3") == "3"
    assert session.evaluate("y + 1").to_python() == 4


def test_the_default_session_keeps_definitions():
    norvex.evaluate("apiSquare[n_] := n^2")
    assert norvex.evaluate("apiSquare[7]").to_python() == 49


@pytest.mark.parametrize(
    "text, value",
    [
        ("6 * 7", 42),
        ("1/3", Fraction(1, 3)),
        ("2.5", 2.5),
        ("1 + 2 I", 1 + 2j),
        ('"text"', "text"),
        ("1 < 2", True),
        ("Null", None),
        ('{1, {2, "a"}, False}', [1, [2, "a"], False]),
    ],
)
def test_to_python(text, value):
    assert norvex.evaluate(text).to_python() == value


def test_what_has_no_python_value_stays_an_expression():
    result = norvex.evaluate("f[x]")
    assert result.to_python() is result


def test_sympy_names_are_plain_and_come_back():
    result = norvex.evaluate("x^2 + Sin[y] + f[g[x]]")
    converted = norvex.to_sympy(result)
    x, y = sympy.symbols("x y")
    f, g = sympy.Function("f"), sympy.Function("g")
    assert converted == x**2 + sympy.sin(y) + f(g(x))
    assert sympy.latex(converted) == sympy.latex(x**2 + sympy.sin(y) + f(g(x)))
    assert norvex.from_sympy(converted) == result


def test_a_result_shows_as_tex_in_a_notebook():
    assert norvex.evaluate("x^2 / 3")._repr_latex_() == "$$\\frac{x^2}{3}$$"
    # a picture only for graphics
    assert norvex.evaluate("x")._repr_png_() is None


def test_a_plot_shows_as_a_picture_in_a_notebook():
    pytest.importorskip("matplotlib")
    assert norvex.evaluate("Plot[x, {x, 0, 1}]")._repr_png_().startswith(b"\x89PNG")


@pytest.mark.parametrize("module", ["norvex", "norvex.api", "norvex.session"])
def test_the_examples_of_the_documentation_hold(module):
    import doctest
    import importlib

    assert doctest.testmod(importlib.import_module(module)).failed == 0
