"""Numeric evaluation: the machine-precision value of an expression (what N gives)."""

import math

from norvex.core.atoms import Complex, Integer, Rational, Real
from norvex.core.attributes import (
    A_HOLD_ALL,
    A_HOLD_ALL_COMPLETE,
    A_HOLD_FIRST,
    A_HOLD_REST,
    A_N_HOLD_ALL,
    A_N_HOLD_FIRST,
    A_N_HOLD_REST,
)
from norvex.core.convert.sympy import from_sympy
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.libraries import sympy
from norvex.core.symbols import Symbol

# Digits SymPy works with to give machine reals: a little more than a double holds.
_MACHINE_DIGITS = 17
# The decimal digits of a machine real.
_MACHINE_PRECISION = 53 * math.log10(2)


def eval_N(expr: BaseElement, evaluation) -> BaseElement:
    """The numeric value of `expr`; parts without one stay as they are."""
    kind = type(expr)
    if kind is Integer or kind is Rational:
        try:
            return Real(float(expr.value))
        except OverflowError:
            # Beyond the machine reals: a number of machine precision all the same.
            return Real(sympy.Float(sympy.Rational(expr.value), 20)._mpf_, _MACHINE_PRECISION)
    if kind is Real:
        return expr
    if kind is Complex:
        if expr.is_exact():
            return Complex(Real(float(expr.real.value)), Real(float(expr.imag.value)))
        return expr
    if kind is Symbol:
        if not expr.is_numeric():
            return expr
        return _through_sympy(expr, evaluation) or expr
    if not isinstance(expr, Expression):
        return expr
    numeric = _through_sympy(expr, evaluation) if expr.is_numeric(evaluation) else None
    if numeric is not None:
        return numeric
    head = expr.head
    held = _held_positions(head, len(expr.elements), evaluation)
    elements = tuple(
        element if index in held else eval_N(element, evaluation)
        for index, element in enumerate(expr.elements)
    )
    if all(new is old for new, old in zip(elements, expr.elements, strict=True)):
        return expr
    return Expression(head, *elements).evaluate(evaluation)


def _held_positions(head, count: int, evaluation) -> range:
    """The element positions N leaves alone: those the head holds (Table's iterators, a
    held expression), or marks with NHoldFirst, NHoldRest or NHoldAll."""
    definitions = getattr(evaluation, "definitions", None)
    if type(head) is not Symbol or definitions is None:
        return range(0)
    attributes = definitions.get_attributes(head.name)
    if (
        attributes & A_HOLD_ALL_COMPLETE
        or attributes & A_HOLD_ALL == A_HOLD_ALL
        or attributes & A_N_HOLD_ALL == A_N_HOLD_ALL
    ):
        return range(count)
    if attributes & (A_HOLD_FIRST | A_N_HOLD_FIRST):
        return range(1)
    if attributes & (A_HOLD_REST | A_N_HOLD_REST):
        return range(1, count)
    return range(0)


def _through_sympy(expr: BaseElement, evaluation) -> BaseElement | None:
    converted = expr.to_sympy(evaluation=evaluation)
    if converted is None:
        return None
    try:
        value = sympy.N(converted, _MACHINE_DIGITS)
    except (TypeError, ValueError, ArithmeticError):
        return None
    if value.is_Float:
        return Real(float(value))
    if value.is_number and value.is_finite and not value.free_symbols:
        real, imag = value.as_real_imag()
        if real.is_Float and imag.is_Number or real.is_Number and imag.is_Float:
            return Complex(Real(float(real)), Real(float(imag)))
    result = from_sympy(value)
    return None if result.sameQ(expr) else result
