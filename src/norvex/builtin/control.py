"""Control of evaluation: the conditionals `If`, `Which` and `Switch`, the loops `Do`, `For`
and `While`, and `Print` and `Echo` for what a program shows on its way."""

import math
from fractions import Fraction

from norvex.builtin.flow import loop_step, matches, mentions_return
from norvex.builtin.walking import walks
from norvex.core.atoms import Integer, Rational, Real, String
from norvex.core.attributes import A_HOLD_ALL, A_HOLD_REST, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolList, SymbolNull, SymbolTrue

SymbolDo = Symbol("System`Do")
SymbolFor = Symbol("System`For")
SymbolWhile = Symbol("System`While")


class If(Builtin):
    """`If[cond, then]`, `If[cond, then, else]`, `If[cond, then, else, other]`: `then` when
    `cond` is True, `else` (Null when absent) when it is False, `other` when it is neither."""

    attributes = A_HOLD_REST | A_PROTECTED
    expected_args = (2, 4)
    summary_text = "test whether a condition is true, false, or neither"

    def eval(self, cond, then, evaluation):
        "If[cond_, then_]"
        if cond is SymbolTrue:
            return then
        if cond is SymbolFalse:
            return SymbolNull
        return None

    def eval_else(self, cond, then, otherwise, evaluation):
        "If[cond_, then_, otherwise_]"
        if cond is SymbolTrue:
            return then
        if cond is SymbolFalse:
            return otherwise
        return None

    def eval_neither(self, cond, then, otherwise, neither, evaluation):
        "If[cond_, then_, otherwise_, neither_]"
        if cond is SymbolTrue:
            return then
        if cond is SymbolFalse:
            return otherwise
        return neither


class While(Builtin):
    """`While[test, body]`: evaluates `body` as long as `test` gives True."""

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = (1, 2)
    summary_text = "evaluate an expression while a criterion is true"

    def eval(self, test, body, evaluation):
        "While[test_, body_]"
        while test.evaluate(evaluation) is SymbolTrue:
            ended = loop_step(body, evaluation, SymbolWhile)
            if ended is not None:
                return ended
        return SymbolNull

    def eval_test_only(self, test, evaluation):
        "While[test_]"
        while test.evaluate(evaluation) is SymbolTrue:
            pass
        return SymbolNull


class For(Builtin):
    """`For[start, test, incr, body]`: evaluates start, then body and incr as long as test gives
    True.

    >> For[i = 1, i < 4, i = i + 1, Print[i]]
     | 1
     | 2
     | 3
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = (3, 4)
    summary_text = "a for loop"

    def eval(self, start, test, incr, body, evaluation):
        "For[start_, test_, incr_, body_]"
        start.evaluate(evaluation)
        while test.evaluate(evaluation) is SymbolTrue:
            ended = loop_step(body, evaluation, SymbolFor)
            if ended is not None:
                return ended
            incr.evaluate(evaluation)
        return SymbolNull

    def eval_no_body(self, start, test, incr, evaluation):
        "For[start_, test_, incr_]"
        return self.eval(start, test, incr, SymbolNull, evaluation)


class _BadIterator(Exception):
    pass


_ITERATOR_MESSAGES = {
    "iterb": "Iterator `1` does not have appropriate bounds.",
    "itform": "Argument `1` at position `2` does not have the correct form for an iterator.",
}


def _span(low, high, step, evaluation) -> int | None:
    """How many steps after the first an iterator from low to high by step makes (-1: none at
    all), or None when the bounds are not numbers."""
    numbers = (Integer, Rational, Real)
    if all(type(x) in numbers for x in (low, high, step)):
        if step.value == 0:
            return None
        if type(low) is not Real and type(high) is not Real and type(step) is not Real:
            # exact: integers and fractions
            return max((Fraction(high.value) - low.value) // step.value, -1)
        span = (high.value - low.value) / step.value
    else:
        quotient = Expression(
            "System`Times",
            Expression("System`Plus", high, Expression("System`Times", Integer(-1), low)),
            Expression("System`Power", step, Integer(-1)),
        ).evaluate(evaluation)
        if type(quotient) not in numbers:
            return None
        span = quotient.value
    if isinstance(span, float):
        # a span that misses a whole number by rounding alone still reaches it
        span += 1e-10 * max(1.0, abs(span))
    return max(math.floor(span), -1)


def _steps(low, high, step, evaluation):
    """The values from low to high by step (given evaluated), or None for bad bounds."""
    span = _span(low, high, step, evaluation)
    if span is None:
        return None
    if type(low) is Integer and type(step) is Integer:
        first, by = low.value, step.value
        # ints, made into Integers as they are used (by is not 0: _span has no span for it)
        return range(first, first + (span + 1) * by, by)
    # the first value is low itself, also for an infinite step (where 0 step is Indeterminate)
    return (
        Expression("System`Plus", low, Expression("System`Times", Integer(k), step)).evaluate(
            evaluation
        )
        if k
        else low
        for k in range(span + 1)
    )


def iterator_values(iterator, evaluation, owner: str, position: int):
    """(variable or None, the values it takes) for an iterator {n}, {i, n}, {i, a, b},
    {i, a, b, di} or {i, list}, or a bare count n; reports and raises _BadIterator for
    anything else."""
    if not iterator.has_form("System`List", None):
        count = iterator.evaluate(evaluation)
        if type(count) in (Integer, Rational, Real):
            iterator = Expression(SymbolList, count)
    if not iterator.has_form("System`List", 1, 2, 3, 4):
        evaluation.message(owner, "itform", iterator, Integer(position))
        raise _BadIterator()
    parts = iterator.elements
    if len(parts) == 1:
        values = _steps(Integer(1), parts[0].evaluate(evaluation), Integer(1), evaluation)
        if values is None:
            evaluation.message(owner, "iterb", iterator)
            raise _BadIterator()
        return None, values
    variable = parts[0]
    if type(variable) is not Symbol:
        evaluation.message(owner, "itform", iterator, Integer(position))
        raise _BadIterator()
    bounds = [part.evaluate(evaluation) for part in parts[1:]]
    if len(bounds) == 1 and bounds[0].has_form("System`List", None):
        return variable, bounds[0].elements
    if len(bounds) == 1:
        bounds.insert(0, Integer(1))
    if len(bounds) == 2:
        bounds.append(Integer(1))
    values = _steps(*bounds, evaluation)
    if values is None:
        evaluation.message(owner, "iterb", iterator)
        raise _BadIterator()
    return variable, values


def _do(body, iterators, position: int, evaluation):
    """Runs body for every value of the iterators from `position` on. None: the loop goes on;
    else what the loop ends with."""
    from norvex.core.rules import Rule

    variable, values = iterator_values(iterators[position], evaluation, "Do", position + 2)
    last = position == len(iterators) - 1
    # The variable has each value in turn as Block would give it, bound directly.
    definition = None
    if variable is not None:
        definition = evaluation.definitions.get_definition(variable.name)
    # The native walk knows Return[v]; a body that may give Return[v, h] takes the loop below.
    if walks is not None and not mentions_return(body, 2):
        if last:
            return walks.do_loop(definition, variable, values, body, evaluation)

        def inner():
            return _do(body, iterators, position + 1, evaluation)

        return walks.do_loop(definition, variable, values, inner, evaluation, False)
    if definition is not None:
        saved = definition.ownvalues
    if isinstance(values, range):
        values = map(Integer, values)
    try:
        for value in values:
            if definition is not None:
                definition.ownvalues = [Rule(variable, value)]
            if last:
                ended = loop_step(body, evaluation, SymbolDo)
            else:
                ended = _do(body, iterators, position + 1, evaluation)
            if ended is not None:
                return ended
    finally:
        if definition is not None:
            definition.ownvalues = saved
    return None


class Do(Builtin):
    """`Do[body, iterator, ...]`: evaluates body for each step of the iterators (n or {n},
    {i, imax}, {i, imin, imax}, {i, imin, imax, di}, {i, {values...}}; several nest, the first
    outermost); gives Null, or v when body gives Return[v].

    >> s = 0; Do[s = s + i, {i, 100}]; s
     = 5050
    >> Do[Print[{i, j}], {i, 2}, {j, i, 2}]
     | {1, 1}
     | {1, 2}
     | {2, 2}
    >> Do[Print["hi"], 2]
     | hi
     | hi
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = (2, None)
    messages = _ITERATOR_MESSAGES
    summary_text = "evaluate an expression looping over a variable"

    def eval(self, body, iterators, evaluation):
        "Do[body_, iterators__]"
        try:
            ended = _do(body, iterators.get_sequence(), 0, evaluation)
        except _BadIterator:
            return None
        return SymbolNull if ended is None else ended


class Which(Builtin):
    """`Which[test1, value1, test2, value2, ...]`: the value of the first test that gives True;
    Null when none does. A test that gives neither True nor False is left with what follows it.

    >> x = 5; Which[x < 0, "negative", x == 0, "zero", True, "positive"]
     = positive
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    messages = {
        "argctu": "Which called with 1 argument.",
        "argct": "Which called with `1` arguments.",
    }
    summary_text = "test which of a sequence of conditions are true"

    def eval(self, items, evaluation):
        "Which[items___]"
        items = items.get_sequence()
        if len(items) % 2:
            if len(items) == 1:
                evaluation.message("Which", "argctu")
            else:
                evaluation.message("Which", "argct", Integer(len(items)))
            return None
        for index in range(0, len(items), 2):
            test = items[index].evaluate(evaluation)
            if test is SymbolTrue:
                return items[index + 1]
            if test is not SymbolFalse:
                return Expression(Symbol("System`Which"), test, *items[index + 1 :])
        return SymbolNull


class Switch(Builtin):
    """`Switch[expr, form1, value1, form2, value2, ...]`: the value of the first form that expr
    matches; left unevaluated when none does.

    >> Switch[{1, 2}, _Integer, "one", {__}, "several"]
     = several
    """

    attributes = A_HOLD_REST | A_PROTECTED
    expected_args = (1, None)
    messages = {
        "argctu": "Switch called with 1 argument.",
        "argct": (
            "Switch called with `1` arguments. "
            "Switch must be called with an odd number of arguments."
        ),
    }
    summary_text = "switch based on a value, with patterns allowed"

    def eval(self, expr, cases, evaluation):
        "Switch[expr_, cases___]"
        cases = cases.get_sequence()
        if not cases or len(cases) % 2:
            if not cases:
                evaluation.message("Switch", "argctu")
            else:
                evaluation.message("Switch", "argct", Integer(len(cases) + 1))
            return None
        for index in range(0, len(cases), 2):
            if matches(expr, cases[index], evaluation):
                return cases[index + 1]
        return None


def _shown(items, evaluation) -> str:
    """The text of `items` on one line, strings without their quotes."""
    from norvex.core.evaluation.display import message_text

    parts = []
    for item in items:
        text = item.get_string_value()
        parts.append(text if text is not None else message_text(item, evaluation))
    return "".join(parts)


class Print(Builtin):
    """`Print[e1, e2, ...]`: shows the expressions (strings without quotes) on one line."""

    summary_text = "print an expression to the output"

    def eval(self, items, evaluation):
        "Print[items___]"
        evaluation.print_line(_shown(items.get_sequence(), evaluation))
        return SymbolNull


_SPACE = String(" ")


class Echo(Builtin):
    """`Echo[expr]`: shows ">> expr" and gives expr; `Echo[expr, label]` shows the label
    before it, `Echo[expr, label, f]` shows f[expr] instead of expr.

    >> Echo[1 + 1] + 1
     | >> 2
     = 3
    """

    expected_args = (1, 3)
    summary_text = "show an expression and give it"

    def eval(self, expr, evaluation):
        "Echo[expr_]"
        evaluation.print_line(">> " + _shown((expr,), evaluation))
        return expr

    def eval_label(self, expr, label, evaluation):
        "Echo[expr_, label_]"
        evaluation.print_line(">> " + _shown((label, _SPACE, expr), evaluation))
        return expr

    def eval_function(self, expr, label, f, evaluation):
        "Echo[expr_, label_, f_]"
        shown = Expression(f, expr).evaluate(evaluation)
        evaluation.print_line(">> " + _shown((label, _SPACE, shown), evaluation))
        return expr
