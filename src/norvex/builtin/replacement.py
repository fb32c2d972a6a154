"""Rules as values and their use: `Rule`, `RuleDelayed`, `ReplaceAll`, `MatchQ` and the
`Default` values of optional arguments."""

from norvex.builtin.levels import is_infinity
from norvex.builtin.walking import walks
from norvex.core.atoms import Integer
from norvex.core.attributes import A_HOLD_REST, A_PROTECTED, A_SEQUENCE_HOLD
from norvex.core.builtin import Builtin
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue
from norvex.eval.patterns import get_default_value


class Rule_(Builtin):
    """`lhs -> rhs`: a rule that replaces what matches `lhs` by `rhs`."""

    name = "Rule"
    attributes = A_SEQUENCE_HOLD | A_PROTECTED
    summary_text = "a replacement rule"


class RuleDelayed(Builtin):
    """`lhs :> rhs`: a rule whose `rhs` is evaluated after each replacement."""

    attributes = A_HOLD_REST | A_SEQUENCE_HOLD | A_PROTECTED
    summary_text = "a rule that keeps the replacement unevaluated"


def _is_rule(element: BaseElement) -> bool:
    return element.has_form(("System`Rule", "System`RuleDelayed"), 2)


def rules_of(rules: BaseElement, evaluation, owner: str):
    """The rule objects of a rule or a list of rules; None (with a message) for anything else."""
    from norvex.core.rules import Rule

    items = rules.elements if rules.has_form("System`List", None) else (rules,)
    made = []
    for item in items:
        if not _is_rule(item):
            evaluation.message(owner, "reps", item)
            return None
        lhs, rhs = item.elements
        made.append(Rule(lhs, rhs, evaluation=evaluation))
    return made


def replace_all(expr: BaseElement, rules: list, evaluation) -> BaseElement:
    """Replace, outermost first, every part that one of `rules` matches (the first rule that
    applies wins); the parts of a replaced part are not looked at. A part nothing was replaced
    in is given back as it is."""
    if walks is not None:
        return walks.replace_all(expr, rules, evaluation)
    return _replace_all(expr, rules, evaluation)


def _replace_all(expr: BaseElement, rules: list, evaluation) -> BaseElement:
    for rule in rules:
        result = rule.apply(expr, evaluation, fully=False)
        if result is not None:
            return result
    if not isinstance(expr, Expression):
        return expr
    head = _replace_all(expr.head, rules, evaluation)
    elements = [_replace_all(element, rules, evaluation) for element in expr.elements]
    if head is expr.head and all(a is b for a, b in zip(elements, expr.elements, strict=True)):
        return expr
    new = Expression(head, *elements)
    return new.flatten_pattern_sequence(evaluation)


class ReplaceAll(Builtin):
    """`expr /. rules`: applies the rules to every part of `expr`."""

    expected_args = 2
    messages = {"reps": "`1` is not a valid replacement rule."}
    summary_text = "apply a replacement rule on each subexpression"

    def eval(self, expr, rules, evaluation):
        "ReplaceAll[expr_, rules_]"
        if rules.has_form("System`List", None) and rules.elements:
            if all(item.has_form("System`List", None) for item in rules.elements):
                results = []
                for group in rules.elements:
                    made = rules_of(group, evaluation, "ReplaceAll")
                    if made is None:
                        return None
                    results.append(replace_all(expr, made, evaluation))
                return ListExpression(*results)
        made = rules_of(rules, evaluation, "ReplaceAll")
        if made is None:
            return None
        return replace_all(expr, made, evaluation)


class ReplaceRepeated(Builtin):
    """`expr //. rules`: applies the rules to every part of `expr` again and again, until the
    result no longer changes; `MaxIterations -> n` (65536 by default) ends it after n rounds.

    >> {f[f[f[a]]]} //. f[x_] -> x
     = {a}
    >> ReplaceRepeated[x, x -> x + 1, MaxIterations -> 3]
     : Exiting after x scanned 3 times.
     = 3 + x
    """

    expected_args = (2, 3)
    messages = {
        "reps": "`1` is not a valid replacement rule.",
        "rrlim": "Exiting after `1` scanned `2` times.",
        "ioppf": "Value of option `1` -> `2` should be a positive integer or Infinity.",
    }
    options = {"MaxIterations": "65536"}
    summary_text = "apply rules on each subexpression until nothing changes"

    def eval(self, expr, rules, evaluation, options=None):
        "ReplaceRepeated[expr_, rules_, OptionsPattern[ReplaceRepeated]]"
        most = self.get_option(options or {}, "MaxIterations", evaluation)
        if is_infinity(most):
            rounds = None
        elif type(most) is Integer and most.value > 0:
            rounds = most.value
        else:
            evaluation.message("ReplaceRepeated", "ioppf", Symbol("System`MaxIterations"), most)
            return None
        made = rules_of(rules, evaluation, "ReplaceRepeated")
        if made is None:
            return None
        current = expr
        done = 0
        while rounds is None or done < rounds:
            new = replace_all(current, made, evaluation)
            done += 1
            if new is current or new.sameQ(current):
                return current
            current = new
        evaluation.message("ReplaceRepeated", "rrlim", expr, most)
        return current


class ReplaceList(Builtin):
    """`ReplaceList[expr, rules]`: the results of every way one of the rules matches the whole
    of `expr`, each match once, in the order the search finds them; `ReplaceList[expr, rules,
    n]` at most `n` of them.

    >> ReplaceList[{a, b, c}, {___, x_, ___} -> x]
     = {a, b, c}
    >> ReplaceList[a + b, x_ + y_ -> {x, y}]
     = {{a, b}, {b, a}}
    """

    expected_args = (1, 3)
    messages = {
        "reps": "`1` is not a valid replacement rule.",
        "innf": "Non-negative integer or Infinity expected at position `1` in `2`.",
    }
    rules = {"ReplaceList[rules_][expr_]": "ReplaceList[expr, rules]"}
    summary_text = "the list of all ways a rule can replace an expression"

    def eval(self, expr, rules, evaluation):
        "ReplaceList[expr_, rules_]"
        return _replace_list(expr, rules, None, evaluation)

    def eval_count(self, expr, rules, count, evaluation):
        "ReplaceList[expr_, rules_, count_]"
        if count.get_name() == "System`Infinity" or count.has_form("DirectedInfinity", 1):
            return _replace_list(expr, rules, None, evaluation)
        if type(count) is not Integer or count.value < 0:
            evaluation.message(
                "ReplaceList",
                "innf",
                Integer(3),
                Expression("System`ReplaceList", expr, rules, count),
            )
            return None
        return _replace_list(expr, rules, count.value, evaluation)


def _replace_list(expr, rules, most: int | None, evaluation):
    made = rules_of(rules, evaluation, "ReplaceList")
    if made is None:
        return None
    results: list = []
    for rule in made:
        if most is not None and len(results) >= most:
            break
        left = None if most is None else most - len(results)
        if left == 0:
            break
        found = rule.apply(expr, evaluation, fully=True, return_list=True, max_list=left)
        results.extend(found or ())
    return ListExpression(*results)


class MatchQ(Builtin):
    """`MatchQ[expr, form]`: whether `expr` matches the pattern `form`."""

    expected_args = 2
    summary_text = "test whether an expression matches a pattern"

    def eval(self, expr, form, evaluation):
        "MatchQ[expr_, form_]"
        from norvex.core.rules import Rule

        matched = Rule(form, SymbolTrue, evaluation=evaluation).apply(expr, evaluation)
        return SymbolTrue if matched is not None else SymbolFalse


class Default(Builtin):
    """`Default[f]`, `Default[f, k]`, `Default[f, k, n]`: the value an optional argument of `f`
    takes when it is omitted; defined with `Default[f, k_] := ...`."""

    expected_args = (1, 3)
    summary_text = "the default value of an optional argument"
    # what the omitted argument of a_. + x, a_. x and x^n_. stands for
    rules = {"Default[Plus]": "0", "Default[Times]": "1", "Default[Power, 2]": "1"}

    def eval(self, f, evaluation):
        "Default[f_Symbol]"
        return get_default_value(f.name, evaluation)

    def eval_position(self, f, k, evaluation):
        "Default[f_Symbol, k_Integer]"
        return get_default_value(f.name, evaluation, k.value)

    def eval_position_count(self, f, k, n, evaluation):
        "Default[f_Symbol, k_Integer, n_Integer]"
        return get_default_value(f.name, evaluation, k.value, n.value)
