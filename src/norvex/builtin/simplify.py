"""Simplify: the simplest form of an expression, and deciding conditions under assumptions."""

from norvex.core.atoms import Number
from norvex.core.attributes import A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.convert.sympy import from_sympy
from norvex.core.expression import Expression
from norvex.core.libraries import sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue
from norvex.eval.inference import conditions_in_force

# The SymPy assumption predicates (names in sympy.Q) of relations to 0 and of domains.
_RELATIONS = {
    "System`Greater": "positive",
    "System`GreaterEqual": "nonnegative",
    "System`Less": "negative",
    "System`LessEqual": "nonpositive",
    "System`Equal": "zero",
    "System`Unequal": "nonzero",
}

_DOMAINS = {
    "System`Integers": "integer",
    "System`Rationals": "rational",
    "System`Reals": "real",
    "System`Complexes": "complex",
    "System`Primes": "prime",
    "System`Algebraics": "algebraic",
}

_CONDITION_HEADS = frozenset(
    ["System`And", "System`Or", "System`Not", "System`Element", *_RELATIONS]
)


def to_predicate(condition):
    """The SymPy assumption predicate for a condition, or None when it has none."""
    if condition is SymbolTrue:
        return sympy.true
    if condition is SymbolFalse:
        return sympy.false
    if not isinstance(condition, Expression):
        return None
    name = condition.get_head_name()
    elements = condition.elements
    predicate_name = _RELATIONS.get(name)
    if predicate_name is not None and len(elements) == 2:
        left, right = (element.to_sympy() for element in elements)
        if left is None or right is None:
            return None
        return getattr(sympy.Q, predicate_name)(left - right)
    if name == "System`Element" and len(elements) == 2:
        domain = _DOMAINS.get(elements[1].get_name())
        value = elements[0].to_sympy()
        if domain is None or value is None:
            return None
        return getattr(sympy.Q, domain)(value)
    if name in ("System`And", "System`Or", "System`Not"):
        parts = [to_predicate(element) for element in elements]
        if any(part is None for part in parts):
            return None
        if name == "System`And":
            return sympy.And(*parts)
        if name == "System`Or":
            return sympy.Or(*parts)
        return sympy.Not(parts[0]) if len(parts) == 1 else None
    return None


def decide(condition, assumptions: tuple):
    """True or False when the assumptions settle the condition, else None."""
    if condition is SymbolTrue:
        return True
    if condition is SymbolFalse:
        return False
    for assumption in assumptions:
        if assumption.sameQ(condition):
            return True
        if assumption.has_form("Not", 1) and assumption.elements[0].sameQ(condition):
            return False
        if condition.has_form("Not", 1) and condition.elements[0].sameQ(assumption):
            return False
    if condition.has_form("And", None):
        decisions = [decide(part, assumptions) for part in condition.elements]
        if False in decisions:
            return False
        return True if all(decisions) else None
    predicate = to_predicate(condition)
    if predicate is None:
        return None
    known = [to_predicate(assumption) for assumption in assumptions]
    known = [fact for fact in known if fact is not None]
    try:
        answer = sympy.ask(predicate, sympy.And(*known)) if known else sympy.ask(predicate)
    except (ValueError, TypeError, NotImplementedError, RecursionError):
        answer = None
    if answer is None:
        answer = _decide_on_the_line(condition, assumptions)
    return answer


def _decide_on_the_line(condition, assumptions: tuple):
    """Decide a condition on one real variable by the sets the conditions describe: it holds
    when the assumptions on that variable leave no other value, and fails when they leave
    none of its values."""
    converted = condition.to_sympy()
    if converted is None or not converted.is_Relational or len(converted.free_symbols) != 1:
        return None
    (variable,) = converted.free_symbols
    try:
        allowed = sympy.S.Reals
        for assumption in assumptions:
            fact = assumption.to_sympy()
            if fact is None or not fact.is_Relational or fact.free_symbols != {variable}:
                continue
            allowed = allowed.intersect(fact.as_set())
        if allowed == sympy.S.Reals:
            return None
        holds = converted.as_set()
        if allowed.is_subset(holds):
            return True
        if allowed.intersect(holds) == sympy.S.EmptySet:
            return False
    except (ValueError, TypeError, NotImplementedError, RecursionError):
        return None
    return None


def _fuller(obj):
    """The shortest of the forms SymPy's further simplifications give."""
    forms = [obj]
    for transform in (sympy.trigsimp, sympy.gammasimp, sympy.logcombine, sympy.nsimplify):
        try:
            forms.append(transform(obj))
        except (TypeError, ValueError, ArithmeticError, NotImplementedError, RecursionError):
            continue
    return min(forms, key=sympy.count_ops)


def simplify(expr, assumptions: tuple, evaluation, full: bool = False):
    """The simplest form of `expr` found, as an element (to be evaluated by the caller); `full`
    tries further transformations."""
    if isinstance(expr, Number) or isinstance(expr, Symbol):
        return expr
    if not isinstance(expr, Expression):
        return expr
    name = expr.get_head_name()
    if name == "System`List":
        return ListExpression(*(simplify(e, assumptions, evaluation, full) for e in expr.elements))
    if name == "System`ConditionalExpression" and len(expr.elements) == 2:
        value, condition = expr.elements
        decision = decide(condition, assumptions)
        if decision is False:
            return Symbol("System`Undefined")
        value = simplify(value, assumptions, evaluation).evaluate(evaluation)
        if decision is True:
            return value
        return Expression(expr.head, value, simplify(condition, assumptions, evaluation))
    if name in _CONDITION_HEADS:
        decision = decide(expr, assumptions)
        if decision is not None:
            return SymbolTrue if decision else SymbolFalse
        if name == "System`And":
            # What the assumptions settle drops out of a conjunction.
            open_parts = [part for part in expr.elements if decide(part, assumptions) is None]
            return Expression(expr.head, *open_parts)
        return expr
    converted = expr.to_sympy(evaluation=evaluation, convert_all_global_functions=True)
    if converted is None:
        return expr
    try:
        simplified = sympy.simplify(converted)
        facts = [to_predicate(assumption) for assumption in assumptions]
        facts = [fact for fact in facts if fact is not None]
        if facts:
            simplified = sympy.simplify(sympy.refine(simplified, sympy.And(*facts)))
        if full:
            simplified = _fuller(simplified)
    except (TypeError, ValueError, ArithmeticError, NotImplementedError, RecursionError):
        return expr
    return from_sympy(simplified)


def _assumptions(builtin, extra, evaluation, options) -> tuple | None:
    """The conditions in force for a call: `extra` (None for none) and the Assumptions
    option; None when `extra` is an option rather than assumptions."""
    if extra is not None and extra.has_form(("Rule", "RuleDelayed"), 2):
        return None
    setting = builtin.get_option(options or {}, "Assumptions", evaluation)
    current = conditions_in_force(setting, evaluation) if setting else ()
    if extra is None:
        return current
    return conditions_in_force(extra, evaluation) + current


class Simplify(Builtin):
    """Simplify[expr]: the simplest form of expr, under the assumptions in force;
    Simplify[expr, assumptions] adds conditions of its own."""

    attributes = A_PROTECTED
    summary_text = "apply transformations to find the simplest form of an expression"
    options = {"Assumptions": "$Assumptions"}

    full = False

    def eval(self, expr, evaluation, options=None):
        """%(name)s[expr_, OptionsPattern[%(name)s]]"""
        assumptions = _assumptions(self, None, evaluation, options)
        return simplify(expr, assumptions, evaluation, self.full)

    def eval_assuming(self, expr, assumptions, evaluation, options=None):
        """%(name)s[expr_, assumptions_, OptionsPattern[%(name)s]]"""
        assumptions = _assumptions(self, assumptions, evaluation, options)
        if assumptions is None:
            return None
        return simplify(expr, assumptions, evaluation, self.full)


class FullSimplify(Simplify):
    """FullSimplify[expr]: the simplest form of expr, trying more transformations than
    Simplify; FullSimplify[expr, assumptions] under conditions of its own.

    >> FullSimplify[Sin[x]^2 + Cos[x]^2]
     = 1
    """

    summary_text = "simplify with a wider range of transformations"
    full = True


class Refine(Builtin):
    """Refine[expr, assumptions]: expr rewritten for values that satisfy the assumptions.

    >> Refine[Sqrt[x ^ 2], x > 0]
     = x
    """

    summary_text = "refine an expression under assumptions"
    options = {"Assumptions": "$Assumptions"}

    def eval(self, expr, evaluation, options=None):
        """Refine[expr_, OptionsPattern[Refine]]"""
        return self._refine(expr, _assumptions(self, None, evaluation, options), evaluation)

    def eval_assuming(self, expr, assumptions, evaluation, options=None):
        """Refine[expr_, assumptions_, OptionsPattern[Refine]]"""
        assumptions = _assumptions(self, assumptions, evaluation, options)
        if assumptions is None:
            return None
        return self._refine(expr, assumptions, evaluation)

    def _refine(self, expr, assumptions: tuple, evaluation):
        if expr.has_form(_CONDITION_HEADS, None):
            decision = decide(expr, assumptions)
            if decision is not None:
                return SymbolTrue if decision else SymbolFalse
        facts = [to_predicate(assumption) for assumption in assumptions]
        facts = [fact for fact in facts if fact is not None]
        converted = expr.to_sympy(evaluation=evaluation, convert_all_global_functions=True)
        if converted is None or not facts:
            return expr
        try:
            refined = sympy.refine(converted, sympy.And(*facts))
        except (TypeError, ValueError, ArithmeticError, NotImplementedError, RecursionError):
            return expr
        return expr if refined == converted else from_sympy(refined)


# What a condition on a single symbol tells SymPy about it.
_SYMBOL_FACTS = {
    "System`Greater": "positive",
    "System`GreaterEqual": "nonnegative",
    "System`Less": "negative",
    "System`LessEqual": "nonpositive",
    "System`Unequal": "nonzero",
}
_DOMAIN_FACTS = {
    "System`Reals": "real",
    "System`Integers": "integer",
    "System`Rationals": "rational",
    "System`Complexes": "complex",
    "System`Primes": "prime",
}


def assumed_symbols(assumptions: tuple) -> dict:
    """SymPy symbols carrying what the assumptions say about single symbols (x > 0,
    Element[x, Reals] ...), by the plain symbols they stand for; the names stay the same."""
    facts: dict = {}
    for condition in assumptions:
        name = condition.get_head_name()
        elements = condition.elements
        if name in _SYMBOL_FACTS and len(elements) == 2 and elements[1].is_zero:
            symbols, fact = (elements[0],), _SYMBOL_FACTS[name]
        elif name == "System`Element" and len(elements) == 2:
            fact = _DOMAIN_FACTS.get(elements[1].get_name())
            items = elements[0]
            symbols = items.elements if items.has_form("List", None) else (items,)
        else:
            continue
        for symbol in symbols:
            converted = symbol.to_sympy() if isinstance(symbol, Symbol) else None
            if fact is not None and converted is not None and converted.is_Symbol:
                facts.setdefault(converted, {})[fact] = True
    return {plain: sympy.Symbol(plain.name, **known) for plain, known in facts.items()}
