"""The structure of expressions and the walks over their parts: Length, Dimensions, Depth,
Level, Map (f /@ expr), MapAll, MapIndexed, Apply (f @@ expr, f @@@ expr), Scan, and the
builtins that pick parts by a pattern or a test: Select, Cases, DeleteCases, Position,
Count, MemberQ, FreeQ."""

from collections.abc import Callable

from norvex.builtin.associations import is_association
from norvex.builtin.flow import ended_at, mentions_return
from norvex.builtin.levels import (
    INFINITE,
    LEVEL_MESSAGE,
    Levels,
    delete_parts,
    depth,
    is_infinity,
    levels_argument,
    parts,
    position_tuple,
    positioned_parts,
    rebuild,
)
from norvex.builtin.walking import walks
from norvex.core.atoms import Integer
from norvex.core.builtin import Builtin, Test
from norvex.core.element import BaseElement
from norvex.core.evaluation.evaluator import returned_value
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolNull, SymbolTrue
from norvex.core.systemsymbols import SymbolScan

SymbolRule = Symbol("System`Rule")
SymbolRuleDelayed = Symbol("System`RuleDelayed")

_HEADS_OPTION = {"Heads": "False"}


def _heads(builtin: Builtin, options, evaluation) -> bool:
    return builtin.get_option(options, "Heads", evaluation) is SymbolTrue


def _levels(builtin, form, options, evaluation) -> Levels | None:
    """The levels of a level argument; None (with a message) for what is not a level form.
    A rule there is an option: None without a message leaves the call to the rule without
    the level argument."""
    if form.has_form(("System`Rule", "System`RuleDelayed"), 2):
        return None
    heads = _heads(builtin, options, evaluation)
    return levels_argument(form, evaluation, builtin.get_name(), heads)


def _match_rule(form: BaseElement, evaluation):
    """A rule that gives True for what matches the pattern `form`."""
    from norvex.core.rules import Rule

    return Rule(form, SymbolTrue, evaluation=evaluation)


def _matcher(form: BaseElement, evaluation):
    """A test whether an element matches the pattern `form`."""
    rule = _match_rule(form, evaluation)
    return lambda element: rule.apply(element, evaluation) is not None


# What walks.collect_parts gives for the parts at the levels.
_PARTS, _SCAN, _RESULTS, _MATCHES, _POSITIONS, _COUNT, _ANY = range(7)
# How walks.rebuild_levels changes them.
_MAP, _APPLY, _INDEXED = range(3)


def _limit(limit):
    """A count limit as walks takes it: None for no limit."""
    return None if limit is None or limit == INFINITE else limit


class Length(Builtin):
    """`Length[expr]`: the number of elements of expr (0 for an atom).

    >> Length[{a, b, c}]
     = 3
    """

    expected_args = 1
    summary_text = "number of elements in a list or expression"

    def eval(self, expr, evaluation):
        "Length[expr_]"
        return Integer(len(expr.elements) if isinstance(expr, Expression) else 0)


def dimensions(expr: BaseElement, most=INFINITE) -> list[int]:
    """The sizes of the levels of `expr` down to where its parts stop being alike (one head,
    one length)."""
    sizes: list[int] = []
    layer = [expr]
    head = expr.head if isinstance(expr, Expression) else None
    while len(sizes) < most:
        if not all(isinstance(e, Expression) and e.head.sameQ(head) for e in layer):
            break
        lengths = {len(e.elements) for e in layer}
        if len(lengths) != 1:
            break
        sizes.append(lengths.pop())
        layer = [element for e in layer for element in e.elements]
        if not layer:
            break
    return sizes


class Dimensions(Builtin):
    """`Dimensions[expr]`: the list of the sizes of the levels of a rectangular array;
    `Dimensions[expr, n]` of its first n levels.

    >> Dimensions[{{1, 2, 3}, {4, 5, 6}}]
     = {2, 3}
    """

    expected_args = (1, 2)
    summary_text = "the dimensions of a rectangular array"

    def eval(self, expr, evaluation):
        "Dimensions[expr_]"
        return ListExpression(*map(Integer, dimensions(expr)))

    def eval_levels(self, expr, n, evaluation):
        "Dimensions[expr_, n_Integer]"
        return ListExpression(*map(Integer, dimensions(expr, n.value)))


class Depth(Builtin):
    """`Depth[expr]`: one more than the number of levels of expr (1 for an atom).

    >> Depth[{a, {b, {c}}}]
     = 4
    """

    expected_args = 1
    summary_text = "the maximum number of indices to specify any part"

    def eval(self, expr, evaluation):
        "Depth[expr_]"
        return Integer(depth(expr))


class Level(Builtin):
    """`Level[expr, levels]`: the parts of expr at the levels, inner ones first; `Level[expr,
    levels, f]` gives them as the elements of f.

    >> Level[{a, {b, c}}, {-1}]
     = {a, b, c}
    >> Level[{a, {b, c}}, Infinity]
     = {a, b, c, {b, c}}
    """

    expected_args = (2, 4)
    options = _HEADS_OPTION
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "parts at the levels of an expression"

    def eval(self, expr, form, evaluation, options=None):
        "Level[expr_, form_, OptionsPattern[Level]]"
        return self.eval_head(expr, form, Symbol("System`List"), evaluation, options)

    def eval_head(self, expr, form, f, evaluation, options=None):
        "Level[expr_, form_, f_, OptionsPattern[Level]]"
        if f.has_form(("System`Rule", "System`RuleDelayed"), 2):
            return None
        levels = _levels(self, form, options, evaluation)
        if levels is None:
            return None
        if walks is not None:
            return Expression(f, *walks.collect_parts(expr, levels, _PARTS, None, evaluation))
        return Expression(f, *(part for _, part in parts(expr, levels, positions=False)))


def _map_association(f, assoc) -> Expression:
    return Expression(
        assoc.head,
        *(
            Expression(rule.head, rule.elements[0], Expression(f, rule.elements[1]))
            for rule in assoc.elements
        ),
    )


class Map(Builtin):
    """`Map[f, expr]` or `f /@ expr`: f applied to each element of expr; `Map[f, expr,
    levels]` to each part at the levels (the values of an association).

    >> f /@ {a, b}
     = {f[a], f[b]}
    >> Map[f, {{a}, b}, {2}]
     = {{f[a]}, b}
    """

    expected_args = (1, 4)
    options = _HEADS_OPTION
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "map a function over a list or the elements of an expression"
    rules = {"Map[f_][expr_]": "Map[f, expr]"}

    def eval(self, f, expr, evaluation, options=None):
        "Map[f_, expr_, OptionsPattern[Map]]"
        if is_association(expr):
            return _map_association(f, expr)
        if not isinstance(expr, Expression):
            return expr
        if not _heads(self, options, evaluation):
            if walks is not None:
                return walks.rebuild_levels(expr, Levels(1, 1), _MAP, f)
            return Expression(expr.head, *(Expression(f, element) for element in expr.elements))
        return self.eval_levels(f, expr, ListExpression(Integer(1)), evaluation, options)

    def eval_levels(self, f, expr, form, evaluation, options=None):
        "Map[f_, expr_, form_, OptionsPattern[Map]]"
        levels = _levels(self, form, options, evaluation)
        if levels is None:
            return None
        if walks is not None:
            return walks.rebuild_levels(expr, levels, _MAP, f)
        return rebuild(expr, levels, lambda part, _: Expression(f, part), positions=False)


class MapAll(Builtin):
    """`MapAll[f, expr]` (f //@ expr): f applied to every part of expr, inner ones first.

    >> MapAll[f, {a, {b}}]
     = f[{f[a], f[{f[b]}]}]
    """

    expected_args = 2
    summary_text = "map a function at all levels"

    def eval(self, f, expr, evaluation):
        "MapAll[f_, expr_]"
        if walks is not None:
            return walks.rebuild_levels(expr, Levels(0, INFINITE), _MAP, f)
        return rebuild(
            expr, Levels(0, INFINITE), lambda part, _: Expression(f, part), positions=False
        )


class MapIndexed(Builtin):
    """`MapIndexed[f, expr]`: f[e, {i}] for the i-th element e of expr; `MapIndexed[f, expr,
    levels]` f[part, position] for each part at the levels.

    >> MapIndexed[f, {a, b}]
     = {f[a, {1}], f[b, {2}]}
    """

    expected_args = (2, 4)
    options = _HEADS_OPTION
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "map a function, giving it the position of each part"

    def eval(self, f, expr, evaluation, options=None):
        "MapIndexed[f_, expr_, OptionsPattern[MapIndexed]]"
        return self.eval_levels(f, expr, ListExpression(Integer(1)), evaluation, options)

    def eval_levels(self, f, expr, form, evaluation, options=None):
        "MapIndexed[f_, expr_, form_, OptionsPattern[MapIndexed]]"
        levels = _levels(self, form, options, evaluation)
        if levels is None:
            return None
        if walks is not None:
            return walks.rebuild_levels(expr, levels, _INDEXED, f)

        def change(part, position):
            return Expression(f, part, ListExpression(*map(Integer, position)))

        return rebuild(expr, levels, change)


class Apply(Builtin):
    """`Apply[f, expr]` or `f @@ expr`: expr with its head replaced by f; `Apply[f, expr,
    levels]` replaces the heads of the parts at the levels (`f @@@ expr` is level 1).

    >> f @@ {a, b}
     = f[a, b]
    >> f @@@ {{a}, {b, c}}
     = {f[a], f[b, c]}
    """

    expected_args = (1, 4)
    options = _HEADS_OPTION
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "apply a function to a list, at specified levels"
    rules = {"Apply[f_][expr_]": "Apply[f, expr]"}

    def eval(self, f, expr, evaluation, options=None):
        "Apply[f_, expr_, OptionsPattern[Apply]]"
        if not isinstance(expr, Expression):
            return expr
        if is_association(expr):
            return Expression(f, *(rule.elements[1] for rule in expr.elements))
        return Expression(f, *expr.elements)

    def eval_levels(self, f, expr, form, evaluation, options=None):
        "Apply[f_, expr_, form_, OptionsPattern[Apply]]"
        levels = _levels(self, form, options, evaluation)
        if levels is None:
            return None
        if walks is not None:
            return walks.rebuild_levels(expr, levels, _APPLY, f)

        def change(part, _):
            return Expression(f, *part.elements) if isinstance(part, Expression) else part

        return rebuild(expr, levels, change)


class Scan(Builtin):
    """`Scan[f, expr]`: evaluates f[e] for each element e of expr, for what it does; gives
    Null, or v when f gives Return[v]. `Scan[f, expr, levels]` for each part at the levels.

    >> Scan[Print, {1, 2}]
     | 1
     | 2
    """

    expected_args = (2, 4)
    options = _HEADS_OPTION
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "evaluate a function on each element, for its side effects"

    def eval(self, f, expr, evaluation, options=None):
        "Scan[f_, expr_, OptionsPattern[Scan]]"
        return self.eval_levels(f, expr, ListExpression(Integer(1)), evaluation, options)

    def eval_levels(self, f, expr, form, evaluation, options=None):
        "Scan[f_, expr_, form_, OptionsPattern[Scan]]"
        levels = _levels(self, form, options, evaluation)
        if levels is None:
            return None
        # The native walk cannot stop early: a function that may Return takes the loop below.
        if walks is not None and not mentions_return(f):
            walks.collect_parts(expr, levels, _SCAN, f, evaluation)
            return SymbolNull
        for _, part in parts(expr, levels, positions=False):
            result = Expression(f, part).evaluate(evaluation)
            if result.has_form("System`Return", None):
                # Return[v] and Return[v, Scan] end the scan with v; another head's goes on out
                value = returned_value(result)
                return ended_at(result, SymbolScan) if value is None else value
        return SymbolNull


_INNF = "Non-negative integer or Infinity expected at position `1` in `2`."


def _count_limit(n, position: int, evaluation, owner: str):
    """The most parts to give: a count, INFINITE for Infinity; None (with owner::innf) for
    anything else."""
    if type(n) is Integer and n.value >= 0:
        return n.value
    if is_infinity(n):
        return INFINITE
    evaluation.message(owner, "innf", Integer(position), evaluation.current_expression)
    return None


class Select(Builtin):
    """`Select[list, crit]`: the elements e of list for which crit[e] is True;
    `Select[list, crit, n]` the first n of them. On an association, the entries whose values
    pass.

    >> Select[{1, 2, 3, 4}, # > 2 &]
     = {3, 4}
    """

    expected_args = (1, 3)
    messages = {"normal": "Nonatomic expression expected at position `1` in `2`.", "innf": _INNF}
    summary_text = "pick elements according to a criterion"
    rules = {"Select[crit_][expr_]": "Select[expr, crit]"}

    def eval(self, expr, crit, evaluation):
        "Select[expr_, crit_]"
        return self._select(expr, crit, None, evaluation)

    def eval_count(self, expr, crit, n, evaluation):
        "Select[expr_, crit_, n_]"
        limit = _count_limit(n, 3, evaluation, "Select")
        if limit is None:
            return None
        return self._select(expr, crit, limit, evaluation)

    def _select(self, expr, crit, limit, evaluation):
        if not isinstance(expr, Expression):
            evaluation.message("Select", "normal", Integer(1), evaluation.current_expression)
            return None
        association = is_association(expr)
        if walks is not None:
            test = _builtin_test(crit, evaluation)
            return walks.select(expr, crit, evaluation, _limit(limit), association, test)
        kept = []
        for element in expr.elements:
            if limit is not None and len(kept) >= limit:
                break
            value = element.elements[1] if association else element
            if Expression(crit, value).evaluate(evaluation) is SymbolTrue:
                kept.append(element)
        return Expression(expr.head, *kept)


def _builtin_test(crit: BaseElement, evaluation) -> Callable | None:
    """The predicate of a builtin test such as EvenQ when crit names one whose definitions are
    the builtin's own: crit[e] of an atom e then evaluates to True exactly when it holds. None
    otherwise (a user rule or own value for crit, a changed True or False, no room for one more
    level of evaluation)."""
    if type(crit) is not Symbol:
        return None
    definitions = evaluation.definitions
    if definitions is None or evaluation._depth + 1 >= evaluation.recursion_limit:
        return None
    definition = definitions.get_definition(crit.name, create=False)
    if definition is None or definition.ownvalues or not definition.downvalues:
        return None
    builtin = definition.builtin
    if not isinstance(builtin, Test) or type(builtin).eval is not Test.eval:
        return None
    # user rules come before the system ones: the first is then the builtin's eval
    function = getattr(definition.downvalues[0], "function", None)
    if getattr(function, "__func__", None) is not Test.eval or function.__self__ is not builtin:
        return None
    if definitions.get_ownvalues("System`True") or definitions.get_ownvalues("System`False"):
        return None
    return builtin.test


def _is_rule(element: BaseElement) -> bool:
    return element.has_form(("System`Rule", "System`RuleDelayed"), 2)


class Cases(Builtin):
    """`Cases[expr, pattern]`: the elements of expr that match pattern; `Cases[expr, lhs ->
    rhs]` gives rhs for each match of lhs; `Cases[expr, pattern, levels]` looks at the parts at
    the levels, `Cases[expr, pattern, levels, n]` gives the first n.

    >> Cases[{1, a, 2.5, 3}, _Integer]
     = {1, 3}
    >> Cases[{f[1], g[2], f[3]}, f[x_] -> x]
     = {1, 3}
    """

    expected_args = (1, 5)
    options = _HEADS_OPTION
    messages = {"level": LEVEL_MESSAGE, "innf": _INNF}
    summary_text = "the parts that match a pattern"
    rules = {"Cases[form_][expr_]": "Cases[expr, form]"}

    def eval(self, expr, form, evaluation, options=None):
        "Cases[expr_, form_, OptionsPattern[Cases]]"
        return self._cases(expr, form, ListExpression(Integer(1)), None, evaluation, options)

    def eval_levels(self, expr, form, levels, evaluation, options=None):
        "Cases[expr_, form_, levels_, OptionsPattern[Cases]]"
        return self._cases(expr, form, levels, None, evaluation, options)

    def eval_count(self, expr, form, levels, n, evaluation, options=None):
        "Cases[expr_, form_, levels_, n_, OptionsPattern[Cases]]"
        if n.has_form(("System`Rule", "System`RuleDelayed"), 2):
            return None
        limit = _count_limit(n, 4, evaluation, "Cases")
        if limit is None:
            return None
        return self._cases(expr, form, levels, limit, evaluation, options)

    def _cases(self, expr, form, selector, limit, evaluation, options):
        from norvex.core.rules import Rule

        levels = _levels(self, selector, options, evaluation)
        if levels is None:
            return None
        if _is_rule(form):
            rule = Rule(form.elements[0], form.elements[1], evaluation=evaluation)
        else:
            rule = Rule(form, Symbol("System`True"), evaluation=evaluation)
        if walks is not None:
            kind = _RESULTS if _is_rule(form) else _MATCHES
            found = walks.collect_parts(expr, levels, kind, rule, evaluation, _limit(limit))
            return ListExpression(*found)
        found = []
        for _, part in parts(expr, levels, positions=False):
            if limit is not None and len(found) >= limit:
                break
            result = rule.apply(part, evaluation)
            if result is not None:
                found.append(result if _is_rule(form) else part)
        return ListExpression(*found)


class DeleteCases(Builtin):
    """`DeleteCases[expr, pattern]`: expr without the elements that match pattern;
    `DeleteCases[expr, pattern, levels]` without the parts at the levels that match.

    >> DeleteCases[{1, a, 2, b}, _Integer]
     = {a, b}
    """

    expected_args = (1, 4)
    options = _HEADS_OPTION
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "delete the parts that match a pattern"
    rules = {"DeleteCases[form_][expr_]": "DeleteCases[expr, form]"}

    def eval(self, expr, form, evaluation, options=None):
        "DeleteCases[expr_, form_, OptionsPattern[DeleteCases]]"
        return self.eval_levels(expr, form, ListExpression(Integer(1)), evaluation, options)

    def eval_levels(self, expr, form, selector, evaluation, options=None):
        "DeleteCases[expr_, form_, selector_, OptionsPattern[DeleteCases]]"
        levels = _levels(self, selector, options, evaluation)
        if levels is None:
            return None
        return delete_parts(expr, levels, _matcher(form, evaluation))


class Position(Builtin):
    """`Position[expr, pattern]`: the positions of the parts of expr (heads too) that match
    pattern; `Position[expr, pattern, levels]` at the levels only.

    >> Position[{a, b, a}, a]
     = {{1}, {3}}
    >> Position[{1, {2, 1}}, 1]
     = {{1}, {2, 2}}
    """

    expected_args = (1, 4)
    options = {"Heads": "True"}
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "positions of the parts that match a pattern"
    rules = {"Position[form_][expr_]": "Position[expr, form]"}

    def eval(self, expr, form, evaluation, options=None):
        "Position[expr_, form_, OptionsPattern[Position]]"
        return self.eval_levels(expr, form, Symbol("System`All"), evaluation, options)

    def eval_levels(self, expr, form, selector, evaluation, options=None):
        "Position[expr_, form_, selector_, OptionsPattern[Position]]"
        levels = _levels(self, selector, options, evaluation)
        if levels is None:
            return None
        if walks is not None:
            rule = _match_rule(form, evaluation)
            return ListExpression(*walks.collect_parts(expr, levels, _POSITIONS, rule, evaluation))
        matches = _matcher(form, evaluation)
        return ListExpression(
            *(
                ListExpression(*map(Integer, position_tuple(position)))
                for position, part in positioned_parts(expr, levels)
                if matches(part)
            )
        )


class Count(Builtin):
    """`Count[expr, pattern]`: how many elements of expr match pattern; `Count[expr, pattern,
    levels]` how many parts at the levels.

    >> Count[{a, b, a, a}, a]
     = 3
    """

    expected_args = (1, 4)
    options = _HEADS_OPTION
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "count the parts that match a pattern"
    rules = {"Count[form_][expr_]": "Count[expr, form]"}

    def eval(self, expr, form, evaluation, options=None):
        "Count[expr_, form_, OptionsPattern[Count]]"
        return self.eval_levels(expr, form, ListExpression(Integer(1)), evaluation, options)

    def eval_levels(self, expr, form, selector, evaluation, options=None):
        "Count[expr_, form_, selector_, OptionsPattern[Count]]"
        levels = _levels(self, selector, options, evaluation)
        if levels is None:
            return None
        if walks is not None:
            rule = _match_rule(form, evaluation)
            return Integer(walks.collect_parts(expr, levels, _COUNT, rule, evaluation))
        matches = _matcher(form, evaluation)
        return Integer(sum(1 for _, part in parts(expr, levels, positions=False) if matches(part)))


def _any_part_matches(expr, levels: Levels, form, evaluation) -> bool:
    if walks is not None:
        rule = _match_rule(form, evaluation)
        return walks.collect_parts(expr, levels, _ANY, rule, evaluation)
    matches = _matcher(form, evaluation)
    return any(matches(part) for _, part in parts(expr, levels, positions=False))


class MemberQ(Builtin):
    """`MemberQ[list, form]`: whether an element of list matches form; `MemberQ[list, form,
    levels]` whether a part at the levels does.

    >> MemberQ[{1, 2, 3}, 2]
     = True
    """

    expected_args = (1, 4)
    options = _HEADS_OPTION
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "test whether an element is a member of a list"
    rules = {"MemberQ[form_][expr_]": "MemberQ[expr, form]"}

    def eval(self, expr, form, evaluation, options=None):
        "MemberQ[expr_, form_, OptionsPattern[MemberQ]]"
        return self.eval_levels(expr, form, ListExpression(Integer(1)), evaluation, options)

    def eval_levels(self, expr, form, selector, evaluation, options=None):
        "MemberQ[expr_, form_, selector_, OptionsPattern[MemberQ]]"
        levels = _levels(self, selector, options, evaluation)
        if levels is None:
            return None
        found = _any_part_matches(expr, levels, form, evaluation)
        return SymbolTrue if found else SymbolFalse


class FreeQ(Builtin):
    """`FreeQ[expr, form]`: whether no part of expr (heads included) matches form;
    `FreeQ[expr, form, levels]` looks at the parts at the levels only.

    >> FreeQ[f[x, y], z]
     = True
    >> FreeQ[{a, {b}}, b, 1]
     = True
    """

    expected_args = (1, 4)
    options = {"Heads": "True"}
    messages = {"level": LEVEL_MESSAGE}
    summary_text = "test whether an expression is free of a pattern"
    rules = {"FreeQ[form_][expr_]": "FreeQ[expr, form]"}

    def eval(self, expr, form, evaluation, options=None):
        "FreeQ[expr_, form_, OptionsPattern[FreeQ]]"
        from norvex.core.pattern import BasePattern
        from norvex.eval.test import item_is_free

        if _heads(self, options, evaluation):
            pattern = BasePattern.create(form, evaluation=evaluation)
            return SymbolTrue if item_is_free(expr, pattern, evaluation) else SymbolFalse
        return self.eval_levels(expr, form, Symbol("System`All"), evaluation, options)

    def eval_levels(self, expr, form, selector, evaluation, options=None):
        "FreeQ[expr_, form_, selector_, OptionsPattern[FreeQ]]"
        levels = _levels(self, selector, options, evaluation)
        if levels is None:
            return None
        found = _any_part_matches(expr, levels, form, evaluation)
        return SymbolFalse if found else SymbolTrue
