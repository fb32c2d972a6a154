"""Conversion of elements to SymPy objects and back.

A symbol `x` becomes the SymPy symbol named `sympy_symbol_prefix` + its full name, so that the
way back is exact and no user name can clash with a SymPy name. The arithmetic heads, relations
and logic are converted here directly; other heads go to the builtin that defines them (its own
`to_sympy`, or the SymPy function named by its `sympy_name`). Whatever SymPy gives back that has
no form of its own in the system comes back as an expression `Name[args...]`, never as a Python
object inside an element.
"""

import functools
import math
from fractions import Fraction

from norvex.core.atoms import (
    Complex,
    Integer,
    Integer0,
    Integer1,
    IntegerM1,
    Number,
    Rational,
    Real,
    String,
)
from norvex.core.current import current_definitions
from norvex.core.element import BaseElement
from norvex.core.evaluation.evaluator import EvaluationInterrupt
from norvex.core.expression import Expression
from norvex.core.libraries import sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue, strip_context
from norvex.core.systemsymbols import (
    SymbolAborted,
    SymbolConditionalExpression,
    SymbolDirectedInfinity,
    SymbolFactorial,
    SymbolIndeterminate,
    SymbolPiecewise,
)

sympy_symbol_prefix = "_Nvx_"


class NestedTooDeeply(EvaluationInterrupt):
    """An expression too deep for the conversion to or from SymPy, which recurses on Python's
    stack: the evaluation ends with `name::deep` (the builtin at work) and `$Aborted`, not
    with a Python RecursionError, which the evaluator would take for its own limit."""

    def __init__(self, evaluation=None):
        current = getattr(evaluation, "current_expression", None)
        name = current.get_head_name() if current is not None else ""
        super().__init__(name or "System`General")
        self.name = name or "System`General"

    def uncaught(self, evaluation):
        evaluation.message(self.name, "deep")
        return SymbolAborted


@functools.cache
def _sympy_expression_class() -> type:
    # A subclass of a SymPy class needs SymPy: it is made when first asked for.
    class SympyExpression(sympy.Expr):
        """An element carried through SymPy untouched; it comes back as the element itself."""

        __slots__ = ("element",)

        def __new__(cls, element: BaseElement):
            obj = sympy.Expr.__new__(cls)
            obj.element = element
            return obj

        def _hashable_content(self):
            return (self.element,)

        def __getnewargs__(self):
            return (self.element,)

        def _sympystr(self, printer):
            return str(self.element)

    SympyExpression.__module__ = __name__
    return SympyExpression


def __getattr__(name: str):
    if name == "SympyExpression":
        return _sympy_expression_class()
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


# -- to SymPy ----------------------------------------------------------------------------------


def to_sympy(element: BaseElement, **kwargs):
    """The SymPy form of `element`, or None when it has none.

    Keywords: `evaluation` (passed on to builtins), `convert_all_global_functions` (functions
    without a SymPy counterpart become SymPy undefined functions rather than failing) and
    `converted_functions` (a set of full names treated that way).
    """
    kind = type(element)
    if kind is Integer:
        return sympy.Integer(element.value)
    if kind is Symbol:
        return _symbol_to_sympy(element, kwargs)
    if kind is Rational:
        return sympy.Rational(element.value.numerator, element.value.denominator)
    if kind is Real:
        if element.precision is None:
            return sympy.Float(element.value)
        # all the digits it has, not the 15 of a machine real
        return sympy.Float(element.value, math.ceil(element.precision))
    if kind is Complex:
        return to_sympy(element.real) + sympy.I * to_sympy(element.imag)
    if isinstance(element, Expression):
        try:
            return _expression_to_sympy(element, kwargs)
        except RecursionError:
            raise NestedTooDeeply(kwargs.get("evaluation")) from None
    return None


@functools.cache
def _symbol_constants() -> dict:
    return {
        "System`True": sympy.true,
        "System`False": sympy.false,
        "System`Pi": sympy.pi,
        "System`E": sympy.E,
        "System`EulerGamma": sympy.EulerGamma,
        "System`GoldenRatio": sympy.GoldenRatio,
        "System`Catalan": sympy.Catalan,
        "System`Infinity": sympy.oo,
        "System`ComplexInfinity": sympy.zoo,
        "System`Indeterminate": sympy.nan,
    }


def _symbol_to_sympy(symbol: Symbol, kwargs):
    name = symbol.name
    constant = _symbol_constants().get(name)
    if constant is not None:
        return constant
    from norvex.core.builtin.mathematical import SympyFunction, SympyObject

    builtin = builtin_for(name, kwargs.get("evaluation"))
    if isinstance(builtin, SympyObject) and not isinstance(builtin, SympyFunction):
        converted = builtin.to_sympy(symbol, **kwargs)
        if converted is not None:
            return converted
    return sympy.Symbol(sympy_symbol_prefix + name)


def _convert_all(elements, kwargs) -> list | None:
    converted = []
    for element in elements:
        value = to_sympy(element, **kwargs)
        if value is None:
            return None
        converted.append(value)
    return converted


def _relation(sympy_relation):
    def convert(elements, kwargs):
        args = _convert_all(elements, kwargs)
        if args is None or len(args) < 2:
            return None
        pairs = [sympy_relation(a, b) for a, b in zip(args, args[1:], strict=False)]
        return pairs[0] if len(pairs) == 1 else sympy.And(*pairs)

    return convert


def _function(sympy_function, count=None):
    def convert(elements, kwargs):
        if count is not None and len(elements) != count:
            return None
        args = _convert_all(elements, kwargs)
        return None if args is None else sympy_function(*args)

    return convert


def _arithmetic(sympy_function):
    """Sums, products and powers take quantities only (no truth values, no tuples)."""

    def convert(elements, kwargs):
        args = _convert_all(elements, kwargs)
        if args is None or not all(isinstance(arg, sympy.Expr) for arg in args):
            return None
        return sympy_function(*args)

    return convert


def _power(elements, kwargs):
    if len(elements) != 2:
        return None
    return _arithmetic(sympy.Pow)(elements, kwargs)


def _piecewise(elements, kwargs):
    if not elements or not elements[0].has_form("List", None):
        return None
    cases = []
    for case in elements[0].elements:
        if not case.has_form("List", 2):
            return None
        pair = _convert_all(case.elements, kwargs)
        if pair is None:
            return None
        cases.append(tuple(pair))
    if len(elements) == 2:
        default = to_sympy(elements[1], **kwargs)
        if default is None:
            return None
        cases.append((default, True))
    return sympy.Piecewise(*cases)


def _list(elements, kwargs):
    args = _convert_all(elements, kwargs)
    return None if args is None else sympy.Tuple(*args)


@functools.cache
def _head_converters() -> dict:
    return {
        "System`Plus": _arithmetic(sympy.Add),
        "System`Times": _arithmetic(sympy.Mul),
        "System`Power": _power,
        "System`List": _list,
        "System`Equal": _relation(sympy.Eq),
        "System`Unequal": _relation(sympy.Ne),
        "System`Less": _relation(sympy.Lt),
        "System`LessEqual": _relation(sympy.Le),
        "System`Greater": _relation(sympy.Gt),
        "System`GreaterEqual": _relation(sympy.Ge),
        "System`And": _function(sympy.And),
        "System`Or": _function(sympy.Or),
        "System`Not": _function(sympy.Not, 1),
        "System`Piecewise": _piecewise,
    }


def _derivative_to_sympy(expr: Expression, kwargs):
    """Derivative[n1, n2, ...][f][x1, x2, ...]: the derivative of an unknown function f; at
    points other than distinct variables, a substitution into the derivative."""
    orders, function = expr.head.head.elements, expr.head.elements[0]
    if type(function) is not Symbol or len(orders) != len(expr.elements):
        return None
    if not all(type(order) is Integer and order.value >= 0 for order in orders):
        return None
    points = _convert_all(expr.elements, kwargs)
    if points is None:
        return None
    undefined = sympy.Function(sympy_symbol_prefix + function.name)
    dummies = [sympy.Dummy() for _ in points]
    counts = [(dummy, order.value) for dummy, order in zip(dummies, orders, strict=True)]
    derivative = sympy.Derivative(undefined(*dummies), *(c for c in counts if c[1]))
    if all(point.is_Symbol for point in points) and len(set(points)) == len(points):
        return derivative.xreplace(dict(zip(dummies, points, strict=True)))
    return sympy.Subs(derivative, dummies, points)


def _is_derivative_head(head) -> bool:
    return (
        isinstance(head, Expression)
        and len(head.elements) == 1
        and isinstance(head.head, Expression)
        and head.head.head is Symbol("System`Derivative")
    )


def _expression_to_sympy(expr: Expression, kwargs):
    head = expr.head
    if type(head) is not Symbol:
        if _is_derivative_head(head):
            return _derivative_to_sympy(expr, kwargs)
        return None
    name = head.name
    converter = _head_converters().get(name)
    if converter is not None:
        try:
            return converter(expr.elements, kwargs)
        except (TypeError, ValueError, AttributeError):
            # SymPy refuses mixtures such as a truth value in a sum: no SymPy form.
            return None
    builtin = builtin_for(name, kwargs.get("evaluation"))
    if builtin is not None:
        convert = getattr(builtin, "to_sympy", None)
        if convert is not None:
            return convert(expr, **kwargs)
    if kwargs.get("convert_all_global_functions") or name in kwargs.get("converted_functions", ()):
        args = _convert_all(expr.elements, kwargs)
        if args is None:
            return None
        return sympy.Function(sympy_symbol_prefix + name)(*args)
    return None


# -- the builtins that take part -----------------------------------------------------------------


def _definitions_for(evaluation):
    definitions = getattr(evaluation, "definitions", None)
    return definitions if definitions is not None else current_definitions()


def builtin_for(name: str, evaluation=None):
    """The builtin object defining the symbol `name` in the definitions of `evaluation` (else in
    those of the session at work), or None."""
    definitions = _definitions_for(evaluation)
    if definitions is None:
        return None
    return definitions.builtin.get(name)


# -- from SymPy --------------------------------------------------------------------------------


def _number_from_sympy(obj) -> BaseElement | None:
    if obj.is_Integer:
        return Integer(int(obj))
    if obj.is_Rational:
        return Rational(int(obj.p), int(obj.q))
    if obj.is_Float:
        value = float(obj)
        if not math.isfinite(value):
            # SymPy's floats reach beyond the machine reals.
            return Expression(Symbol("System`Overflow"))
        return Real(value)
    return None


def _complex_from_sympy(obj) -> BaseElement | None:
    """A Complex atom for a SymPy number a + b I with explicit numeric parts, else None."""
    if obj is sympy.I:
        return Complex(Integer0, Integer1)
    if not (obj.is_Add or obj.is_Mul) or not obj.is_number:
        return None
    real, imag = sympy.Integer(0), sympy.Integer(0)
    for term in sympy.Add.make_args(obj):
        if term.is_Number:
            real += term
            continue
        coefficient, rest = term.as_coeff_Mul()
        if rest is not sympy.I or not coefficient.is_Number:
            return None
        imag += coefficient
    if imag == 0:
        return None
    real_atom, imag_atom = _number_from_sympy(real), _number_from_sympy(imag)
    if not isinstance(real_atom, Number) or not isinstance(imag_atom, Number):
        return None
    return Complex(real_atom, imag_atom)


def _symbol_from_sympy(obj) -> BaseElement:
    name = obj.name
    if name.startswith(sympy_symbol_prefix):
        return Symbol(name[len(sympy_symbol_prefix) :])
    return Symbol("Global`" + name)


@functools.cache
def _constants_from_sympy() -> dict:
    return {
        sympy.pi: Symbol("System`Pi"),
        sympy.E: Symbol("System`E"),
        sympy.EulerGamma: Symbol("System`EulerGamma"),
        sympy.GoldenRatio: Symbol("System`GoldenRatio"),
        sympy.Catalan: Symbol("System`Catalan"),
    }


@functools.cache
def _relations_from_sympy() -> dict:
    return {
        sympy.Eq: "System`Equal",
        sympy.Ne: "System`Unequal",
        sympy.Lt: "System`Less",
        sympy.Le: "System`LessEqual",
        sympy.Gt: "System`Greater",
        sympy.Ge: "System`GreaterEqual",
    }


@functools.cache
def _logic_from_sympy() -> dict:
    return {sympy.And: "System`And", sympy.Or: "System`Or", sympy.Not: "System`Not"}


def from_sympy(obj) -> BaseElement:
    """The element for a SymPy object (or a Python number, string or truth value)."""
    if isinstance(obj, BaseElement):
        return obj
    if isinstance(obj, bool):
        return SymbolTrue if obj else SymbolFalse
    if isinstance(obj, int):
        return Integer(obj)
    if isinstance(obj, float):
        return Real(obj)
    if isinstance(obj, Fraction):
        return Rational(obj.numerator, obj.denominator)
    if isinstance(obj, complex):
        return Complex(Real(obj.real), Real(obj.imag))
    if isinstance(obj, str):
        return String(obj)
    if isinstance(obj, (list, tuple)):
        return ListExpression(*(from_sympy(item) for item in obj))
    if isinstance(obj, _sympy_expression_class()):
        return obj.element
    if not isinstance(obj, sympy.Basic):
        raise TypeError(f"no element for {type(obj).__name__}")
    try:
        return _basic_from_sympy(obj)
    except RecursionError:
        raise NestedTooDeeply() from None


def _basic_from_sympy(obj) -> BaseElement:
    if obj is sympy.oo:
        return Expression(SymbolDirectedInfinity, Integer1)
    if obj is sympy.S.NegativeInfinity:
        return Expression(SymbolDirectedInfinity, IntegerM1)
    if obj is sympy.zoo:
        return Expression(SymbolDirectedInfinity)
    if obj is sympy.nan:
        return SymbolIndeterminate
    if obj.is_Number:
        number = _number_from_sympy(obj)
        if number is not None:
            return number
    if obj is sympy.true:
        return SymbolTrue
    if obj is sympy.false:
        return SymbolFalse
    if obj.is_Symbol:
        return _symbol_from_sympy(obj)
    constant = _constants_from_sympy().get(obj)
    if constant is not None:
        return constant
    number = _complex_from_sympy(obj)
    if number is not None:
        return number
    args = obj.args
    if obj.is_Add:
        return Expression("System`Plus", *(from_sympy(arg) for arg in args))
    if obj.is_Mul:
        return Expression("System`Times", *(from_sympy(arg) for arg in args))
    if obj.is_Pow:
        return Expression("System`Power", from_sympy(args[0]), from_sympy(args[1]))
    if isinstance(obj, sympy.exp):
        return Expression("System`Power", Symbol("System`E"), from_sympy(args[0]))
    if isinstance(obj, sympy.Tuple):
        return ListExpression(*(from_sympy(arg) for arg in args))
    relation = _relations_from_sympy().get(type(obj))
    if relation is not None:
        return Expression(relation, from_sympy(obj.lhs), from_sympy(obj.rhs))
    logic = _logic_from_sympy().get(type(obj))
    if logic is not None:
        return Expression(logic, *(from_sympy(arg) for arg in args))
    if isinstance(obj, sympy.Piecewise):
        return _piecewise_from_sympy(obj)
    if isinstance(obj, sympy.gamma) and _defining_builtin("gamma") is None:
        # Without a Gamma builtin, Gamma[z] is (z - 1)!: products come back as factorials.
        return Expression(
            SymbolFactorial, Expression("System`Plus", from_sympy(args[0]), IntegerM1)
        )
    if isinstance(obj, sympy.CRootOf):
        return _root_from_sympy(obj)
    if isinstance(obj, sympy.uppergamma):
        return Expression("System`Gamma", *(from_sympy(arg) for arg in args))
    if isinstance(obj, sympy.atan2):
        return Expression("System`ArcTan", from_sympy(args[1]), from_sympy(args[0]))
    if isinstance(obj, sympy.RisingFactorial):
        return Expression("System`Pochhammer", from_sympy(args[0]), from_sympy(args[1]))
    if isinstance(obj, (sympy.Derivative, sympy.Subs)):
        derivative = _derivative_from_sympy(obj)
        if derivative is not None:
            return derivative
    if isinstance(obj, sympy.core.function.AppliedUndef):
        name = obj.func.__name__
        if name.startswith(sympy_symbol_prefix):
            head = Symbol(name[len(sympy_symbol_prefix) :])
        else:
            head = Symbol("Global`" + name)
        return Expression(head, *(from_sympy(arg) for arg in args))
    return _function_from_sympy(obj)


def _root_from_sympy(obj) -> BaseElement:
    """Root[f, k]: the root of a polynomial, with f the pure function of its polynomial."""
    polynomial, index = obj.args
    (variable,) = polynomial.free_symbols
    slot = sympy.Symbol(sympy_symbol_prefix + "Internal`slot")
    body = from_sympy(polynomial.xreplace({variable: slot}))
    body = body.replace_vars({"Internal`slot": Expression(Symbol("System`Slot"), Integer1)})
    return Expression(
        Symbol("System`Root"), Expression(Symbol("System`Function"), body), Integer(int(index) + 1)
    )


def _undefined_head(function) -> Symbol:
    name = function.__name__
    if name.startswith(sympy_symbol_prefix):
        return Symbol(name[len(sympy_symbol_prefix) :])
    return Symbol("Global`" + name)


def _derivative_from_sympy(obj) -> BaseElement | None:
    """Derivative[n1, ...][f][x1, ...] for the derivative of an unknown function f (at a
    point, for a substitution into one); None for other derivatives."""
    points = None
    if isinstance(obj, sympy.Subs):
        derivative, dummies, values = obj.args
        if not isinstance(derivative, sympy.Derivative):
            return None
        points = dict(zip(dummies, values, strict=True))
        obj = derivative
    function = obj.expr
    if not isinstance(function, sympy.core.function.AppliedUndef):
        return None
    arguments = list(function.args)
    counts = dict.fromkeys(arguments, 0)
    for variable, count in obj.variable_count:
        if variable not in counts:
            return None
        counts[variable] += int(count)
    if len(counts) != len(arguments):
        return None
    if points is not None:
        arguments = [argument.xreplace(points) for argument in arguments]
    orders = [Integer(counts[argument]) for argument in function.args]
    head = Expression(
        Expression(Symbol("System`Derivative"), *orders), _undefined_head(function.func)
    )
    return Expression(head, *(from_sympy(argument) for argument in arguments))


def _piecewise_from_sympy(obj) -> BaseElement:
    undefined = sympy.Symbol(sympy_symbol_prefix + "System`Undefined")
    cases = list(obj.args)
    if len(cases) == 2 and cases[1].expr == undefined and cases[1].cond is sympy.true:
        value, cond = cases[0].args
        return Expression(SymbolConditionalExpression, from_sympy(value), from_sympy(cond))
    default = None
    if cases and cases[-1].cond is sympy.true:
        default = from_sympy(cases.pop().expr)
    pairs = ListExpression(
        *(ListExpression(from_sympy(case.expr), from_sympy(case.cond)) for case in cases)
    )
    if default is None:
        return Expression(SymbolPiecewise, pairs)
    return Expression(SymbolPiecewise, pairs, default)


def _defining_builtin(sympy_name: str) -> str | None:
    """The full name of the builtin of the session at work that converts to the SymPy function
    `sympy_name`."""
    definitions = current_definitions()
    if definitions is None:
        return None
    names = definitions.sympy_names
    if names is None:
        names = definitions.sympy_names = {}
        for name, builtin in definitions.builtin.items():
            sympy_name_of_builtin = getattr(builtin, "sympy_name", None)
            if sympy_name_of_builtin is None and hasattr(builtin, "get_sympy_names"):
                found = builtin.get_sympy_names()
                sympy_name_of_builtin = found[0] if found else None
            if sympy_name_of_builtin:
                names.setdefault(sympy_name_of_builtin, name)
    return names.get(sympy_name)


def _function_from_sympy(obj) -> BaseElement:
    sympy_name = getattr(obj.func, "__name__", type(obj).__name__)
    name = _defining_builtin(sympy_name)
    if name is None:
        name = "System`" + sympy_name[:1].upper() + sympy_name[1:]
    return Expression(Symbol(name), *(from_sympy(arg) for arg in obj.args))


def sympy_name_of(name: str) -> str:
    """The SymPy name a builtin converts to by default: its own name in lower case."""
    return strip_context(name).lower()
