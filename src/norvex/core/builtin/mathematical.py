"""Builtin bases for mathematical functions: SymPy-backed, mpmath-backed and iterated ones.

Inherited evaluation methods and rules name their head `%(name)s`; the framework fills in the
name of the builtin that inherits them.
"""

import functools
import math

from norvex.core.atoms import Complex, Integer, Number, Rational, Real
from norvex.core.attributes import A_HOLD_ALL, A_LISTABLE, A_NUMERIC_FUNCTION, A_PROTECTED
from norvex.core.builtin.classes import Builtin
from norvex.core.convert.sympy import from_sympy, sympy_name_of, sympy_symbol_prefix
from norvex.core.evaluation.scoping import dynamic_scoping
from norvex.core.expression import Expression
from norvex.core.libraries import mpmath, sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol


@functools.cache
def sympy_refusals() -> tuple[type[Exception], ...]:
    """The ways SymPy turns down arguments it has no meaning for."""
    return (
        TypeError,
        ValueError,
        ArithmeticError,
        AttributeError,
        NotImplementedError,
        sympy.SympifyError,
    )


@functools.cache
def _failures() -> tuple[type[Exception], ...]:
    """What a SymPy computation may end in besides a result: a refusal, a recursion too deep,
    a polynomial SymPy cannot handle."""
    return (*sympy_refusals(), RecursionError, sympy.polys.polyerrors.BasePolynomialError)


class SympyObject(Builtin):
    """A builtin with a SymPy counterpart named `sympy_name`."""

    sympy_name: str | None = None

    def get_sympy_names(self) -> list[str]:
        return [self.sympy_name] if self.sympy_name else []

    def to_sympy(self, expr, **kwargs):
        """The SymPy constant for the symbol itself, when SymPy has one of that name."""
        if isinstance(expr, Symbol) and self.sympy_name:
            return getattr(sympy, self.sympy_name, None)
        return None


class SympyFunction(SympyObject):
    """A function that SymPy evaluates: its SymPy name, or by default its name in lower case."""

    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED

    def get_sympy_names(self) -> list[str]:
        return [self.sympy_name or sympy_name_of(self.get_name())]

    def get_sympy_function(self):
        return getattr(sympy, self.get_sympy_names()[0], None)

    def to_sympy(self, expr, **kwargs):
        if isinstance(expr, Symbol):
            return sympy.Symbol(sympy_symbol_prefix + expr.name)
        function = self.get_sympy_function()
        if function is None:
            return None
        try:
            args = []
            for element in expr.elements:
                arg = element.to_sympy(**kwargs)
                if arg is None:
                    return None
                args.append(arg)
            return function(*args)
        except sympy_refusals():
            # SymPy refuses arguments it has no meaning for in many ways; none is a result.
            return None

    def eval(self, z, evaluation):
        # Not a rule of its own (no pattern text): subclasses call it from their methods.
        expr = Expression(Symbol(self.get_name()), *z.get_sequence())
        converted = self.to_sympy(expr, evaluation=evaluation)
        if converted is None:
            return None
        function = self.get_sympy_function()
        if isinstance(function, type) and isinstance(converted, function):
            arguments = [element.to_sympy(evaluation=evaluation) for element in expr.elements]
            if list(converted.args) == arguments:
                # SymPy left it as it was; its order of terms is no change.
                return None
        result = from_sympy(converted)
        return None if result.sameQ(expr) else result


def _is_inexact_number(element) -> bool:
    return isinstance(element, Real) or (isinstance(element, Complex) and not element.is_exact())


def _to_mpmath(element):
    if isinstance(element, Complex):
        return mpmath.mpc(float(element.real.value), float(element.imag.value))
    return mpmath.mpf(float(element.value))


def _from_mpmath(value):
    """The machine number for an mpmath result, or None when it is not finite."""
    if isinstance(value, (mpmath.mpc, complex)):
        real, imag = float(value.real), float(value.imag)
        if not (math.isfinite(real) and math.isfinite(imag)):
            return None
        return Complex(Real(real), Real(imag))
    number = float(value)
    return Real(number) if math.isfinite(number) else None


def converted_elements(expr, **kwargs) -> list | None:
    """The SymPy forms of the elements of `expr`, or None when one has none."""
    parts = [element.to_sympy(**kwargs) for element in expr.elements]
    return None if None in parts else parts


def _precise_value(mpmath_name, args):
    """The value of the mpmath function for real arguments of arbitrary precision (no machine
    real among them), to the least of their precisions; None otherwise."""
    function = getattr(mpmath, mpmath_name, None) if mpmath_name else None
    if function is None or not all(isinstance(arg, (Integer, Rational, Real)) for arg in args):
        return None
    precisions = [arg.precision for arg in args if isinstance(arg, Real)]
    if not precisions or None in precisions:
        return None
    digits = min(precisions)
    with mpmath.workdps(int(digits) + 5):
        values = [
            arg.value
            if isinstance(arg, Real)
            else mpmath.mpf(arg.value.numerator) / arg.value.denominator
            if isinstance(arg, Rational)
            else mpmath.mpf(arg.value)
            for arg in args
        ]
        try:
            value = function(*values)
        except (ValueError, ZeroDivisionError, TypeError):
            return None
        if isinstance(value, mpmath.mpc):
            return Complex(Real(value.real, digits), Real(value.imag, digits))
        return Real(value, digits)


class MPMathFunction(SympyFunction):
    """A function computed by mpmath for inexact numbers and by SymPy otherwise."""

    mpmath_name: str | None = None

    def eval(self, z, evaluation):
        """%(name)s[z__]"""
        args = z.get_sequence()
        precise = _precise_value(self.mpmath_name, args)
        if precise is not None:
            return precise
        if (
            self.mpmath_name
            and all(isinstance(arg, Number) for arg in args)
            and any(_is_inexact_number(arg) for arg in args)
        ):
            function = getattr(mpmath, self.mpmath_name, None)
            if function is not None:
                try:
                    with mpmath.workdps(15):
                        value = function(*(_to_mpmath(arg) for arg in args))
                except (ValueError, ZeroDivisionError, TypeError):
                    return None
                if isinstance(value, (mpmath.mpf, mpmath.mpc, float, complex)):
                    if mpmath.isinf(value) or mpmath.isnan(value):
                        return None
                    number = _from_mpmath(value)
                    if number is None:
                        # A finite value beyond the largest machine real.
                        evaluation.message("Overflow", "ovfl")
                        return Expression(Symbol("System`Overflow"))
                    return number
        return SympyFunction.eval(self, z, evaluation)


# -- iteration ---------------------------------------------------------------------------------


def _scoped_evaluate(expr, variable: Symbol, value, evaluation):
    """`expr` evaluated while `variable` has `value`, as Block would do it."""
    return dynamic_scoping(lambda ev: expr.evaluate(ev), {variable.name: value}, evaluation)


# Iterators of more steps are not walked one by one.
MAX_ITERATION_STEPS = 10**6


def _step_count(imin, imax, di, evaluation):
    """How many steps after the first the iterator makes, or None when it cannot tell."""
    span = Expression(
        "System`Times",
        Expression("System`Plus", imax, Expression("System`Times", Integer(-1), imin)),
        Expression("System`Power", di, Integer(-1)),
    ).evaluate(evaluation)
    if isinstance(span, Integer):
        return span.value
    if isinstance(span, Rational):
        return math.floor(span.value)
    if isinstance(span, Real):
        # A span that misses a whole number by rounding alone still reaches it.
        return math.floor(span.value + 1e-10 * max(1.0, abs(span.value)))
    if isinstance(span, Complex) and span.imag.is_zero:
        return math.floor(float(span.real.value) + 1e-10)
    return None


def _polynomial_factored(result):
    """A polynomial comes back factored, exponents of powers expanded."""
    if result.free_symbols and result.is_polynomial():
        factored = sympy.factor(result)
        if sympy.count_ops(factored) <= sympy.count_ops(result) + 2:
            result = factored
    return result.replace(
        lambda e: e.is_Pow and e.exp.free_symbols and e.exp.is_polynomial(),
        lambda e: sympy.Pow(e.base, sympy.expand(e.exp)),
    )


# The iterations SymPy knows closed forms of, by the name of SymPy's function.
_CLOSED_FORMS = {"System`Sum": "summation", "System`Product": "product"}


class IterationFunction(Builtin):
    """A builtin walking iterators {i, imax}, {i, imin, imax}, {i, imin, imax, di},
    {i, {values...}} or {n}, one or several, and combining the values with `get_result`.

    A bound that is not a number ends in the message "iterb" when `throw_iterb` is set; else
    the builtin's `to_sympy` is asked for a closed form, which comes back simplified.
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    throw_iterb = True
    # Subclasses copy this mapping and add their own (display) rules to the copy.
    rules: dict = {}
    messages = {
        "iterb": "Iterator does not have appropriate bounds.",
        "steps": "An iteration of `1` steps is too long to be carried out.",
        "itform": "Argument `1` at position `2` does not have the correct form for an iterator.",
    }

    def get_result(self, elements):
        return ListExpression(*elements)

    def _name_symbol(self) -> Symbol:
        return Symbol(self.get_name())

    def eval_range(self, expr, i, imin, imax, evaluation):
        """%(name)s[expr_, {i_Symbol, imin_, imax_}]"""
        return self._iterate(expr, i, imin, imax, Integer(1), evaluation)

    def eval_step(self, expr, i, imin, imax, di, evaluation):
        """%(name)s[expr_, {i_Symbol, imin_, imax_, di_}]"""
        return self._iterate(expr, i, imin, imax, di, evaluation)

    def eval_values(self, expr, i, items, evaluation):
        """%(name)s[expr_, {i_Symbol, items_}]"""
        items = items.evaluate(evaluation)
        if not items.has_form("List", None):
            # {i, imax}: from 1 to imax.
            return self._iterate(expr, i, Integer(1), items, Integer(1), evaluation)
        values = [_scoped_evaluate(expr, i, item, evaluation) for item in items.elements]
        return self.get_result(values)

    def eval_repeat(self, expr, n, evaluation):
        """%(name)s[expr_, {n_}]"""
        count = n.evaluate(evaluation)
        steps = _step_count(Integer(1), count, Integer(1), evaluation)
        if steps is None:
            if self.throw_iterb:
                evaluation.message(self.get_name(), "iterb")
            return None
        if steps >= MAX_ITERATION_STEPS:
            evaluation.message(self.get_name(), "steps", Integer(steps + 1))
            return None
        return self.get_result([expr.evaluate(evaluation) for _ in range(steps + 1)])

    def eval_not_an_iterator(self, expr, iterator, evaluation):
        """%(name)s[expr_, iterator_]"""
        # The iterator forms have their own methods; only what none of them takes is reported.
        if iterator.has_form("List", 1, 2, 3, 4) and (
            len(iterator.elements) == 1 or isinstance(iterator.elements[0], Symbol)
        ):
            return None
        evaluation.message(self.get_name(), "itform", iterator, Integer(2))
        return None

    def eval_several(self, expr, first, rest, evaluation):
        """%(name)s[expr_, first_, rest__]"""
        head = self._name_symbol()
        return Expression(head, Expression(head, expr, *rest.get_sequence()), first)

    def _iterate(self, expr, i, imin, imax, di, evaluation):
        imin = imin.evaluate(evaluation)
        imax = imax.evaluate(evaluation)
        di = di.evaluate(evaluation)
        if di.is_zero:
            evaluation.message(self.get_name(), "iterb")
            return None
        steps = _step_count(imin, imax, di, evaluation)
        if steps is not None and steps >= MAX_ITERATION_STEPS:
            # Too long to walk: only a closed form will do, and SymPy finds those for terms
            # whose ratio is rational (for others it would go term by term).
            if isinstance(di, Integer) and di.value == 1:
                found = self._closed_form(expr, i, imin, imax, evaluation, hypergeometric=True)
                if found is not None:
                    return found
            evaluation.message(self.get_name(), "steps", Integer(steps + 1))
            return None
        if steps is None:
            if self.throw_iterb:
                evaluation.message(self.get_name(), "iterb")
                return None
            if not (isinstance(di, Integer) and di.value == 1):
                return None
            return self._closed_form(expr, i, imin, imax, evaluation)
        values = []
        index = imin
        for _ in range(steps + 1):
            values.append(_scoped_evaluate(expr, i, index, evaluation))
            index = Expression("System`Plus", index, di).evaluate(evaluation)
        return self.get_result(values)

    def _closed_form(self, expr, i, imin, imax, evaluation, hypergeometric=False):
        """The sum or product SymPy finds in closed form, or None; `hypergeometric`: only for
        a term whose successive ratio is rational in the index."""
        combine_name = _CLOSED_FORMS.get(self.get_name())
        if combine_name is None:
            return None
        combine = getattr(sympy, combine_name)
        parts = sympy_forms((expr, i, imin, imax), evaluation)
        if parts is None:
            return None
        term, variable, low, high = parts
        if not all(isinstance(part, sympy.Expr) for part in parts):
            return None
        try:
            if hypergeometric and sympy.hypersimp(term, variable) is None:
                return None
            found = settled(combine(term, (variable, low, high)))
        except _failures():
            return None
        if found is None or is_undone(found):
            return None
        if not isinstance(found, sympy.Piecewise):
            found = _polynomial_factored(sympy.simplify(found))
        # Products of consecutive numbers read best as factorials.
        return from_sympy(found.rewrite(sympy.factorial) if found.has(sympy.gamma) else found)


# -- calling SymPy -----------------------------------------------------------------------------


@functools.cache
def _undone() -> tuple[type, ...]:
    """SymPy objects standing for work it could not do: a result holding one is no result."""
    return (sympy.Integral, sympy.Limit, sympy.Sum, sympy.Product, sympy.RootSum, sympy.Order)


def sympy_form(element, evaluation):
    """The SymPy form of `element`, unknown functions as SymPy functions; None when it has
    none."""
    try:
        return element.to_sympy(evaluation=evaluation, convert_all_global_functions=True)
    except sympy_refusals():
        return None


def sympy_forms(elements, evaluation) -> list | None:
    """The SymPy forms of all `elements`, or None when one has none."""
    forms = []
    for element in elements:
        form = sympy_form(element, evaluation)
        if form is None:
            return None
        forms.append(form)
    return forms


def is_undone(obj) -> bool:
    """Whether a SymPy result still holds an operation SymPy could not carry out."""
    undone = _undone()
    return isinstance(obj, sympy.Basic) and (
        isinstance(obj, undone)
        or any(isinstance(part, undone) for part in sympy.preorder_traversal(obj))
    )


def settled(obj):
    """`obj` with the cases of a Piecewise that SymPy left undone taken out: a value that
    holds only under a condition comes back as a ConditionalExpression. None when no case is
    done."""
    if not isinstance(obj, sympy.Piecewise):
        return obj
    done = [(value, condition) for value, condition in obj.args if not is_undone(value)]
    if not done:
        return None
    if len(done) == len(obj.args):
        return obj
    undefined = sympy.Symbol(sympy_symbol_prefix + "System`Undefined")
    return sympy.Piecewise(*done, (undefined, True))


def call_sympy(function, *args, **kwargs):
    """`function(*args, **kwargs)` converted back to an element; None when SymPy refuses the
    arguments or leaves the operation undone. A long call stays interruptible: only SymPy's
    refusals are caught."""
    try:
        result = settled(function(*args, **kwargs))
    except _failures():
        return None
    if result is None or is_undone(result):
        return None
    try:
        return from_sympy(result)
    except TypeError:
        return None


# -- numeric functions of SymPy expressions ----------------------------------------------------

# SymPy functions and the mpmath functions that compute them, where the names differ.
_MPMATH_NAMES = {"Abs": "fabs", "LambertW": "lambertw", "polygamma": "psi", "besselj": "besselj"}


def _mpmath_constant(node):
    if node.is_Integer:
        return int(node)
    value = node.evalf(mpmath.mp.dps + 5)
    if value.is_real and value.is_Float:
        return mpmath.mpf(value)
    try:
        return mpmath.mpc(complex(value))
    except TypeError as exc:
        raise ValueError("not a number") from exc


def numeric_function(obj, variables):
    """A function of mpmath numbers for the values of `variables` computing `obj`, built from
    its tree (no text is compiled); ValueError when `obj` holds what mpmath cannot compute."""
    index = {variable: k for k, variable in enumerate(variables)}

    def build(node):
        if node in index:
            k = index[node]
            return lambda values: values[k]
        if node.is_number:
            value = _mpmath_constant(node)
            return lambda values: value
        parts = [build(arg) for arg in node.args]
        if node.is_Add:
            return lambda values: mpmath.fsum(part(values) for part in parts)
        if node.is_Mul:
            return lambda values: mpmath.fprod(part(values) for part in parts)
        if node.is_Pow:
            base, exponent = parts
            return lambda values: mpmath.power(base(values), exponent(values))
        name = type(node).__name__
        function = getattr(mpmath, _MPMATH_NAMES.get(name, name), None)
        if not callable(function) or not isinstance(node, sympy.Function):
            raise ValueError(f"no numeric value for {name}")
        return lambda values: function(*(part(values) for part in parts))

    compiled = build(obj)
    return lambda *values: compiled(values)
