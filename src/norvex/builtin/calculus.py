"""Calculus: derivatives, integrals, limits and the numerical integral and sum. SymPy works
out the exact results, mpmath the numerical ones; what SymPy cannot do stays unevaluated."""

import bisect

from norvex.builtin.simplify import assumed_symbols
from norvex.core.atoms import Integer, Integer0, Number, Real, String
from norvex.core.attributes import A_HOLD_ALL, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.builtin.mathematical import (
    SympyFunction,
    call_sympy,
    numeric_function,
    sympy_form,
    sympy_forms,
)
from norvex.core.convert.sympy import from_sympy
from norvex.core.expression import Expression
from norvex.core.libraries import mpmath, sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, strip_context
from norvex.eval.inference import conditions_in_force

SymbolDerivative = Symbol("System`Derivative")
SymbolFunction = Symbol("System`Function")
SymbolSlot = Symbol("System`Slot")
SymbolD = Symbol("System`D")


def _variable(element, evaluation):
    """The SymPy form of a variable to differentiate or integrate by, or None."""
    converted = sympy_form(element, evaluation)
    if converted is None or not (converted.is_Symbol or isinstance(converted, sympy.Function)):
        return None
    return converted


def _options_of(rules) -> dict:
    """The settings of trailing option rules, by option name."""
    return {strip_context(rule.elements[0].get_name()): rule.elements[1] for rule in rules}


def _split_options(items) -> tuple[list, list]:
    """The arguments before the trailing option rules, and those rules."""
    items = list(items)
    rules = []
    while items and items[-1].has_form(("Rule", "RuleDelayed"), 2):
        rules.insert(0, items.pop())
    return items, rules


def _assumed(builtin, options: dict, evaluation) -> dict:
    setting = builtin.get_option(options, "Assumptions", evaluation)
    assumptions = conditions_in_force(setting, evaluation) if setting is not None else ()
    return assumed_symbols(assumptions)


def _with_plain_symbols(obj):
    """`obj` with symbols carrying assumptions replaced by plain ones of the same name."""
    if not isinstance(obj, sympy.Basic):
        return obj
    plain = {s: sympy.Symbol(s.name) for s in obj.free_symbols if s.is_Symbol}
    return obj.xreplace(plain)


class D(Builtin):
    """D[f, x]: the partial derivative of f by x; D[f, {x, n}] the n-th; D[f, x, y, ...]
    by each in turn; D[f, {{x, y, ...}}] the gradient.

    >> D[x ^ 3, x]
     = 3 x ^ 2
    >> D[f[x], x]
     = f'[x]
    """

    attributes = A_PROTECTED
    summary_text = "partial derivatives"
    messages = {"ivar": "`1` is not a valid variable."}

    def eval(self, f, given, evaluation):
        "D[f_, given_]"
        if f.has_form("List", None):
            return ListExpression(*(Expression(SymbolD, item, given) for item in f.elements))
        if given.has_form("List", 1) and given.elements[0].has_form("List", None):
            return ListExpression(*(Expression(SymbolD, f, x) for x in given.elements[0].elements))
        order = Integer(1)
        variable = given
        if given.has_form("List", 2):
            variable, order = given.elements
            if not isinstance(order, Integer) or order.value < 0:
                return None
        converted, x = sympy_form(f, evaluation), _variable(variable, evaluation)
        if x is None:
            if isinstance(variable, Number):
                evaluation.message("D", "ivar", variable)
            return None
        if converted is None:
            return None
        return call_sympy(sympy.diff, converted, (x, order.value))

    def eval_several(self, f, given, rest, evaluation):
        "D[f_, given_, rest__]"
        return Expression(SymbolD, Expression(SymbolD, f, given), *rest.get_sequence())


def _has_derivative(expr) -> bool:
    if not isinstance(expr, Expression):
        return False
    head = expr.head
    if head.has_form("Derivative", None) or (
        isinstance(head, Expression) and head.head.has_form("Derivative", None)
    ):
        return True
    return any(_has_derivative(part) for part in (head, *expr.elements))


def _is_known_function(function, evaluation) -> bool:
    """Whether applying `function` to variables gives something to differentiate."""
    if not isinstance(function, Symbol):
        return function.has_form("Function", None)
    builtin = evaluation.definitions.builtin.get(function.name)
    if isinstance(builtin, SympyFunction) or (builtin is not None and builtin.rules):
        return True
    return bool(evaluation.definitions.get_downvalues(function.name))


class Derivative(Builtin):
    """Derivative[n1, n2, ...][f]: the derivative of the function f, n1 times by its first
    argument, n2 times by its second...; f' is Derivative[1][f].

    >> Derivative[1][Sin]
     = Cos[#1] &
    >> Derivative[2][#1 ^ 3 &]
     = 6 #1 &
    """

    attributes = A_PROTECTED
    summary_text = "derivative of a function"
    # TeXForm and InputForm show the derivative their own way
    formats = {
        (
            ("OutputForm", "StandardForm", "TraditionalForm"),
            "Derivative[n_Integer][f_Symbol]",
        ): "Internal`PrimeForm[f, n]",
    }

    def eval(self, orders, function, evaluation):
        "Derivative[orders__Integer][function_]"
        orders = orders.get_sequence()
        if all(order.value == 0 for order in orders):
            return function
        if not _is_known_function(function, evaluation):
            return None
        variables = [Symbol(f"Internal`x{k}") for k in range(1, len(orders) + 1)]
        result = Expression(function, *variables)
        for variable, order in zip(variables, orders, strict=True):
            if order.value:
                result = Expression(SymbolD, result, ListExpression(variable, order))
        result = result.evaluate(evaluation)
        if _has_derivative(result) or result.has_form("D", None):
            return None
        slots = {v.name: Expression(SymbolSlot, Integer(k)) for k, v in enumerate(variables, 1)}
        return Expression(SymbolFunction, result.replace_vars(slots))


class PrimeForm(Builtin):
    """How f' and f'' are shown: the name of f with a prime for each derivative, or the
    order in parentheses beyond three."""

    name = "Internal`PrimeForm"

    def eval(self, function, n, evaluation):
        "Internal`PrimeForm[function_Symbol, n_Integer]"
        text = strip_context(function.name)
        if 0 < n.value <= 3:
            return String(text + "'" * n.value)
        return String(f"{text}^({n.value})")


class Dt(Builtin):
    """Dt[f, x]: the total derivative of f by x, every other symbol taken to depend on x;
    Dt[f]: the total differential.

    >> Dt[x ^ 2 y, x]
     = x ^ 2 Dt[y, x] + 2 x y
    >> Dt[x ^ 2]
     = 2 x Dt[x]
    """

    attributes = A_PROTECTED
    summary_text = "total derivative"

    def eval(self, f, evaluation):
        "Dt[f_]"
        return self._total(f, None, evaluation)

    def eval_by(self, f, x, evaluation):
        "Dt[f_, x_Symbol]"
        return self._total(f, x, evaluation)

    def _total(self, f, x, evaluation):
        converted = sympy_form(f, evaluation)
        if converted is None:
            return None
        by = sympy_form(x, evaluation) if x is not None else None
        t = sympy.Dummy("t")
        dependent = {
            s: sympy.Function(s.name)(t) for s in converted.free_symbols if s.is_Symbol and s != by
        }
        if by is not None:
            dependent[by] = t
        try:
            derivative = sympy.diff(converted.xreplace(dependent), t)
        except (TypeError, ValueError, NotImplementedError):
            return None
        back = {}
        for plain, applied in dependent.items():
            if by is not None and plain == by:
                continue
            mark = sympy.Symbol(plain.name + "`Dt")
            back[sympy.Derivative(applied, t)] = mark
        derivative = derivative.xreplace(back).xreplace(
            {applied: plain for plain, applied in dependent.items()}
        )
        if by is not None:
            derivative = derivative.xreplace({t: by})
        result = from_sympy(derivative)
        marks = {}
        for plain in dependent:
            if by is not None and plain == by:
                continue
            symbol = from_sympy(plain)
            marks[symbol.name + "`Dt"] = (
                Expression("System`Dt", symbol) if x is None else Expression("System`Dt", symbol, x)
            )
        return result.replace_vars(marks)


def _generic_case(obj):
    """The value of an indefinite integral for parameters in general position: the case of a
    Piecewise that holds but for particular values."""
    if not isinstance(obj, sympy.Piecewise):
        return obj
    for value, condition in obj.args:
        if condition is sympy.true or isinstance(condition, (sympy.Ne, sympy.And)):
            if not isinstance(condition, sympy.And) or all(
                isinstance(part, sympy.Ne) for part in condition.args
            ):
                return value
    return obj


class Integrate(Builtin):
    """Integrate[f, x]: an indefinite integral of f; Integrate[f, {x, a, b}] the definite
    integral; with several iterators, the multiple integral, the last innermost.

    >> Integrate[x ^ 2, x]
     = x ^ 3 / 3
    >> Integrate[Sin[x], {x, 0, Pi}]
     = 2
    """

    attributes = A_PROTECTED
    summary_text = "integrate"
    options = {"Assumptions": "$Assumptions", "GenerateConditions": "Automatic"}
    messages = {
        "ilim": "Invalid integration variable or limit(s) in `1`.",
        "idiv": "Integral of `1` does not converge on `2`.",
    }

    def eval(self, f, ranges, evaluation):
        "Integrate[f_, ranges__]"
        ranges, rules = _split_options(ranges.get_sequence())
        options = _options_of(rules)
        if not ranges:
            return None
        unknown = [name for name in options if name not in self.options]
        if unknown:
            evaluation.message("Integrate", "optx", unknown[0], evaluation.current_expression)
            return None
        if f.has_form("List", None):
            rest = (*ranges, *rules)
            return ListExpression(
                *(Expression("System`Integrate", item, *rest) for item in f.elements)
            )
        converted = sympy_form(f, evaluation)
        if converted is None:
            return None
        limits = []
        definite = False
        for given in ranges:
            if given.has_form("List", 3):
                parts = [_variable(given.elements[0], evaluation)]
                parts += sympy_forms(given.elements[1:], evaluation) or [None]
                definite = True
            else:
                parts = [_variable(given, evaluation)]
            if any(part is None for part in parts):
                evaluation.message("Integrate", "ilim", given)
                return None
            limits.append(tuple(parts))
        assumed = _assumed(self, options, evaluation)
        converted = converted.xreplace(assumed)
        limits = [tuple(part.xreplace(assumed) for part in limit) for limit in limits]
        try:
            conditions = self.get_option(options, "GenerateConditions", evaluation)
            found = sympy.integrate(
                converted,
                *reversed(limits),
                conds="none" if conditions is SymbolFalse else "piecewise",
            )
        except (TypeError, ValueError, ArithmeticError, RecursionError, sympy.PolynomialError):
            return None
        if not definite:
            found = _generic_case(found)
        elif found.is_infinite or found is sympy.nan:
            region = ranges[-1] if len(ranges) == 1 else ListExpression(*ranges)
            evaluation.message("Integrate", "idiv", f, ListExpression(*region.elements[1:]))
            return None
        return call_sympy(_with_plain_symbols, found)


def _number_or_none(element, evaluation):
    value = Expression("System`N", element).evaluate(evaluation)
    return value if isinstance(value, Number) else None


def _mpmath_number(number):
    if isinstance(number, Real) or not hasattr(number, "real"):
        return mpmath.mpf(float(number.value))
    return mpmath.mpc(number.value)


def _bound(element, evaluation):
    """A bound of a numerical integral or sum as an mpmath number (infinities included)."""
    converted = sympy_form(element, evaluation)
    if converted is sympy.oo:
        return mpmath.inf
    if converted is sympy.S.NegativeInfinity:
        return -mpmath.inf
    number = _number_or_none(element, evaluation)
    return None if number is None else _mpmath_number(number)


def _numeric_result(value):
    if isinstance(value, mpmath.mpc):
        if abs(value.imag) <= 1e-14 * max(1.0, abs(value.real)):
            return Real(float(value.real))
        return from_sympy(complex(value))
    return Real(float(value))


class _Numerical(Builtin):
    """A numerical method over iterators {x, a, b}: `compute(function, bounds)`."""

    attributes = A_HOLD_ALL | A_PROTECTED

    def compute(self, function, bounds):
        raise NotImplementedError

    def eval(self, f, ranges, evaluation):
        "%(name)s[f_, ranges__List]"
        ranges = ranges.get_sequence()
        if not all(given.has_form("List", 3) for given in ranges):
            return None
        variables = [given.elements[0] for given in ranges]
        if not all(isinstance(v, Symbol) for v in variables):
            return None
        bounds = []
        for given in ranges:
            pair = [_bound(given.elements[k], evaluation) for k in (1, 2)]
            if None in pair:
                return None
            bounds.append(pair)
        body = f.evaluate(evaluation)
        converted = sympy_form(body, evaluation)
        symbols = sympy_forms(variables, evaluation)
        try:
            if converted is None or not converted.free_symbols <= set(symbols):
                raise ValueError("not numerical")
            function = numeric_function(converted, symbols)
        except ValueError:
            region = ListExpression(*(ListExpression(*s.elements[1:]) for s in ranges))
            evaluation.message(self.get_name(), "inumr", body, region)
            return None
        try:
            with mpmath.workdps(15):
                value = self.compute(function, bounds)
        except (ValueError, ZeroDivisionError, TypeError, OverflowError):
            return None
        return _numeric_result(value)


class NIntegrate(_Numerical):
    """NIntegrate[f, {x, a, b}]: the numerical integral of f from a to b; several iterators
    give a multiple integral.

    >> NIntegrate[Exp[-x ^ 2], {x, -Infinity, Infinity}]
     = 1.77245
    """

    summary_text = "numerical integration"
    messages = {
        "inumr": "The integrand `1` has evaluated to non-numerical values for all sampling "
        "points in the region with boundaries `2`."
    }

    def compute(self, function, bounds):
        return mpmath.quad(function, *bounds)


class NSum(_Numerical):
    """NSum[f, {i, a, b}]: the numerical sum of f for i from a to b (b may be Infinity).

    >> NSum[1 / k ^ 2, {k, 1, Infinity}]
     = 1.64493
    """

    summary_text = "numerical summation"
    messages = {"inumr": "The summand `1` has evaluated to non-numerical values in `2`."}

    def compute(self, function, bounds):
        return mpmath.nsum(function, *bounds)


_DIRECTIONS = {
    "FromAbove": "+",
    "FromBelow": "-",
    "TwoSided": "+-",
}


class Limit(Builtin):
    """Limit[f, x -> a]: the limit of f as x approaches a; the option Direction chooses a
    side ("FromAbove" or -1, "FromBelow" or 1).

    >> Limit[Sin[x] / x, x -> 0]
     = 1
    >> Limit[1 / x, x -> 0, Direction -> "FromAbove"]
     = Infinity
    """

    attributes = A_PROTECTED
    summary_text = "limit of an expression"
    options = {"Direction": "Automatic", "Assumptions": "$Assumptions"}

    def eval(self, f, x, a, evaluation, options=None):
        "Limit[f_, x_ -> a_, OptionsPattern[Limit]]"
        parts = sympy_forms((f, a), evaluation)
        variable = _variable(x, evaluation)
        if parts is None or variable is None:
            return None
        converted, point = parts
        direction = self.get_option(options, "Direction", evaluation)
        side = "+-"
        if direction is not None:
            text = direction.get_string_value()
            if text in _DIRECTIONS:
                side = _DIRECTIONS[text]
            elif isinstance(direction, Integer) and direction.value in (-1, 1):
                side = "+" if direction.value == -1 else "-"
        if point.is_infinite:
            side = "+"
        try:
            found = sympy.limit(converted, variable, point, side)
            if found is sympy.zoo and side == "+-":
                above = sympy.limit(converted, variable, point, "+")
                if above != sympy.limit(converted, variable, point, "-"):
                    return Symbol("System`Indeterminate")
        except ValueError:
            # The limits from the two sides differ.
            return Symbol("System`Indeterminate")
        except (TypeError, NotImplementedError, ArithmeticError, RecursionError):
            return None
        except sympy.PolynomialError:
            return None
        return call_sympy(lambda: found)


def _series_data(obj, x, x0, order: int, evaluation):
    """SeriesData[x, x0, {coefficients}, nmin, nmax, den] for the expansion of `obj` in
    powers of x - x0 up to (x - x0) ^ order; None when SymPy finds no such expansion."""
    variable, point = sympy_forms((x, x0), evaluation) or (None, None)
    if variable is None or not variable.is_Symbol:
        return None
    h = sympy.Dummy("h")
    try:
        shifted = obj.xreplace({variable: point + h}) if point != 0 else obj.xreplace({variable: h})
        expansion = sympy.series(shifted, h, 0, order + 1).removeO()
    except (TypeError, ValueError, NotImplementedError, ArithmeticError, RecursionError):
        return None
    except sympy.PolynomialError:
        return None
    return _series_from_terms(expansion, h, sympy.Integer(order + 1), x, x0)


def _series_from_terms(expansion, h, limit, x, x0):
    """The SeriesData of a sum of powers of h = x - x0, known below h ^ limit."""
    powers = {}
    for term in sympy.Add.make_args(sympy.expand(expansion)):
        coefficient, exponent = term.as_coeff_exponent(h)
        if coefficient.has(h) or not exponent.is_Rational:
            return None
        if exponent < limit:
            powers[exponent] = powers.get(exponent, 0) + coefficient
    denominator = sympy.ilcm(limit.q, *(exponent.q for exponent in powers))
    nmax = int(limit * denominator)
    nonzero = [e for e, c in powers.items() if c != 0]
    nmin = min(int(e * denominator) for e in nonzero) if nonzero else nmax
    coefficients = [
        from_sympy(powers.get(sympy.Rational(n, denominator), 0)) for n in range(nmin, nmax)
    ]
    return Expression(
        "System`SeriesData", x, x0, ListExpression(*coefficients),
        Integer(nmin), Integer(nmax), Integer(denominator),
    )  # fmt: skip


def _series_with_order(series, h, evaluation):
    """A SeriesData as the SymPy sum of its terms in h = x - x0 with its order term O(h^n)."""
    _, _, coefficients, nmin, nmax, den = series.elements
    values = sympy_forms(coefficients.elements, evaluation)
    if values is None:
        return None
    total = sum(
        (c * h ** sympy.Rational(nmin.value + k, den.value) for k, c in enumerate(values)),
        sympy.Integer(0),
    )
    return total + sympy.Order(h ** sympy.Rational(nmax.value, den.value), h)


def _expanded_like(form, h, series):
    """A function of h expanded as far as `series` is known: a polynomial as it is."""
    if form.is_polynomial(h):
        return form
    limit = sympy.ceiling(sympy.Rational(series.elements[4].value, series.elements[5].value))
    try:
        return sympy.series(form, h, 0, int(limit))
    except (TypeError, ValueError, NotImplementedError, ArithmeticError):
        return None


def _series_arithmetic(combine, operands, evaluation):
    """`combine` of the SymPy forms of series about the same point and of quantities free of
    the variable, as a series; None for other operands."""
    series = [o for o in operands if o.has_form("SeriesData", 6)]
    x, x0 = series[0].elements[0], series[0].elements[1]
    if not all(o.elements[0].sameQ(x) and o.elements[1].sameQ(x0) for o in series):
        return None
    variable, point = sympy_forms((x, x0), evaluation) or (None, None)
    if variable is None:
        return None
    h = sympy.Dummy("h")
    forms = []
    for operand in operands:
        if operand.has_form("SeriesData", 6):
            form = _series_with_order(operand, h, evaluation)
        else:
            form = sympy_form(operand, evaluation)
            if form is not None and form.has(variable):
                form = _expanded_like(form.xreplace({variable: point + h}), h, series[0])
        if form is None:
            return None
        forms.append(form)
    try:
        result = sympy.expand(combine(forms))
    except (TypeError, ValueError, NotImplementedError, ArithmeticError):
        return None
    order = result.getO()
    if order is None:
        return None
    limit = order.expr.as_coeff_exponent(h)[1]
    return _series_from_terms(result.removeO(), h, limit, x, x0)


class Series(Builtin):
    """Series[f, {x, x0, n}]: the power series of f about x0 up to the order n.

    >> Series[Exp[x], {x, 0, 3}]
     = 1 + x + x ^ 2 / 2 + x ^ 3 / 6 + O[x] ^ 4
    """

    attributes = A_PROTECTED
    summary_text = "power series expansion"

    def eval(self, f, x, x0, n, evaluation):
        "Series[f_, {x_Symbol, x0_, n_Integer}]"
        converted = sympy_form(f, evaluation)
        if converted is None or n.value < 0:
            return None
        return _series_data(converted, x, x0, n.value, evaluation)


def _fraction(numerator: int, denominator: int):
    return from_sympy(sympy.Rational(numerator, denominator))


def _series_terms(x, x0, coefficients, nmin: int, den: int) -> list:
    """The terms c (x - x0) ^ (k / den) of a series, unevaluated, zero ones left out."""
    base = (
        x
        if x0.is_zero
        else Expression("System`Plus", x, Expression("System`Times", Integer(-1), x0))
    )
    terms = []
    for k, coefficient in enumerate(coefficients, start=nmin):
        if coefficient.is_zero:
            continue
        power = Expression("System`Power", base, _fraction(k, den))
        terms.append(Expression("System`Times", coefficient, power))
    return terms


class SeriesData(Builtin):
    """SeriesData[x, x0, {a0, a1, ...}, nmin, nmax, den]: the power series
    sum of a_k (x - x0) ^ ((nmin + k) / den), known up to (x - x0) ^ (nmax / den).
    """

    attributes = A_PROTECTED
    summary_text = "power series"
    formats = {
        (
            ("OutputForm", "StandardForm", "TraditionalForm"),
            "SeriesData[x_, x0_, c_List, nmin_Integer, nmax_Integer, den_Integer]",
        ): "Internal`SeriesForm[x, x0, c, nmin, nmax, den]"
    }

    def eval_plus(self, series, rest, evaluation):
        "Plus[series_SeriesData, rest__]"
        operands = (series, *rest.get_sequence())
        return _series_arithmetic(lambda forms: sympy.Add(*forms), operands, evaluation)

    def eval_times(self, series, rest, evaluation):
        "Times[series_SeriesData, rest__]"
        operands = (series, *rest.get_sequence())
        return _series_arithmetic(lambda forms: sympy.Mul(*forms), operands, evaluation)

    def eval_power(self, series, n, evaluation):
        "Power[series_SeriesData, n_Integer]"
        if n.value < 1:
            return None
        return _series_arithmetic(lambda forms: forms[0] ** n.value, (series,), evaluation)

    def eval_d(self, series, x, evaluation):
        "D[series_SeriesData, x_Symbol]"
        if not series.elements[0].sameQ(x):
            return None
        h = sympy.Dummy("h")
        form = _series_with_order(series, h, evaluation)
        if form is None:
            return None
        exponent = form.getO().expr.as_coeff_exponent(h)[1]
        derivative = sympy.diff(form.removeO(), h)
        return _series_from_terms(
            derivative, h, exponent - 1, series.elements[0], series.elements[1]
        )


class SeriesForm(Builtin):
    """How a series is shown: its terms in increasing powers, then the order term O[x] ^ n."""

    name = "Internal`SeriesForm"

    def eval(self, x, x0, coefficients, nmin, nmax, den, evaluation):
        "Internal`SeriesForm[x_, x0_, coefficients_List, nmin_Integer, nmax_Integer, den_Integer]"
        terms = [
            term.evaluate(evaluation)
            for term in _series_terms(x, x0, coefficients.elements, nmin.value, den.value)
        ]
        base = (
            x
            if x0.is_zero
            else Expression("System`Plus", x, Expression("System`Times", Integer(-1), x0)).evaluate(
                evaluation
            )
        )
        order = _fraction(nmax.value, den.value)
        big_o = Expression("System`Power", Expression("System`O", base), order)
        return Expression("System`HoldForm", Expression("System`Plus", *terms, big_o))


class Normal(Builtin):
    """Normal[expr]: expr with series written as ordinary expressions.

    >> Normal[Series[Exp[x], {x, 0, 2}]]
     = 1 + x + x ^ 2 / 2
    """

    attributes = A_PROTECTED
    summary_text = "convert series to ordinary expressions"

    def eval(self, expr, evaluation):
        "Normal[expr_]"
        return _normal(expr)


def _normal(expr):
    if expr.has_form("SeriesData", 6):
        x, x0, coefficients, nmin, _, den = expr.elements
        if (
            coefficients.has_form("List", None)
            and isinstance(nmin, Integer)
            and isinstance(den, Integer)
        ):
            terms = _series_terms(x, x0, coefficients.elements, nmin.value, den.value)
            return Expression("System`Plus", *terms) if terms else Integer0
    if isinstance(expr, Expression):
        return Expression(_normal(expr.head), *(_normal(e) for e in expr.elements))
    return expr


class SeriesCoefficient(Builtin):
    """SeriesCoefficient[f, {x, x0, n}]: the coefficient of (x - x0) ^ n in the power series
    of f about x0.

    >> SeriesCoefficient[Exp[x], {x, 0, 3}]
     = 1 / 6
    """

    attributes = A_PROTECTED
    summary_text = "coefficient of a power series"

    def eval(self, f, x, x0, n, evaluation):
        "SeriesCoefficient[f_, {x_Symbol, x0_, n_Integer}]"
        if f.has_form("SeriesData", 6):
            series = f
        else:
            converted = sympy_form(f, evaluation)
            if converted is None:
                return None
            series = _series_data(converted, x, x0, max(n.value, 0), evaluation)
        if series is None:
            return None
        _, _, coefficients, nmin, nmax, den = series.elements
        k = n.value * den.value - nmin.value
        if n.value * den.value >= nmax.value:
            return None
        if 0 <= k < len(coefficients.elements):
            return coefficients.elements[k]
        return Integer0


def _constants(element):
    """The constants C1, C2 ... of SymPy's solutions written C[1], C[2] ..."""
    names = {}

    def collect(e):
        if isinstance(e, Symbol):
            short = strip_context(e.name)
            if e.name.startswith("Global`C") and short[1:].isdigit():
                names[e.name] = Expression(Symbol("System`C"), Integer(int(short[1:])))
        elif isinstance(e, Expression):
            collect(e.head)
            for part in e.elements:
                collect(part)

    collect(element)
    return element.replace_vars(names) if names else element


def _applied_function(obj, variable):
    return isinstance(obj, sympy.core.function.AppliedUndef) and obj.args == (variable,)


class DSolve(Builtin):
    """DSolve[eqn, y[x], x]: the solutions of an ordinary differential equation, as rules
    for y[x] with constants C[1], C[2] ...; DSolve[eqn, y, x] gives rules for y as a pure
    function; equations y[x0] == a among eqn set initial values.

    >> DSolve[y'[x] == y[x], y[x], x]
     = {{y[x] -> C[1] E ^ x}}
    """

    attributes = A_PROTECTED
    summary_text = "solve differential equations"

    def eval(self, eqns, functions, x, evaluation):
        "DSolve[eqns_, functions_, x_Symbol]"
        equations = eqns.elements if eqns.has_form("List", None) else (eqns,)
        wanted = functions.elements if functions.has_form("List", None) else (functions,)
        variable = sympy_form(x, evaluation)
        as_functions = all(isinstance(f, Symbol) for f in wanted)
        targets = []
        for f in wanted:
            applied = Expression(f, x) if as_functions else f
            converted = sympy_form(applied, evaluation)
            if converted is None or not _applied_function(converted, variable):
                return None
            targets.append(converted)
        odes, initial = [], {}
        for equation in equations:
            if not equation.has_form("Equal", 2):
                return None
            sides = sympy_forms(equation.elements, evaluation)
            if sides is None:
                return None
            left, right = sides
            if not left.has(variable) and not right.has(variable):
                initial[_at_point(left, variable)] = right
            else:
                odes.append(sympy.Eq(left, right))
        if not odes:
            return None
        try:
            if len(odes) == 1 and len(targets) == 1:
                found = sympy.dsolve(odes[0], targets[0], ics=initial or None)
            else:
                found = sympy.dsolve(odes, targets, ics=initial or None)
        except (TypeError, ValueError, NotImplementedError, ArithmeticError, RecursionError):
            return None
        except sympy.PolynomialError:
            return None
        solutions = found if isinstance(found, list) else [found]
        if len(targets) > 1:
            solutions = [solutions]
        result = []
        for solution in solutions:
            equalities = solution if isinstance(solution, list) else [solution]
            rules = []
            for equality in equalities:
                if not isinstance(equality, sympy.Eq):
                    return None
                value = call_sympy(lambda e=equality: e.rhs)
                if value is None:
                    return None
                value = _constants(value)
                target = from_sympy(equality.lhs)
                if as_functions:
                    target = target.head
                    value = Expression(SymbolFunction, ListExpression(x), value)
                rules.append(Expression("System`Rule", target, value))
            result.append(ListExpression(*rules))
        return ListExpression(*result)


def _at_point(obj, variable):
    """An initial value y(x0) or y'(x0) in the form SymPy's dsolve takes it."""
    if isinstance(obj, sympy.Subs):
        derivative, dummies, points = obj.args
        function = derivative.expr.func
        order = sum(count for _, count in derivative.variable_count)
        return sympy.Subs(
            sympy.Derivative(function(variable), (variable, order)), variable, points[0]
        )
    return obj


# Intervals an NDSolve solution is sampled at; between the samples it is interpolated.
_SAMPLES = 200


def _highest_orders(zeros, functions, variable) -> dict:
    orders = dict.fromkeys(functions, 0)
    for zero in zeros:
        for derivative in zero.atoms(sympy.Derivative):
            applied = derivative.expr
            if applied.func in orders and applied.args == (variable,):
                orders[applied.func] = max(orders[applied.func], int(derivative.derivative_count))
    return orders


def _at(point, start: float) -> bool:
    return point.is_number and float(point) == start


def _initial_value(obj, start: float):
    """(function, order) of an initial condition y(x0) or y'(x0) at x0 == start, or None."""
    if isinstance(obj, sympy.Subs):
        derivative, _, points = obj.args
        if isinstance(derivative, sympy.Derivative) and _at(points[0], start):
            return derivative.expr.func, int(derivative.derivative_count)
        return None
    if isinstance(obj, sympy.core.function.AppliedUndef) and len(obj.args) == 1:
        return (obj.func, 0) if _at(obj.args[0], start) else None
    return None


def _integrate_ode(equations, functions, x, start, end, evaluation):
    """The samples (t, values, derivatives) of each function solving the equations, or None."""
    variable = sympy_form(x, evaluation)
    applied = sympy_forms([Expression(f, x) for f in functions], evaluation)
    if variable is None or applied is None:
        return None
    undefined = [a.func for a in applied]
    odes, initial = [], {}
    for equation in equations:
        if not equation.has_form("Equal", 2):
            return None
        sides = sympy_forms(equation.elements, evaluation)
        if sides is None:
            return None
        zero = sides[0] - sides[1]
        if zero.has(variable):
            odes.append(zero)
            continue
        known = _initial_value(sides[0], sympy.Float(start)) or _initial_value(
            sides[0], sympy.Integer(start) if float(start).is_integer() else None
        )
        if known is None:
            return None
        initial[known] = complex(sides[1].evalf()).real
    orders = _highest_orders(odes, undefined, variable)
    highest = [sympy.Derivative(f(variable), (variable, orders[f])) for f in undefined]
    if any(orders[f] == 0 for f in undefined):
        return None
    try:
        solved = sympy.solve(odes, highest, dict=True)
    except (TypeError, ValueError, NotImplementedError):
        return None
    if len(solved) != 1:
        return None
    states = {}
    for f in undefined:
        for order in range(orders[f]):
            states[(f, order)] = sympy.Dummy(f"s{len(states)}")
    replacements = {}
    for (f, order), state in states.items():
        key = f(variable) if order == 0 else sympy.Derivative(f(variable), (variable, order))
        replacements[key] = state
    if set(initial) != set(states):
        return None
    t = sympy.Dummy("t")
    arguments = [t, *states.values()]
    rates = []
    for f, order in states:
        if order + 1 < orders[f]:
            rates.append(numeric_function(states[(f, order + 1)], arguments))
        else:
            expression = solved[0][sympy.Derivative(f(variable), (variable, orders[f]))]
            expression = expression.subs(replacements).xreplace({variable: t})
            rates.append(numeric_function(expression, arguments))
    with mpmath.workdps(15):
        solution = mpmath.odefun(
            lambda s, values: [rate(s, *values) for rate in rates],
            start,
            [initial[key] for key in states],
        )
        times = [start + (end - start) * k / _SAMPLES for k in range(_SAMPLES + 1)]
        values = [solution(s) for s in times]
        slopes = [[rate(s, *v) for rate in rates] for s, v in zip(times, values, strict=True)]
    positions = {key: k for k, key in enumerate(states)}
    samples = {}
    for f, name in zip(undefined, functions, strict=True):
        k = positions[(f, 0)]
        samples[name] = (times, [float(v[k]) for v in values], [float(d[k]) for d in slopes])
    return samples


def _reals(values) -> ListExpression:
    return ListExpression(*(Real(float(value)) for value in values))


class NDSolve(Builtin):
    """NDSolve[eqns, y, {x, a, b}]: a numerical solution of ordinary differential equations
    with initial values at a, as rules for y (or each of a list of functions) to an
    InterpolatingFunction defined from a to b.

    >> sol = NDSolve[{y'[x] == y[x], y[0] == 1}, y, {x, 0, 1}]; y[1] /. sol
     = {2.71828}
    """

    attributes = A_PROTECTED
    summary_text = "solve differential equations numerically"

    def eval(self, eqns, functions, x, a, b, evaluation):
        "NDSolve[eqns_, functions_, {x_Symbol, a_, b_}]"
        equations = eqns.elements if eqns.has_form("List", None) else (eqns,)
        wanted = functions.elements if functions.has_form("List", None) else (functions,)
        wanted = [f.head if isinstance(f, Expression) and f.elements == (x,) else f for f in wanted]
        if not all(isinstance(f, Symbol) for f in wanted):
            return None
        start, end = _number_or_none(a, evaluation), _number_or_none(b, evaluation)
        if not isinstance(start, Real) or not isinstance(end, Real) or end.value <= start.value:
            return None
        try:
            samples = _integrate_ode(equations, wanted, x, start.value, end.value, evaluation)
        except (ValueError, ZeroDivisionError, TypeError, OverflowError):
            return None
        if samples is None:
            return None
        rules = []
        for name, (times, values, slopes) in samples.items():
            domain = ListExpression(ListExpression(start, end))
            function = Expression(
                "System`InterpolatingFunction",
                domain,
                _reals(times),
                _reals(values),
                _reals(slopes),
            )
            rules.append(Expression("System`Rule", name, function))
        return ListExpression(ListExpression(*rules))


class InterpolatingFunction(Builtin):
    """InterpolatingFunction[domain, ...][x]: the value at x of a function known at sample
    points with its slopes, interpolated between them by cubic Hermite polynomials."""

    attributes = A_PROTECTED
    summary_text = "function interpolated between sample points"
    messages = {
        "dmval": "Input value `1` lies outside the range of data in the interpolating function. "
        "Extrapolation will be used."
    }
    formats = {
        "InterpolatingFunction[domain_, times_List, values_List, slopes_List]": (
            'HoldForm[InterpolatingFunction[domain, "<>"]]'
        )
    }

    def eval(self, domain, times, values, slopes, t, evaluation):
        "InterpolatingFunction[domain_, times_List, values_List, slopes_List][t_]"
        point = _number_or_none(t, evaluation) if t.is_numeric() else None
        if not isinstance(point, Real):
            return None
        ts = [float(e.value) for e in times.elements]
        ys = [float(e.value) for e in values.elements]
        ds = [float(e.value) for e in slopes.elements]
        s = point.value
        if s < ts[0] or s > ts[-1]:
            evaluation.message("InterpolatingFunction", "dmval", t)
        k = min(max(0, _interval(ts, s)), len(ts) - 2)
        h = ts[k + 1] - ts[k]
        u = (s - ts[k]) / h
        h00, h10 = 2 * u**3 - 3 * u**2 + 1, u**3 - 2 * u**2 + u
        h01, h11 = -2 * u**3 + 3 * u**2, u**3 - u**2
        return Real(h00 * ys[k] + h10 * h * ds[k] + h01 * ys[k + 1] + h11 * h * ds[k + 1])


def _interval(times, s) -> int:
    return bisect.bisect_right(times, s) - 1
