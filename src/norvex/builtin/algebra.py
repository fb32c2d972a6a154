"""Algebraic transformations of expressions: expanding, factoring, rational functions,
collecting terms, and the trigonometric and power rewritings. SymPy does the work; the results
come back in the system's canonical order."""

from norvex.core.atoms import Integer, Integer1
from norvex.core.attributes import A_LISTABLE, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.builtin.mathematical import call_sympy, sympy_form, sympy_forms
from norvex.core.convert.sympy import from_sympy
from norvex.core.expression import Expression
from norvex.core.libraries import imported, sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolPlus, SymbolTrue


def _expanded(obj, deep: bool = False):
    """Products and integer powers of sums multiplied out, inside functions too when `deep`;
    exponentials and logarithms kept."""
    masked = {}
    if not deep:
        # The arguments of functions are hidden from the expansion.
        functions = [part for part in obj.atoms(sympy.Function) if isinstance(part, sympy.Function)]
        masked = {part: sympy.Dummy() for part in functions}
        obj = obj.xreplace(masked)
    expanded = sympy.expand(obj, power_exp=False, power_base=False, log=False)
    return expanded.xreplace({dummy: part for part, dummy in masked.items()})


def _variables_of(given, evaluation) -> list | None:
    """The SymPy forms of a variable or a list of variables."""
    items = given.elements if given.has_form("List", None) else (given,)
    return sympy_forms(items, evaluation)


class _OneStep(Builtin):
    """A transformation of one expression by one SymPy function (`transform`)."""

    attributes = A_LISTABLE | A_PROTECTED

    def transform(self, obj):
        raise NotImplementedError

    def eval(self, expr, evaluation):
        "%(name)s[expr_]"
        converted = sympy_form(expr, evaluation)
        if converted is None:
            return None
        return call_sympy(self.transform, converted)


class Expand(Builtin):
    """Expand[expr]: products and positive integer powers in expr multiplied out;
    Expand[expr, patt] leaves alone the terms free of patt.

    >> Expand[(x + 1) ^ 2]
     = 1 + 2 x + x ^ 2
    """

    attributes = A_PROTECTED
    summary_text = "expand out products and powers"

    def eval(self, expr, evaluation):
        "Expand[expr_]"
        converted = sympy_form(expr, evaluation)
        if converted is None:
            return None
        return call_sympy(_expanded, converted)

    def eval_pattern(self, expr, pattern, evaluation):
        "Expand[expr_, pattern_]"
        terms = expr.elements if expr.has_form("Plus", None) else (expr,)
        result = []
        for term in terms:
            free = Expression("System`FreeQ", term, pattern).evaluate(evaluation)
            expanded = None if free is SymbolTrue else self.eval(term, evaluation)
            result.append(term if expanded is None else expanded)
        return Expression(SymbolPlus, *result)


class ExpandAll(_OneStep):
    """ExpandAll[expr]: expr expanded at every level, inside functions too.

    >> ExpandAll[Sin[(x + 1) ^ 2]]
     = Sin[1 + 2 x + x ^ 2]
    """

    summary_text = "expand out products and powers at every level"

    def transform(self, obj):
        return _expanded(obj, deep=True)


class Factor(Builtin):
    """Factor[poly]: poly factored over the integers; the options Extension and
    GaussianIntegers widen the numbers the factors may hold.

    >> Factor[x ^ 2 - 1]
     = (-1 + x) (1 + x)
    """

    attributes = A_LISTABLE | A_PROTECTED
    summary_text = "factor a polynomial"
    options = {"Extension": "None", "GaussianIntegers": "False", "Modulus": "0"}

    def eval(self, expr, evaluation, options=None):
        "Factor[expr_, OptionsPattern[Factor]]"
        converted = sympy_form(expr, evaluation)
        if converted is None:
            return None
        settings = {}
        extension = self.get_option(options, "Extension", evaluation)
        if extension is not None and extension.get_name() != "System`None":
            numbers = _variables_of(extension, evaluation)
            if numbers is None:
                return None
            settings["extension"] = numbers
        if self.get_option(options, "GaussianIntegers", evaluation) is SymbolTrue:
            settings["gaussian"] = True
        modulus = self.get_option(options, "Modulus", evaluation)
        if isinstance(modulus, Integer) and modulus.value > 1:
            settings["modulus"] = modulus.value
        return call_sympy(sympy.factor, converted, **settings)


class FactorTerms(Builtin):
    """FactorTerms[poly]: the overall numerical factor of poly pulled out.

    >> FactorTerms[3 + 6 x + 3 x ^ 2]
     = 3 (1 + 2 x + x ^ 2)
    """

    attributes = A_LISTABLE | A_PROTECTED
    summary_text = "pull out the overall numerical factor"

    def eval(self, expr, evaluation):
        "FactorTerms[expr_]"
        converted = sympy_form(expr, evaluation)
        if converted is None:
            return None
        content, rest = _expanded(converted).as_content_primitive()
        if content == 1:
            return None if rest == converted else from_sympy(rest)
        return Expression("System`Times", from_sympy(content), from_sympy(rest))


def _together(obj):
    """One fraction over a common denominator, common factors cancelled, the numerator
    multiplied out and the denominator kept as a product."""
    numerator, denominator = sympy.fraction(sympy.together(obj))
    numerator = _expanded(numerator)
    common = sympy.gcd(numerator, denominator)
    if common != 1:
        numerator = sympy.cancel(numerator / common)
        denominator = sympy.factor(sympy.cancel(denominator / common))
    return numerator / denominator


class Together(_OneStep):
    """Together[expr]: the terms of expr over a common denominator.

    >> Together[1 / x + 1 / y]
     = (x + y) / (x y)
    """

    summary_text = "put terms over a common denominator"

    def transform(self, obj):
        return _together(obj)


class Cancel(_OneStep):
    """Cancel[expr]: common factors of numerator and denominator cancelled.

    >> Cancel[(x ^ 2 - 1) / (x - 1)]
     = 1 + x
    """

    summary_text = "cancel common factors in a fraction"

    def transform(self, obj):
        return sympy.cancel(obj)


class Apart(Builtin):
    """Apart[expr] and Apart[expr, x]: the partial fractions of a rational function.

    >> Apart[1 / (x ^ 2 - 1)]
     = -1 / (2 (1 + x)) + 1 / (2 (-1 + x))
    """

    attributes = A_LISTABLE | A_PROTECTED
    summary_text = "partial fraction decomposition"

    def eval(self, expr, evaluation):
        "Apart[expr_]"
        converted = sympy_form(expr, evaluation)
        if converted is None or len(converted.free_symbols) > 1:
            return None
        return call_sympy(sympy.apart, converted)

    def eval_variable(self, expr, x, evaluation):
        "Apart[expr_, x_]"
        converted, variable = sympy_form(expr, evaluation), sympy_form(x, evaluation)
        if converted is None or variable is None:
            return None
        return call_sympy(sympy.apart, converted, variable)


class Collect(Builtin):
    """Collect[expr, x]: the terms of expr gathered by the powers of x (or of each of a list
    of variables); Collect[expr, x, h] applies h to each coefficient.

    >> Collect[a x + b x + c, x]
     = c + x (a + b)
    """

    attributes = A_PROTECTED
    summary_text = "collect terms by powers of variables"

    def eval(self, expr, given, evaluation):
        "Collect[expr_, given_]"
        converted, variables = sympy_form(expr, evaluation), _variables_of(given, evaluation)
        if converted is None or variables is None:
            return None
        return call_sympy(lambda: sympy.collect(_expanded(converted), variables))

    def eval_head(self, expr, given, head, evaluation):
        "Collect[expr_, given_, head_]"
        converted, variables = sympy_form(expr, evaluation), _variables_of(given, evaluation)
        if converted is None or variables is None:
            return None
        try:
            parts = sympy.collect(_expanded(converted), variables, evaluate=False)
        except (TypeError, ValueError, NotImplementedError):
            return None
        terms = [
            Expression("System`Times", from_sympy(power), Expression(head, from_sympy(coeff)))
            for power, coeff in parts.items()
        ]
        return Expression(SymbolPlus, *terms)


class Coefficient(Builtin):
    """Coefficient[expr, form] and Coefficient[expr, form, n]: the coefficient of form (of
    form ^ n) in the expanded expr.

    >> Coefficient[(x + 1) ^ 3, x, 2]
     = 3
    """

    attributes = A_LISTABLE | A_PROTECTED
    summary_text = "coefficient of a monomial"

    def eval(self, expr, form, evaluation):
        "Coefficient[expr_, form_]"
        return self.eval_power(expr, form, Integer1, evaluation)

    def eval_power(self, expr, form, n, evaluation):
        "Coefficient[expr_, form_, n_]"
        parts = sympy_forms((expr, form, n), evaluation)
        if parts is None:
            return None
        converted, variable, power = parts
        return call_sympy(lambda: _expanded(converted).coeff(variable, power))


def _coefficient_array(poly, degrees, prefix=()):
    if len(prefix) == len(degrees):
        return from_sympy(poly.get(prefix, sympy.Integer(0)))
    return ListExpression(
        *(_coefficient_array(poly, degrees, (*prefix, k)) for k in range(degrees[len(prefix)] + 1))
    )


class CoefficientList(Builtin):
    """CoefficientList[poly, x]: the coefficients of the powers of x, lowest first; with a
    list of variables, the array of the coefficients of their monomials.

    >> CoefficientList[1 + 2 x + 3 x ^ 3, x]
     = {1, 2, 0, 3}
    """

    attributes = A_PROTECTED
    summary_text = "list of coefficients of a polynomial"

    def eval(self, expr, given, evaluation):
        "CoefficientList[expr_, given_]"
        converted, variables = sympy_form(expr, evaluation), _variables_of(given, evaluation)
        if converted is None or variables is None:
            return None
        try:
            poly = sympy.Poly(converted, *variables)
        except (sympy.PolynomialError, sympy.GeneratorsNeeded, ValueError, TypeError):
            return None
        if poly.is_zero:
            return ListExpression()
        terms = dict(poly.as_dict())
        degrees = [max(monomial[k] for monomial in terms) for k in range(len(variables))]
        return _coefficient_array(terms, degrees)


class Exponent(Builtin):
    """Exponent[expr, form]: the highest power of form in expr.

    >> Exponent[x ^ 3 + x, x]
     = 3
    """

    attributes = A_LISTABLE | A_PROTECTED
    summary_text = "highest power of a variable in a polynomial"

    def eval(self, expr, form, evaluation):
        "Exponent[expr_, form_]"
        converted, variable = sympy_form(expr, evaluation), sympy_form(form, evaluation)
        if converted is None or variable is None:
            return None
        expanded = _expanded(converted)
        if expanded == 0:
            return from_sympy(-sympy.oo)
        exponents = [term.as_coeff_exponent(variable)[1] for term in sympy.Add.make_args(expanded)]
        try:
            return from_sympy(sympy.Max(*exponents))
        except (TypeError, ValueError):
            return None


_CONSTANT_NAMES = frozenset(
    "System`" + name for name in ("Pi", "E", "EulerGamma", "GoldenRatio", "Catalan", "Degree")
)


def _collect_variables(expr, found: list) -> None:
    if expr.is_numeric() and not isinstance(expr, Symbol):
        return
    if isinstance(expr, Symbol):
        if expr.name not in _CONSTANT_NAMES and expr.name not in ("System`True", "System`False"):
            found.append(expr)
        return
    if expr.has_form(("Plus", "Times"), None):
        for element in expr.elements:
            _collect_variables(element, found)
        return
    if expr.has_form("Power", 2) and isinstance(expr.elements[1], Integer):
        _collect_variables(expr.elements[0], found)
        return
    if not expr.is_atom():
        found.append(expr)


class Variables(Builtin):
    """Variables[poly]: the independent variables of a polynomial, in canonical order.

    >> Variables[x ^ 2 + a y + Sin[z]]
     = {a, x, y, Sin[z]}
    """

    attributes = A_PROTECTED
    summary_text = "variables of a polynomial"

    def eval(self, expr, evaluation):
        "Variables[expr_]"
        found: list = []
        items = expr.elements if expr.has_form("List", None) else (expr,)
        for item in items:
            _collect_variables(item, found)
        unique = {}
        for variable in found:
            unique.setdefault(variable, variable)
        return ListExpression(*sorted(unique.values(), key=lambda e: e.element_order))


class PolynomialQ(Builtin):
    """PolynomialQ[expr, var]: whether expr is a polynomial in var (or in each of a list of
    variables); PolynomialQ[expr] in its own variables.

    >> PolynomialQ[x ^ 2 + 3 x, x]
     = True
    >> PolynomialQ[1 / x, x]
     = False
    """

    attributes = A_PROTECTED
    summary_text = "test whether an expression is a polynomial"

    def eval(self, expr, evaluation):
        "PolynomialQ[expr_]"
        variables = Variables(expression=False).eval(expr, evaluation)
        return self.eval_in(expr, variables, evaluation)

    def eval_in(self, expr, given, evaluation):
        "PolynomialQ[expr_, given_]"
        converted, variables = sympy_form(expr, evaluation), _variables_of(given, evaluation)
        if converted is None or variables is None:
            return SymbolFalse
        try:
            answer = converted.is_polynomial(*variables)
        except (TypeError, ValueError, AttributeError):
            return SymbolFalse
        return SymbolTrue if answer else SymbolFalse


class _PolynomialBinary(Builtin):
    """An operation on two polynomials in a variable."""

    attributes = A_LISTABLE | A_PROTECTED

    def compute(self, p, q, x):
        raise NotImplementedError

    def eval(self, p, q, x, evaluation):
        "%(name)s[p_, q_, x_]"
        parts = sympy_forms((p, q, x), evaluation)
        if parts is None or not all(part.is_polynomial(parts[2]) for part in parts[:2]):
            return None
        return call_sympy(self.compute, *parts)


class PolynomialQuotient(_PolynomialBinary):
    """PolynomialQuotient[p, q, x]: the quotient of p by q as polynomials in x.

    >> PolynomialQuotient[x ^ 2 + 1, x - 1, x]
     = 1 + x
    """

    summary_text = "quotient of polynomials"

    def compute(self, p, q, x):
        return sympy.div(p, q, x)[0]


class PolynomialRemainder(_PolynomialBinary):
    """PolynomialRemainder[p, q, x]: the remainder of p by q as polynomials in x.

    >> PolynomialRemainder[x ^ 2 + 1, x - 1, x]
     = 2
    """

    summary_text = "remainder of polynomials"

    def compute(self, p, q, x):
        return sympy.div(p, q, x)[1]


class Resultant(_PolynomialBinary):
    """Resultant[p, q, x]: the resultant of the polynomials p and q in x.

    >> Resultant[x ^ 2 - 1, x - a, x]
     = -1 + a ^ 2
    """

    summary_text = "resultant of two polynomials"

    def compute(self, p, q, x):
        return sympy.resultant(p, q, x)


class Discriminant(Builtin):
    """Discriminant[poly, x]: the discriminant of poly as a polynomial in x.

    >> Discriminant[a x ^ 2 + b x + c, x]
     = -4 a c + b ^ 2
    """

    attributes = A_LISTABLE | A_PROTECTED
    summary_text = "discriminant of a polynomial"

    def eval(self, p, x, evaluation):
        "Discriminant[p_, x_]"
        parts = sympy_forms((p, x), evaluation)
        if parts is None or not parts[0].is_polynomial(parts[1]):
            return None
        return call_sympy(sympy.discriminant, *parts)


class _PolynomialFold(Builtin):
    """An operation folded over any number of polynomials."""

    attributes = A_LISTABLE | A_PROTECTED

    def eval(self, polys, evaluation):
        "%(name)s[polys__]"
        parts = sympy_forms(polys.get_sequence(), evaluation)
        if parts is None:
            return None
        return call_sympy(self.fold, parts)


class PolynomialGCD(_PolynomialFold):
    """PolynomialGCD[p1, p2, ...]: the greatest common divisor of polynomials.

    >> PolynomialGCD[x ^ 2 - 1, x ^ 2 + 2 x + 1]
     = 1 + x
    """

    summary_text = "greatest common divisor of polynomials"

    def fold(self, parts):
        return sympy.factor(sympy.gcd_list(parts)) if len(parts) > 1 else parts[0]


class PolynomialLCM(_PolynomialFold):
    """PolynomialLCM[p1, p2, ...]: the least common multiple of polynomials.

    >> PolynomialLCM[x ^ 2 - 1, x + 1]
     = (-1 + x) (1 + x)
    """

    summary_text = "least common multiple of polynomials"

    def fold(self, parts):
        return sympy.factor(sympy.lcm_list(parts)) if len(parts) > 1 else parts[0]


class TrigExpand(_OneStep):
    """TrigExpand[expr]: trigonometric functions of sums and multiples expanded.

    >> TrigExpand[Sin[2 x]]
     = 2 Cos[x] Sin[x]
    """

    summary_text = "expand trigonometric functions"

    def transform(self, obj):
        return sympy.expand(obj, trig=True, power_exp=False, log=False)


class TrigReduce(_OneStep):
    """TrigReduce[expr]: products and powers of trigonometric functions written as
    functions of multiple angles.

    >> TrigReduce[Sin[x] Cos[x]]
     = Sin[2 x] / 2
    """

    summary_text = "reduce products and powers of trigonometric functions"

    def transform(self, obj):
        fu = imported("sympy.simplify.fu")
        return sympy.factor_terms(sympy.expand(fu.TR8(obj)))


class TrigToExp(_OneStep):
    """TrigToExp[expr]: trigonometric and hyperbolic functions written as exponentials.

    >> TrigToExp[Cos[x]]
     = E ^ (-I x) / 2 + E ^ (I x) / 2
    """

    summary_text = "write trigonometric functions as exponentials"

    def transform(self, obj):
        return _expanded(obj.rewrite(sympy.exp))


class ExpToTrig(_OneStep):
    """ExpToTrig[expr]: exponentials written as trigonometric and hyperbolic functions.

    >> ExpToTrig[E ^ (I x)]
     = Cos[x] + I Sin[x]
    """

    summary_text = "write exponentials as trigonometric functions"

    def transform(self, obj):
        return _expanded(obj.rewrite(sympy.cos))


class PowerExpand(_OneStep):
    """PowerExpand[expr]: powers of products and powers, and logarithms of products and
    powers, expanded as if every variable were positive.

    >> PowerExpand[Sqrt[x y]]
     = Sqrt[x] Sqrt[y]
    >> PowerExpand[Log[x ^ n]]
     = n Log[x]
    """

    summary_text = "expand powers as if their bases were positive"

    def transform(self, obj):
        expanded = sympy.expand_power_base(obj, force=True)
        expanded = sympy.expand_log(expanded, force=True)
        return sympy.powdenest(expanded, force=True)


def with_real_symbols(obj):
    """`obj` with its symbols declared real; their names, and so the way back, are kept."""
    real = {s: sympy.Symbol(s.name, real=True) for s in obj.free_symbols if s.is_Symbol}
    return obj.xreplace(real)


class ComplexExpand(_OneStep):
    """ComplexExpand[expr]: expr written as a real and an imaginary part, every variable
    taken to be real.

    >> ComplexExpand[E ^ (x + I y)]
     = Cos[y] E ^ x + I E ^ x Sin[y]
    """

    summary_text = "expand into real and imaginary parts, variables taken real"

    def transform(self, obj):
        return sympy.expand_complex(with_real_symbols(obj))
