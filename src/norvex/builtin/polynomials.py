"""More on polynomials: HornerForm, PolynomialMod, FactorList, InterpolatingPolynomial,
Cyclotomic, Fit and Distribute. SymPy does the algebra."""

from norvex.core.atoms import Integer
from norvex.core.builtin import Builtin
from norvex.core.builtin.mathematical import call_sympy, sympy_form, sympy_forms
from norvex.core.convert.sympy import from_sympy
from norvex.core.expression import Expression
from norvex.core.libraries import numpy, sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import SymbolPlus, SymbolTimes


class HornerForm(Builtin):
    """`HornerForm[poly]`: poly written in nested (Horner) form; `HornerForm[poly, x]` nested
    in x.

    >> HornerForm[x^3 + 2 x^2 + 3 x + 4]
     = 4 + x (3 + x (2 + x))
    """

    expected_args = (1, 2)
    summary_text = "a polynomial in nested form"

    def eval(self, poly, evaluation):
        "HornerForm[poly_]"
        converted = sympy_form(poly, evaluation)
        return None if converted is None else call_sympy(sympy.horner, converted)

    def eval_variable(self, poly, x, evaluation):
        "HornerForm[poly_, x_]"
        forms = sympy_forms([poly, x], evaluation)
        return None if forms is None else call_sympy(sympy.horner, forms[0], wrt=forms[1])


class PolynomialMod(Builtin):
    """`PolynomialMod[poly, m]`: poly with its integer coefficients reduced modulo the integer
    m.

    >> PolynomialMod[x^3 + 5 x + 7, 3]
     = 1 + 2 x + x ^ 3
    """

    expected_args = 2
    summary_text = "reduce the coefficients of a polynomial modulo an integer"

    def eval(self, poly, m, evaluation):
        "PolynomialMod[poly_, m_Integer]"
        converted = sympy_form(poly, evaluation)
        if converted is None or m.value == 0:
            return None
        expanded = sympy.expand(converted)
        symbols = sorted(expanded.free_symbols, key=str)
        try:
            terms = sympy.Poly(expanded, *symbols).terms() if symbols else [((), expanded)]
        except sympy.PolynomialError:
            return None
        if not all(coefficient.is_Integer for _, coefficient in terms):
            return None
        reduced = sum(
            (coefficient % m.value)
            * sympy.Mul(*(s**k for s, k in zip(symbols, powers, strict=True)))
            for powers, coefficient in terms
        )
        return from_sympy(sympy.sympify(reduced))


class FactorList(Builtin):
    """`FactorList[poly]`: the list of the factors of poly with their exponents, the numerical
    factor first.

    >> FactorList[x^2 - 1]
     = {{1, 1}, {-1 + x, 1}, {1 + x, 1}}
    >> FactorList[2 x^3 + 4 x^2]
     = {{2, 1}, {x, 2}, {2 + x, 1}}
    """

    expected_args = 1
    summary_text = "the factors of a polynomial"

    def eval(self, poly, evaluation):
        "FactorList[poly_]"
        converted = sympy_form(poly, evaluation)
        if converted is None:
            return None
        try:
            coefficient, factors = sympy.factor_list(converted)
        except (sympy.PolynomialError, TypeError, ValueError, NotImplementedError):
            return None
        # the factors in the canonical order of expressions
        pairs = sorted(
            ((from_sympy(f).evaluate(evaluation), int(k)) for f, k in factors),
            key=lambda pair: pair[0].element_order,
        )
        pairs.insert(0, (from_sympy(coefficient), 1))
        return ListExpression(*(ListExpression(f, Integer(k)) for f, k in pairs))


class InterpolatingPolynomial(Builtin):
    """`InterpolatingPolynomial[{y1, y2, ...}, x]`: the polynomial in x of least degree that
    takes the value yi at x = i, in nested (Newton) form; `InterpolatingPolynomial[{{x1, y1},
    {x2, y2}, ...}, x]` the one through the points.

    >> InterpolatingPolynomial[{1, 4, 9}, x]
     = 1 + (-1 + x) (1 + x)
    >> Expand[InterpolatingPolynomial[{{0, 1}, {1, 2}, {2, 5}}, x]]
     = 1 + x ^ 2
    """

    expected_args = 2
    summary_text = "the polynomial through given points"

    def eval(self, data, x, evaluation):
        "InterpolatingPolynomial[data_List, x_]"
        points = []
        for index, item in enumerate(data.elements, 1):
            if item.has_form("System`List", 2):
                points.append(tuple(item.elements))
            else:
                points.append((Integer(index), item))
        if not points:
            return None

        def divided(a, b, fa, fb):
            return Expression(
                SymbolTimes,
                Expression(SymbolPlus, fb, Expression(SymbolTimes, Integer(-1), fa)),
                Expression(
                    "System`Power",
                    Expression(SymbolPlus, b, Expression(SymbolTimes, Integer(-1), a)),
                    Integer(-1),
                ),
            ).evaluate(evaluation)

        xs = [p[0] for p in points]
        column = [p[1] for p in points]
        coefficients = [column[0]]
        for step in range(1, len(points)):
            column = [
                divided(xs[i], xs[i + step], column[i], column[i + 1])
                for i in range(len(column) - 1)
            ]
            coefficients.append(column[0])
        result = coefficients[-1]
        for k in range(len(coefficients) - 2, -1, -1):
            shift = Expression(SymbolPlus, x, Expression(SymbolTimes, Integer(-1), xs[k]))
            result = Expression(SymbolPlus, coefficients[k], Expression(SymbolTimes, shift, result))
        return result


class Cyclotomic(Builtin):
    """`Cyclotomic[n, x]`: the n-th cyclotomic polynomial in x.

    >> Cyclotomic[6, x]
     = 1 - x + x ^ 2
    """

    expected_args = 2
    summary_text = "cyclotomic polynomial"

    def eval(self, n, x, evaluation):
        "Cyclotomic[n_Integer, x_]"
        if n.value <= 0 or n.value > 10**5:
            return None
        variable = sympy.Dummy("x")
        polynomial = sympy.cyclotomic_poly(n.value, variable)
        converted = sympy_form(x, evaluation)
        if converted is None:
            return None
        return from_sympy(polynomial.subs(variable, converted))


class Fit(Builtin):
    """`Fit[data, {f1, f2, ...}, x]`: the linear combination of the fi that fits the points
    of data best in the least-squares sense; data is {y1, y2, ...} (at x = 1, 2, ...) or
    {{x1, y1}, ...}.

    >> Fit[{{0, 1}, {1, 3}, {2, 5}}, {1, x}, x]
     = 1. + 2. x
    >> Fit[{1, 4, 9, 16}, {1, x, x^2}, x]
     = 1. x ^ 2
    """

    expected_args = 3
    summary_text = "least-squares fit of data by a linear combination of functions"

    def eval(self, data, funs, x, evaluation):
        "Fit[data_List, funs_, x_Symbol]"
        functions = funs.elements if funs.has_form("System`List", None) else (funs,)
        points = []
        for index, item in enumerate(data.elements, 1):
            point = item.elements if item.has_form("System`List", 2) else (Integer(index), item)
            values = [_machine(p, evaluation) for p in point]
            if None in values:
                return None
            points.append(values)
        rows = []
        for at, _ in points:
            row = []
            for f in functions:
                value = _machine(_at(f, x, at, evaluation), evaluation)
                if value is None:
                    return None
                row.append(value)
            rows.append(row)
        try:
            solution = numpy.linalg.lstsq(
                numpy.array(rows), numpy.array([y for _, y in points]), rcond=None
            )[0]
        except numpy.linalg.LinAlgError:
            return None
        terms = [
            Expression(SymbolTimes, from_sympy(float(c)), f)
            for c, f in zip(solution, functions, strict=True)
            if abs(c) > 1e-10 * max(1.0, max(abs(solution)))
        ]
        return Expression(SymbolPlus, *terms)


def _at(f, x, value: float, evaluation):
    from norvex.core.atoms import Real

    return Expression("System`ReplaceAll", f, Expression("System`Rule", x, Real(value))).evaluate(
        evaluation
    )


def _machine(element, evaluation) -> float | None:
    from norvex.core.atoms import Integer as Int
    from norvex.core.atoms import Rational, Real

    value = Expression("System`N", element).evaluate(evaluation)
    if type(value) in (Int, Rational, Real):
        return float(value.value)
    return None


class Distribute(Builtin):
    """`Distribute[f[a + b, c + d, ...]]`: f distributed over the sums in it, the sum of f of
    every choice of terms; `Distribute[expr, g]` over the parts with head g,
    `Distribute[expr, g, f]` only when the head of expr is f.

    >> Distribute[(a + b) (c + d)]
     = a c + b c + a d + b d
    >> Distribute[f[a + b, c]]
     = f[a, c] + f[b, c]
    >> Distribute[f[{a, b}, {c, d}], List]
     = {f[a, c], f[a, d], f[b, c], f[b, d]}
    """

    expected_args = (1, 5)
    summary_text = "distribute a function over sums or other heads"

    def eval(self, expr, evaluation):
        "Distribute[expr_]"
        return self.eval_over(expr, SymbolPlus, evaluation)

    def eval_over(self, expr, g, evaluation):
        "Distribute[expr_, g_]"
        if not isinstance(expr, Expression):
            return expr
        return self.eval_head(expr, g, expr.head, evaluation)

    def eval_head(self, expr, g, f, evaluation):
        "Distribute[expr_, g_, f_]"
        import itertools

        if not isinstance(expr, Expression) or not expr.head.sameQ(f):
            return expr
        choices = [
            e.elements if isinstance(e, Expression) and e.head.sameQ(g) else (e,)
            for e in expr.elements
        ]
        if all(
            isinstance(e, Expression) and not e.head.sameQ(g) or not isinstance(e, Expression)
            for e in expr.elements
        ):
            return expr
        return Expression(g, *(Expression(f, *pick) for pick in itertools.product(*choices)))
