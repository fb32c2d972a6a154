"""Recurrence equations: RSolve. SymPy's rsolve solves them."""

from norvex.core.builtin import Builtin
from norvex.core.builtin.mathematical import call_sympy, sympy_forms
from norvex.core.expression import Expression
from norvex.core.libraries import sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol
from norvex.core.systemsymbols import SymbolFunction


class RSolve(Builtin):
    """`RSolve[eqn, a[n], n]`: the solution of a recurrence equation for a[n], as a rule,
    with constants C[1], C[2] ...; equations a[n0] == v among eqn give initial values;
    `RSolve[eqn, a, n]` a rule for a as a pure function.

    >> RSolve[{a[n + 1] == 2 a[n], a[0] == 1}, a[n], n]
     = {{a[n] -> 2 ^ n}}
    >> RSolve[a[n + 1] == a[n] + 1, a[n], n]
     = {{a[n] -> n + C[1]}}
    """

    expected_args = 3
    summary_text = "solve recurrence equations"

    def eval(self, eqns, function, n, evaluation):
        "RSolve[eqns_, function_, n_Symbol]"
        from norvex.builtin.calculus import _constants

        equations = eqns.elements if eqns.has_form("System`List", None) else (eqns,)
        as_function = type(function) is Symbol
        applied = Expression(function, n) if as_function else function
        forms = sympy_forms([applied, n], evaluation)
        if forms is None or not isinstance(forms[0], sympy.core.function.AppliedUndef):
            return None
        target, variable = forms
        recurrences, initial = [], {}
        for equation in equations:
            if not equation.has_form("System`Equal", 2):
                return None
            sides = sympy_forms(equation.elements, evaluation)
            if sides is None:
                return None
            left, right = sides
            if left.has(variable) or right.has(variable):
                recurrences.append(left - right)
            elif isinstance(left, sympy.core.function.AppliedUndef):
                initial[left] = right
            else:
                return None
        if len(recurrences) != 1:
            return None
        # SymPy counts its constants from C0, the language from C[1]
        found = call_sympy(
            lambda: _shifted_constants(sympy.rsolve(recurrences[0], target, initial or None))
        )
        if found is None:
            return None
        value = _constants(found)
        if as_function:
            rule = Expression(
                "System`Rule", function, Expression(SymbolFunction, ListExpression(n), value)
            )
        else:
            rule = Expression("System`Rule", applied, value)
        return ListExpression(ListExpression(rule))


def _shifted_constants(solution):
    if solution is None:
        return None
    constants = [s for s in solution.free_symbols if s.name[:1] == "C" and s.name[1:].isdigit()]
    return solution.xreplace({s: sympy.Symbol(f"C{int(s.name[1:]) + 1}") for s in constants})
