"""The expression core: atoms, symbols, expressions, canonical order, rewriting helpers."""

import importlib
import pickle
from fractions import Fraction

import pytest

from norvex.core.atoms import (
    NORVEX3_COMPLEX_I,
    Complex,
    Integer,
    Integer0,
    Integer1,
    Rational,
    Real,
    String,
)
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolPlus, SymbolPower, SymbolTimes, strip_context

x, y, n, a, b = (Symbol("Global`" + name) for name in "xynab")
f = Symbol("Global`f")


def plus(*items):
    return Expression(SymbolPlus, *items)


def times(*items):
    return Expression(SymbolTimes, *items)


def power(base, exponent):
    return Expression(SymbolPower, base, exponent)


def canonical(items):
    return [str(item) for item in sorted(items, key=lambda item: item.element_order)]


@pytest.mark.parametrize(
    "items, expected",
    [
        ([n, Integer1], ["1", "n"]),
        ([y, power(x, Integer(2))], ["Power[x, 2]", "y"]),
        ([plus(Integer1, n), n, Rational(1, 2)], ["Rational[1, 2]", "n", "Plus[1, n]"]),
        ([power(x, Integer(2)), x], ["x", "Power[x, 2]"]),
        ([times(a, b), a], ["a", "Times[a, b]"]),
        ([b, times(Integer(2), a)], ["Times[2, a]", "b"]),
        ([String("s"), x, Real(2.5), Integer(3)], ["2.5", "3", '"s"', "x"]),
        ([Symbol("System`Pi"), x], ["Pi", "x"]),
        (
            [times(Rational(1, 2), power(n, Integer(2))), times(Rational(1, 2), n)],
            ["Times[Rational[1, 2], n]", "Times[Rational[1, 2], Power[n, 2]]"],
        ),
        ([Expression(f, b), Expression(f, a)], ["f[a]", "f[b]"]),
    ],
)
def test_canonical_order(items, expected):
    assert canonical(items) == expected


@pytest.mark.parametrize(
    "numerator, denominator, expected",
    [
        (2, 4, Fraction(1, 2)),
        (2, -4, Fraction(-1, 2)),
        (-3, -6, Fraction(1, 2)),
        (6, 3, Fraction(2)),
    ],
)
def test_rational_is_reduced_with_sign_on_numerator(numerator, denominator, expected):
    value = Rational(numerator, denominator).value
    assert value == expected and value.denominator > 0


def test_rational_with_zero_denominator_raises():
    with pytest.raises(ZeroDivisionError):
        Rational(1, 0)


@pytest.mark.parametrize(
    "left, right, same",
    [
        (Integer(1), Integer(1), True),
        (Integer(1), Real(1.0), False),
        (Expression(f, x, Integer1), Expression(f, x, Integer(1)), True),
        (Expression(f, x), Expression(f, y), False),
        (Expression(f, x), Expression(Symbol("Global`g"), x), False),
        (String("a"), String("a"), True),
        (Complex(Integer0, Integer1), NORVEX3_COMPLEX_I, True),
        (ListExpression(x), Expression(Symbol("System`List"), x), True),
    ],
)
def test_sameQ(left, right, same):
    assert left.sameQ(right) is same
    assert (left == right) is same


def test_equal_atoms_find_each_other_in_a_dict():
    table = {Integer1: "one", NORVEX3_COMPLEX_I: "i"}
    assert table[Integer(1)] == "one"
    assert table[Complex(Integer(0), Integer(1))] == "i"
    assert Real(1.0) not in table


@pytest.mark.parametrize(
    "expr, args, expected",
    [
        (Expression(f, x), ("f", 1), False),
        (Expression(f, x), ("Global`f", 1), True),
        (Expression(Symbol("System`Sequence")), ("Sequence", 0), True),
        (Expression(Symbol("System`Sequence"), x), ("Sequence", 0), False),
        (ListExpression(x, y), ("List", None), True),
        (ListExpression(x, y), (("Plus", "List"), 2), True),
        (ListExpression(x, y), ("System`List", 1, 2), True),
        (x, ("Global`x", None), False),
    ],
)
def test_has_form(expr, args, expected):
    assert expr.has_form(*args) is expected


def test_replace_vars_substitutes_and_leaves_the_original():
    expr = Expression(f, x, plus(x, y))
    new = expr.replace_vars({"Global`x": Integer(3)})
    assert str(new) == "f[3, Plus[3, y]]"
    assert str(expr) == "f[x, Plus[x, y]]"
    assert expr.replace_vars({"Global`z": Integer(3)}) is expr


def test_get_sequence():
    run = Expression(Symbol("System`Sequence"), x, y)
    assert run.get_sequence() == (x, y)
    assert Expression(f, x).get_sequence()[0].sameQ(Expression(f, x))
    assert x.get_sequence() == (x,)


def test_flatten_pattern_sequence_splices_bound_runs_only():
    from norvex.core.pattern import sequence_of

    bound = sequence_of((x, y))
    written = Expression(Symbol("System`Sequence"), a)
    result = Expression(f, bound, written).flatten_pattern_sequence(None)
    assert str(result) == "f[x, y, Sequence[a]]"


@pytest.mark.parametrize(
    "element",
    [Integer(7), Rational(1, 3), Real(2.5), Complex(Integer1, Integer(2)), String("t"),
     Expression(f, x, ListExpression(Integer1, Real(0.5)))],
)  # fmt: skip
def test_pickle_round_trips(element):
    assert pickle.loads(pickle.dumps(element)).sameQ(element)


def test_symbols_are_unique_and_unpickle_to_themselves():
    assert Symbol("Global`x") is x
    assert Symbol("Plus") is SymbolPlus
    assert pickle.loads(pickle.dumps(x)) is x


def test_strip_context():
    assert strip_context("System`Plus") == "Plus"
    assert strip_context("a`b`c") == "c"
    assert strip_context("x") == "x"


@pytest.mark.parametrize(
    "expression, expected",
    [
        (Expression(f), (True, True, True)),
        (Expression(f, Integer1, Real(0.5)), (True, True, False)),
        (Expression(f, x), (False, True, True)),
        (Expression(f, Expression(f, Integer1), Integer1), (False, False, False)),
        (Expression(f, Expression(SymbolPlus, Integer1)), (False, True, True)),
    ],
)
def test_elements_properties_are_built_from_the_elements(expression, expected):
    assert expression.elements_properties is None
    expression._build_elements_properties()
    properties = expression.elements_properties
    assert (properties.elements_fully_evaluated, properties.is_flat, properties.is_ordered) == (
        expected
    )


@pytest.mark.parametrize("module", ["norvex.core.symbols", "norvex.core.systemsymbols"])
def test_a_misspelt_system_symbol_is_no_name_of_the_module(module):
    assert not hasattr(importlib.import_module(module), "SymbolPluss")
