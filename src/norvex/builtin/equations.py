"""Equations: solving them exactly (Solve, Roots, Reduce, Eliminate) and numerically (NSolve,
FindRoot), and finding extrema (Minimize, Maximize, FindMinimum, FindMaximum)."""

from norvex.core.atoms import Integer, Number, Real
from norvex.core.attributes import A_HOLD_ALL, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.builtin.mathematical import numeric_function, sympy_form, sympy_forms
from norvex.core.convert.sympy import from_sympy
from norvex.core.expression import Expression
from norvex.core.libraries import mpmath, sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue

SymbolRule = Symbol("System`Rule")
SymbolEqual = Symbol("System`Equal")

_REFUSALS = (TypeError, ValueError, NotImplementedError, ArithmeticError, RecursionError)

_DOMAIN_TESTS = {
    "System`Reals": lambda value: value.is_real,
    "System`Integers": lambda value: value.is_integer,
    "System`Rationals": lambda value: value.is_rational,
    "System`Complexes": lambda value: True,
}


def _equations(eqns) -> list:
    """The equations of a list or conjunction of them (an equation alone is one)."""
    if eqns.has_form(("List", "And"), None):
        found = []
        for part in eqns.elements:
            found.extend(_equations(part))
        return found
    return [eqns]


def _as_zero(equation, evaluation):
    """The SymPy expression an equation sets to zero; True and False stand for themselves;
    None when it is not an equation SymPy knows."""
    if equation is SymbolTrue or equation is SymbolFalse:
        return equation
    if not equation.has_form("Equal", 2):
        return None
    sides = sympy_forms(equation.elements, evaluation)
    if sides is None or not all(isinstance(side, sympy.Expr) for side in sides):
        return None
    return sides[0] - sides[1]


def _unknowns(given, evaluation):
    items = given.elements if given.has_form("List", None) else (given,)
    return items, sympy_forms(items, evaluation)


def _rules(solution: dict, variables, names) -> ListExpression:
    return ListExpression(
        *(
            Expression(SymbolRule, name, from_sympy(solution[variable]))
            for variable, name in zip(variables, names, strict=True)
            if variable in solution
        )
    )


def _free_variables(zeros) -> list:
    symbols = set()
    for zero in zeros:
        symbols |= zero.free_symbols
    return sorted(symbols, key=lambda s: s.name)


def solve(eqns, given, domain, evaluation):
    """The solutions as a list of rule lists, or None when SymPy cannot solve the equations."""
    zeros = [_as_zero(equation, evaluation) for equation in _equations(eqns)]
    if any(zero is None for zero in zeros):
        return None
    if SymbolFalse in zeros:
        return ListExpression()
    zeros = [zero for zero in zeros if zero is not SymbolTrue]
    if given is None:
        variables = _free_variables(zeros)
        names = [from_sympy(variable) for variable in variables]
    else:
        names, variables = _unknowns(given, evaluation)
        if variables is None:
            return None
    if not zeros:
        return ListExpression(ListExpression())
    keep = _DOMAIN_TESTS.get(domain.get_name()) if domain is not None else None
    if domain is not None and keep is None:
        return None
    try:
        if domain is not None and domain.get_name() == "System`Reals":
            real = {v: sympy.Symbol(v.name, real=True) for v in variables if v.is_Symbol}
            back = {r: v for v, r in real.items()}
            found = sympy.solve(
                [z.xreplace(real) for z in zeros], [real.get(v, v) for v in variables], dict=True
            )
            found = [
                {back.get(k, k): value.xreplace(back) for k, value in s.items()} for s in found
            ]
        else:
            if len(zeros) == 1 == len(variables):
                # SymPy gives the roots of a polynomial without radicals only this way.
                found = sympy.solve(zeros[0], variables[0], dict=True)
            else:
                found = sympy.solve(zeros, variables, dict=True)
    except (*_REFUSALS, sympy.PolynomialError):
        return None
    if keep is not None:
        found = [s for s in found if all(keep(value) for value in s.values())]
    solutions = []
    for solution in found:
        if any(value.has(sympy.Integral, sympy.Sum) for value in solution.values()):
            return None
        solutions.append(_rules(solution, variables, names))
    return ListExpression(*solutions)


class Solve(Builtin):
    """Solve[eqns, vars]: the values of vars that satisfy the equations, as a list of rule
    lists; Solve[eqns, vars, dom] over the domain dom (Reals, Integers ...).

    >> Solve[x ^ 2 == 1, x]
     = {{x -> -1}, {x -> 1}}
    >> Solve[{x + y == 3, x - y == 1}, {x, y}]
     = {{x -> 2, y -> 1}}
    """

    attributes = A_PROTECTED
    summary_text = "solve equations exactly"

    def eval(self, eqns, evaluation):
        "Solve[eqns_]"
        return solve(eqns, None, None, evaluation)

    def eval_vars(self, eqns, given, evaluation):
        "Solve[eqns_, given_]"
        return solve(eqns, given, None, evaluation)

    def eval_domain(self, eqns, given, domain, evaluation):
        "Solve[eqns_, given_, domain_Symbol]"
        return solve(eqns, given, domain, evaluation)


def _numeric(element, evaluation):
    return Expression("System`N", element).evaluate(evaluation)


class NSolve(Builtin):
    """NSolve[eqns, vars]: numerical approximations to the solutions of the equations.

    >> NSolve[x ^ 2 == 2, x]
     = {{x -> -1.41421}, {x -> 1.41421}}
    """

    attributes = A_PROTECTED
    summary_text = "solve equations numerically"

    def eval(self, eqns, given, evaluation):
        "NSolve[eqns_, given_]"
        zeros = [_as_zero(equation, evaluation) for equation in _equations(eqns)]
        names, variables = _unknowns(given, evaluation)
        if variables and len(zeros) == 1 == len(variables) and zeros[0] is not None:
            zero, variable = zeros[0], variables[0]
            if isinstance(zero, sympy.Expr) and zero.is_polynomial(variable):
                try:
                    roots = sympy.Poly(zero, variable).nroots(n=15)
                except (*_REFUSALS, sympy.PolynomialError):
                    roots = None
                if roots is not None:
                    return ListExpression(
                        *(_rules({variable: root}, variables, names) for root in roots)
                    )
        exact = solve(eqns, given, None, evaluation)
        return None if exact is None else _numeric(exact, evaluation)


class FindRoot(Builtin):
    """FindRoot[f, {x, x0}]: a root of f (or a solution of an equation) near x0;
    FindRoot[{f1, f2}, {{x, x0}, {y, y0}}] for several variables.

    >> FindRoot[Cos[x] == x, {x, 1}]
     = {x -> 0.739085}
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "find a root numerically"
    messages = {
        "nlnum": "The function value `1` is not a list of numbers with dimensions `2` at `3`.",
        "cvmit": "Failed to converge to the requested accuracy or precision within 100 iterations.",
    }

    def eval(self, f, starts, evaluation):
        "FindRoot[f_, starts__List]"
        starts = starts.get_sequence()
        if len(starts) == 1 and starts[0].elements and starts[0].elements[0].has_form("List", None):
            starts = starts[0].elements
        if not all(s.has_form("List", 2) and isinstance(s.elements[0], Symbol) for s in starts):
            return None
        names = [s.elements[0] for s in starts]
        begin = [_numeric(s.elements[1], evaluation) for s in starts]
        if not all(isinstance(b, Number) for b in begin):
            return None
        body = f.evaluate(evaluation)
        equations = body.elements if body.has_form("List", None) else (body,)
        zeros = [
            _as_zero(e, evaluation) if e.has_form("Equal", 2) else sympy_form(e, evaluation)
            for e in equations
        ]
        variables = sympy_forms(names, evaluation)
        if any(z is None or not isinstance(z, sympy.Expr) for z in zeros) or variables is None:
            return None
        try:
            functions = [numeric_function(z, variables) for z in zeros]
        except ValueError:
            evaluation.message(
                "FindRoot",
                "nlnum",
                body,
                ListExpression(Integer(len(zeros))),
                ListExpression(*begin),
            )
            return None
        start = [mpmath.mpmathify(b.value) for b in begin]
        try:
            with mpmath.workdps(15):
                if len(functions) == 1 and len(start) == 1:
                    root = [mpmath.findroot(functions[0], start[0])]
                else:
                    root = list(mpmath.findroot(functions, start))
        except (ValueError, ZeroDivisionError, TypeError):
            evaluation.message("FindRoot", "cvmit")
            return None
        return ListExpression(
            *(
                Expression(SymbolRule, name, _machine(value))
                for name, value in zip(names, root, strict=True)
            )
        )


def _machine(value):
    if isinstance(value, mpmath.mpc):
        if abs(value.imag) > 1e-12 * max(1.0, abs(value.real)):
            return from_sympy(complex(value))
        value = value.real
    return Real(float(value))


def _chained(relation):
    """a < x && x < b written a < x < b."""
    if isinstance(relation, Expression) and relation.has_form("And", 2):
        first, second = relation.elements
        if (
            first.has_form(("Less", "LessEqual"), 2)
            and second.has_form(("Less", "LessEqual"), 2)
            and first.elements[1].sameQ(second.elements[0])
        ):
            if first.get_head_name() == second.get_head_name():
                return Expression(
                    first.head, first.elements[0], first.elements[1], second.elements[1]
                )
            return Expression(
                "System`Inequality",
                first.elements[0], first.head, first.elements[1], second.head, second.elements[1],
            )  # fmt: skip
    if isinstance(relation, Expression) and relation.has_form("Or", None):
        return Expression(relation.head, *(_chained(part) for part in relation.elements))
    return relation


class Reduce(Builtin):
    """Reduce[expr, x]: the conditions on x equivalent to the equations and inequalities
    expr, for real x in inequalities.

    >> Reduce[x ^ 2 < 4, x]
     = -2 < x < 2
    >> Reduce[x ^ 2 == 1, x]
     = x == -1 || x == 1
    """

    attributes = A_PROTECTED
    summary_text = "reduce equations and inequalities"

    def eval(self, expr, given, evaluation):
        "Reduce[expr_, given_]"
        names, variables = _unknowns(given, evaluation)
        if variables is None or len(variables) != 1:
            return None
        parts = _equations(expr)
        if all(part.has_form("Equal", 2) for part in parts):
            solutions = solve(expr, given, None, evaluation)
            if solutions is None:
                return None
            options = [
                Expression(
                    "System`And", *(Expression(SymbolEqual, *rule.elements) for rule in s.elements)
                )
                for s in solutions.elements
            ]
            return Expression("System`Or", *options) if options else SymbolFalse
        converted = sympy_forms(parts, evaluation)
        if converted is None:
            return None
        variable = variables[0]
        if not all(
            c.is_Relational and (c.lhs - c.rhs).is_rational_function(variable) for c in converted
        ):
            # Periodic and other transcendental inequalities have no finite description here.
            return None
        real = sympy.Symbol(variable.name, real=True)
        try:
            found = sympy.reduce_inequalities(
                [c.xreplace({variable: real}) for c in converted], [real]
            )
        except (*_REFUSALS, sympy.PolynomialError):
            return None
        found = found.xreplace({real: variable})
        return _chained(from_sympy(found))


class Roots(Builtin):
    """Roots[lhs == rhs, x]: the roots of a polynomial equation, as a disjunction of
    equations x == r, repeated roots repeated.

    >> Roots[x ^ 2 - 3 x + 2 == 0, x]
     = x == 1 || x == 2
    """

    attributes = A_PROTECTED
    summary_text = "roots of a polynomial equation"

    def eval(self, equation, x, evaluation):
        "Roots[equation_Equal, x_]"
        zero, variable = _as_zero(equation, evaluation), sympy_form(x, evaluation)
        if zero is None or variable is None or not zero.is_polynomial(variable):
            return None
        try:
            found = sympy.roots(zero, variable)
        except (*_REFUSALS, sympy.PolynomialError):
            return None
        if sum(found.values()) != sympy.degree(zero, variable):
            return None
        roots = [from_sympy(root) for root, count in found.items() for _ in range(count)]
        roots.sort(key=lambda root: root.element_order)
        equalities = [Expression(SymbolEqual, x, root) for root in roots]
        return Expression("System`Or", *equalities) if len(equalities) != 1 else equalities[0]


class Eliminate(Builtin):
    """Eliminate[eqns, vars]: equations free of vars that follow from eqns.

    >> Eliminate[{x == y + 1, y == 2 z}, y]
     = x - 2 z == 1
    """

    attributes = A_PROTECTED
    summary_text = "eliminate variables from equations"

    def eval(self, eqns, given, evaluation):
        "Eliminate[eqns_, given_]"
        zeros = [_as_zero(e, evaluation) for e in _equations(eqns)]
        names, eliminated = _unknowns(given, evaluation)
        if eliminated is None or any(not isinstance(z, sympy.Expr) for z in zeros):
            return None
        others = [s for s in _free_variables(zeros) if s not in eliminated]
        try:
            basis = sympy.groebner(zeros, *eliminated, *others, order="lex")
        except (*_REFUSALS, sympy.PolynomialError):
            return None
        kept = [p for p in basis.exprs if not p.free_symbols & set(eliminated)]
        equations = []
        for polynomial in kept:
            constant = polynomial.as_coeff_add()[0]
            equations.append(
                Expression(SymbolEqual, from_sympy(polynomial - constant), from_sympy(-constant))
            )
        if not equations:
            return SymbolTrue
        return equations[0] if len(equations) == 1 else Expression("System`And", *equations)


class Root(Builtin):
    """Root[f, k]: the k-th root of the polynomial equation f[x] == 0, f a pure function; the
    real roots come first, in increasing order, then the complex ones.

    >> N[Root[#1 ^ 5 - #1 - 1 &, 1]]
     = 1.1673
    """

    attributes = A_PROTECTED
    summary_text = "root of a polynomial"

    def to_sympy(self, expr, **kwargs):
        if len(expr.elements) != 2 or not expr.elements[0].has_form("Function", 1):
            return None
        function, index = expr.elements
        if not isinstance(index, Integer) or index.value < 1:
            return None
        variable = Symbol("Internal`root")
        body = _with_slot(function.elements[0], variable)
        polynomial = sympy_form(body, kwargs.get("evaluation"))
        x = sympy_form(variable, None)
        try:
            return sympy.CRootOf(polynomial, x, index.value - 1)
        except (*_REFUSALS, sympy.PolynomialError, IndexError):
            return None

    def eval_numeric(self, f, k, evaluation):
        "N[Root[f_, k_Integer]]"
        converted = self.to_sympy(Expression(Symbol("System`Root"), f, k), evaluation=evaluation)
        if converted is None:
            return None
        value = complex(converted.evalf(17))
        return _machine(mpmath.mpc(value))


def _with_slot(body, variable):
    """`body` with #1 replaced by `variable`."""
    if (
        body.has_form("Slot", 1)
        and isinstance(body.elements[0], Integer)
        and body.elements[0].value == 1
    ):
        return variable
    if isinstance(body, Expression):
        return Expression(
            _with_slot(body.head, variable), *(_with_slot(e, variable) for e in body.elements)
        )
    return body


def _objective(f, evaluation):
    """The objective and the constraints of Minimize[f, ...] or Minimize[{f, cons}, ...]."""
    if f.has_form("List", None) and f.elements:
        objective, constraints = f.elements[0], f.elements[1:]
    else:
        objective, constraints = f, ()
    parts = []
    for constraint in constraints:
        parts.extend(_equations(constraint))
    converted = sympy_form(objective, evaluation)
    conditions = sympy_forms(parts, evaluation)
    return converted, conditions


def _extremum(f, given, sign: int, evaluation):
    """{value, {x -> at}}: the least value of sign * f, given back with f's sign."""
    objective, conditions = _objective(f, evaluation)
    names, variables = _unknowns(given, evaluation)
    if objective is None or conditions is None or variables is None:
        return None
    objective = sign * objective
    real = {v: sympy.Symbol(v.name, real=True) for v in variables}
    back = {r: v for v, r in real.items()}
    objective = objective.xreplace(real)
    conditions = [part.xreplace(real) for c in conditions for part in sympy.And.make_args(c)]
    unknowns = [real[v] for v in variables]
    try:
        if len(unknowns) == 1:
            (x,) = unknowns
            domain = sympy.S.Reals
            if conditions:
                domain = sympy.reduce_inequalities(conditions, [x]).as_set()
            least = sympy.calculus.util.minimum(objective, x, domain)
            if least.is_infinite:
                at = {x: -sympy.oo if sympy.limit(objective, x, -sympy.oo) == least else sympy.oo}
            else:
                candidates = [
                    s for s in sympy.solve(objective - least, x) if s.is_real and s in domain
                ]
                if not candidates:
                    return None
                at = {x: candidates[0]}
        else:
            if conditions:
                return None
            gradient = [sympy.diff(objective, u) for u in unknowns]
            points = [
                p
                for p in sympy.solve(gradient, unknowns, dict=True)
                if all(v.is_real for v in p.values())
            ]
            if not points:
                return None
            at = min(points, key=lambda p: objective.xreplace(p))
            least = objective.xreplace(at)
    except (*_REFUSALS, sympy.PolynomialError):
        return None
    value = from_sympy(sign * least)
    rules = [
        Expression(SymbolRule, name, from_sympy(at[real[v]].xreplace(back)))
        for v, name in zip(variables, names, strict=True)
        if real[v] in at
    ]
    return ListExpression(value, ListExpression(*rules))


class Minimize(Builtin):
    """Minimize[f, x]: {fmin, {x -> xmin}}, the least value of f and where it is taken;
    Minimize[{f, cons}, x] under constraints; several variables in a list.

    >> Minimize[x ^ 2 - 4 x + 1, x]
     = {-3, {x -> 2}}
    """

    attributes = A_PROTECTED
    summary_text = "exact global minimum"

    def eval(self, f, given, evaluation):
        "Minimize[f_, given_]"
        return _extremum(f, given, 1, evaluation)


class Maximize(Builtin):
    """Maximize[f, x]: {fmax, {x -> xmax}}, the greatest value of f and where it is taken;
    Maximize[{f, cons}, x] under constraints.

    >> Maximize[{x (1 - x), 0 <= x <= 1}, x]
     = {1 / 4, {x -> 1 / 2}}
    """

    attributes = A_PROTECTED
    summary_text = "exact global maximum"

    def eval(self, f, given, evaluation):
        "Maximize[f_, given_]"
        return _extremum(f, given, -1, evaluation)


def _local_extremum(f, starts, sign: int, evaluation):
    """{value, {x -> at}} of a local minimum of sign * f near the starting points."""
    if len(starts) == 1 and starts[0].elements and starts[0].elements[0].has_form("List", None):
        starts = starts[0].elements
    if not all(s.has_form("List", 2) and isinstance(s.elements[0], Symbol) for s in starts):
        return None
    names = [s.elements[0] for s in starts]
    begin = [_numeric(s.elements[1], evaluation) for s in starts]
    objective = sympy_form(f.evaluate(evaluation), evaluation)
    variables = sympy_forms(names, evaluation)
    if objective is None or variables is None or not all(isinstance(b, Number) for b in begin):
        return None
    try:
        gradient = [numeric_function(sympy.diff(objective, v), variables) for v in variables]
        value = numeric_function(objective, variables)
        with mpmath.workdps(15):
            start = [mpmath.mpf(float(b.value)) for b in begin]
            if len(gradient) == 1:
                at = [mpmath.findroot(gradient[0], start[0])]
            else:
                at = list(mpmath.findroot(gradient, start))
            least = value(*at)
    except (ValueError, ZeroDivisionError, TypeError):
        return None
    rules = [Expression(SymbolRule, n, _machine(a)) for n, a in zip(names, at, strict=True)]
    return ListExpression(_machine(least), ListExpression(*rules))


class FindMinimum(Builtin):
    """FindMinimum[f, {x, x0}]: {fmin, {x -> xmin}}, a local minimum of f found from x0;
    several variables as {{x, x0}, {y, y0}}.

    >> FindMinimum[x ^ 2 - 2 x, {x, 3}]
     = {-1., {x -> 1.}}
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "local minimum found numerically"

    def eval(self, f, starts, evaluation):
        "FindMinimum[f_, starts__List]"
        return _local_extremum(f, starts.get_sequence(), 1, evaluation)


class FindMaximum(Builtin):
    """FindMaximum[f, {x, x0}]: {fmax, {x -> xmax}}, a local maximum of f found from x0.

    >> FindMaximum[Sin[x], {x, 1}]
     = {1., {x -> 1.5708}}
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "local maximum found numerically"

    def eval(self, f, starts, evaluation):
        "FindMaximum[f_, starts__List]"
        return _local_extremum(f, starts.get_sequence(), -1, evaluation)
