"""The bases of mathematical builtins: SymPy- and mpmath-backed functions and iteration."""

import pytest

from norvex.core.builtin import IterationFunction, MPMathFunction, SympyFunction, load_builtins
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol
from norvex.session import Session


class Erf(MPMathFunction):
    """Erf[z]: the error function, a builtin declared by its SymPy and mpmath names only."""

    sympy_name = "erf"
    mpmath_name = "erf"


class Cosh(SympyFunction):
    """Cosh[z]: SymPy's cosh, known by the lower-cased name."""

    def eval(self, z, evaluation):
        """Cosh[z_]"""
        return SympyFunction.eval(self, z, evaluation)


class Joined(IterationFunction):
    """Joined[expr, iterators...]: the values, combined into Joined values."""

    throw_iterb = False
    rules = dict(IterationFunction.rules)

    def get_result(self, elements):
        return Expression(Symbol("Global`values"), *elements)


@pytest.fixture(scope="module")
def session():
    session = Session()
    load_builtins(session.definitions, [Erf, Cosh, Joined])
    return session


@pytest.mark.parametrize(
    "text, expected",
    [
        # exact arguments go through SymPy, inexact ones through mpmath
        ("Erf[0]", "0"),
        ("Erf[Infinity]", "1"),
        ("Erf[0.5]", "0.5205"),
        ("Erf[1. + I]", "1.31615 + 0.190453 I"),
        ("Erf[x]", "Erf[x]"),
        ("Erf[{0, 0.5}]", "{0, 0.5205}"),
        ("NumericQ[Erf[2]]", "True"),
        ("Simplify[Erf[x] + Erf[x]]", "2 Erf[x]"),
        ("Simplify[Erf[-x] + Erf[x]]", "0"),
        ("Cosh[0]", "1"),
        ("Cosh[y]", "Cosh[y]"),
        # the iteration base walks the iterators and hands the values to get_result
        ("Joined[i^2, {i, 3}]", "values[1, 4, 9]"),
        ("Joined[i, {i, 0, 1, 1/2}]", "values[0, 1 / 2, 1]"),
        ("Joined[i, {i, {a, b}}]", "values[a, b]"),
        ("Joined[i j, {i, 2}, {j, 2}]", "values[values[1, 2], values[2, 4]]"),
        # without a SymPy form of its own, a symbolic range stays
        ("Joined[i, {i, 1, n}]", "Joined[i, {i, 1, n}]"),
    ],
)
def test_mathematical_bases(session, text, expected):
    assert session.run(text) == expected
    assert session.messages == []


def test_iteration_holds_its_arguments(session):
    assert session.run("i = 5; Joined[i, {i, 2}]") == "values[1, 2]"
    assert session.run("i") == "5"
