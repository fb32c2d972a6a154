"""Conversion between elements and SymPy objects, both ways."""

from fractions import Fraction

import pytest
import sympy

from norvex.core.atoms import Complex, Integer, Integer0, Integer1, Rational, Real, String
from norvex.core.convert.sympy import (
    SympyExpression,
    from_sympy,
    sympy_symbol_prefix,
    to_sympy,
)
from norvex.core.current import definitions_in_use
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue
from norvex.session import Session

x = Symbol("Global`x")
y = Symbol("Global`y")

SESSION = Session()


@pytest.fixture(autouse=True)
def session_at_work():
    # The conversions as a session makes them: its builtins (DirectedInfinity ...) take part.
    with definitions_in_use(SESSION.definitions):
        yield


sx = sympy.Symbol(sympy_symbol_prefix + "Global`x")
sy = sympy.Symbol(sympy_symbol_prefix + "Global`y")


def E(head, *elements):
    return Expression("System`" + head, *elements)


UNORDERED = ("System`Plus", "System`Times", "System`And", "System`Or")

ROUND_TRIPS = [
    Integer(7),
    Integer(-12345678901234567890),
    Rational(-3, 4),
    Real(2.5),
    Real(2.8679719907924413e-10),
    Complex(Integer(3), Integer(4)),
    Complex(Integer0, Rational(2, 3)),
    Complex(Real(1.5), Real(-2.5)),
    x,
    SymbolTrue,
    SymbolFalse,
    Symbol("System`Pi"),
    Symbol("System`E"),
    E("Plus", Integer1, x),
    E("Times", Integer(2), x, y),
    E("Power", x, Rational(1, 2)),
    E("Less", x, Integer(1)),
    E("Equal", x, y),
    E("GreaterEqual", x, Integer0),
    E("And", E("Less", x, Integer1), E("Greater", y, Integer0)),
    E("DirectedInfinity", Integer1),
    E("DirectedInfinity"),
    ListExpression(Integer1, x),
    E("ConditionalExpression", x, E("Greater", x, Integer0)),
]


@pytest.mark.parametrize("element", ROUND_TRIPS, ids=str)
def test_round_trip_gives_the_same_element(element):
    converted = to_sympy(element)
    assert converted is not None
    back = from_sympy(converted)
    if isinstance(element, Expression) and element.get_head_name() in UNORDERED:
        # SymPy orders these operands its own way; the set of them is kept.
        assert back.head is element.head
        assert sorted(map(str, back.elements)) == sorted(map(str, element.elements))
    else:
        assert back.sameQ(element), f"{element} came back as {back}"


@pytest.mark.parametrize(
    "element, expected",
    [
        (Integer(7), sympy.Integer(7)),
        (Rational(1, 3), sympy.Rational(1, 3)),
        (Complex(Integer(1), Integer(2)), 1 + 2 * sympy.I),
        (x, sx),
        (E("Plus", x, y), sx + sy),
        (E("Power", x, Integer(2)), sx**2),
        (E("Times", Integer(-1), x), -sx),
        (E("Less", x, y, Integer(3)), sympy.And(sx < sy, sy < 3)),
        (Symbol("System`Pi"), sympy.pi),
        (E("Not", E("Greater", x, Integer0)), sx <= 0),
    ],
    ids=str,
)
def test_to_sympy_builds_the_sympy_object(element, expected):
    assert to_sympy(element) == expected


def test_symbols_are_named_by_prefix_and_full_name():
    assert to_sympy(Symbol("Global`speed")).name == sympy_symbol_prefix + "Global`speed"
    assert from_sympy(sympy.Symbol("t")) is Symbol("Global`t")


def test_unknown_functions_convert_only_when_asked():
    f_of_x = Expression(Symbol("Global`f"), x)
    assert to_sympy(f_of_x) is None
    converted = to_sympy(f_of_x, convert_all_global_functions=True)
    assert isinstance(converted, sympy.core.function.AppliedUndef)
    assert from_sympy(converted).sameQ(f_of_x)


@pytest.mark.parametrize(
    "element",
    [
        E("Plus", Integer1, SymbolTrue),
        E("And", Integer(2), x),
        E("Less", E("DirectedInfinity"), Integer0),
    ],
    ids=str,
)
def test_mixtures_sympy_refuses_have_no_sympy_form(element):
    assert to_sympy(element) is None


def test_strings_have_no_sympy_form():
    assert to_sympy(String("a")) is None
    assert to_sympy(E("Plus", String("a"), x)) is None


@pytest.mark.parametrize(
    "obj, expected",
    [
        (sympy.Integer(5), Integer(5)),
        (sympy.Rational(6, 4), Rational(3, 2)),
        (sympy.Float(0.25), Real(0.25)),
        (sympy.Float("1e400"), E("Overflow")),
        (sympy.I, Complex(Integer0, Integer1)),
        (3 * sympy.I, Complex(Integer0, Integer(3))),
        (sympy.Rational(1, 2) - 2 * sympy.I, Complex(Rational(1, 2), Integer(-2))),
        (sympy.Float(1.5) + sympy.Float(2.0) * sympy.I, Complex(Real(1.5), Real(2.0))),
        (7, Integer(7)),
        (0.5, Real(0.5)),
        (Fraction(1, 3), Rational(1, 3)),
        (True, SymbolTrue),
        (sympy.oo, E("DirectedInfinity", Integer1)),
        (-sympy.oo, E("DirectedInfinity", Integer(-1))),
        (sympy.zoo, E("DirectedInfinity")),
        (sympy.nan, Symbol("System`Indeterminate")),
        (sympy.exp(sx), E("Power", Symbol("System`E"), x)),
        (sympy.gamma(sx), E("Gamma", x)),
        (sympy.Tuple(1, sx), ListExpression(Integer1, x)),
        (
            sympy.Piecewise((sx, sx > 0), (0, True)),
            E("Piecewise", ListExpression(ListExpression(x, E("Greater", x, Integer0))), Integer0),
        ),
    ],
    ids=str,
)
def test_from_sympy_gives_elements(obj, expected):
    assert from_sympy(obj).sameQ(expected)


def test_numbers_from_sympy_are_atoms_not_expressions():
    # Complex[...] is built from parts that come back from SymPy; they must be atoms.
    real, imag = (sympy.Integer(2) + 3 * sympy.I).as_real_imag()
    assert isinstance(from_sympy(real), Integer)
    assert isinstance(from_sympy(imag), Integer)


def test_sympy_functions_without_a_builtin_come_back_as_expressions():
    result = from_sympy(sympy.fresnels(sx))
    assert isinstance(result, Expression)
    assert result.get_head_name() == "System`Fresnels"
    assert str(result) == "Fresnels[x]"


def test_sympy_expression_carries_an_element_through_sympy():
    carried = SympyExpression(E("Hold", x))
    assert from_sympy(carried).sameQ(E("Hold", x))
    assert carried == SympyExpression(E("Hold", x))
    assert carried != SympyExpression(E("Hold", y))


def test_conversion_keeps_caller_keywords():
    kwargs = {"convert_all_global_functions": False}
    to_sympy(E("Plus", x, Integer1), **kwargs)
    assert kwargs == {"convert_all_global_functions": False}


def test_outside_every_session_no_builtin_takes_part():
    infinity = E("DirectedInfinity", Integer1)
    with definitions_in_use(None):
        assert to_sympy(infinity) is None
    assert to_sympy(infinity) == sympy.oo
