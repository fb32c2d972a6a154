"""Leaving an evaluation early: `Return`, `Break`, `Continue`, `Catch` and `Throw`, `Abort`,
and collecting values on the way with `Reap` and `Sow`.

`Break[]`, `Continue[]`, `Throw` and `Abort[]` unwind the evaluation up to the construct that
takes them (a loop, a `Catch`, the top level). `Return[v]` is an expression like any other: the
constructs that run code in sequence stop at it and hand it on, until a loop or the user
definition whose result it is ends with v.
"""

from norvex.core.attributes import A_HOLD_ALL, A_HOLD_FIRST, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.evaluation import AbortEvaluation, EvaluationInterrupt
from norvex.core.evaluation.evaluator import returned_value
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolNull, SymbolTrue
from norvex.core.systemsymbols import SymbolHold, SymbolNone, SymbolReturn, SymbolThrow


class _LoopInterrupt(EvaluationInterrupt):
    """Break[] or Continue[] on its way to the innermost loop."""

    name = ""

    def uncaught(self, evaluation):
        call = Expression(Symbol(self.name))
        evaluation.message(self.name, "nofwd", call)
        return Expression(SymbolHold, call)


class LoopBreak(_LoopInterrupt):
    name = "System`Break"


class LoopContinue(_LoopInterrupt):
    name = "System`Continue"


class Thrown(EvaluationInterrupt):
    """Throw[value] or Throw[value, tag] on its way to a Catch; `tag` None for no tag."""

    def __init__(self, value, tag=None):
        super().__init__(value, tag)
        self.value = value
        self.tag = tag

    def expression(self) -> Expression:
        if self.tag is None:
            return Expression(SymbolThrow, self.value)
        return Expression(SymbolThrow, self.value, self.tag)

    def uncaught(self, evaluation):
        thrown = self.expression()
        evaluation.message("Throw", "nocatch", thrown)
        return Expression(SymbolHold, thrown)


def loop_step(body, evaluation, loop: Symbol):
    """Evaluates one pass of the body of a loop whose head is `loop`. None: the loop goes on;
    else what the loop ends with (Null after Break[], v after Return[v] or Return[v, loop],
    Return[v, h] itself for another head h, which the construct it names takes)."""
    try:
        result = body.evaluate(evaluation)
    except LoopContinue:
        return None
    except LoopBreak:
        return SymbolNull
    if result.has_form("System`Return", 2):
        return result.elements[0] if result.elements[1] is loop else result
    return returned_value(result)


def ended_at(result, construct: Symbol):
    """What a construct with head `construct` gives for the evaluated `result` of its body: v
    for Return[v, construct], else the result itself."""
    if result.has_form("System`Return", 2) and result.elements[1] is construct:
        return result.elements[0]
    return result


def mentions_return(expr, *counts: int) -> bool:
    """Whether Return[...] with one of `counts` arguments (any number when none are given) is
    written anywhere in expr. The parts wait on a list, so bodies of any depth are looked at."""
    pending = [expr]
    while pending:
        part = pending.pop()
        if not isinstance(part, Expression):
            continue
        if part.head is SymbolReturn and (not counts or len(part.elements) in counts):
            return True
        pending.append(part.head)
        pending.extend(part.elements)
    return False


def matches(expr, form, evaluation) -> bool:
    """Whether `expr` matches the pattern `form`."""
    from norvex.core.rules import Rule

    return Rule(form, SymbolTrue, evaluation=evaluation).apply(expr, evaluation) is not None


class Return(Builtin):
    """`Return[v]`: ends the enclosing user definition (or `Do`, `For`, `While`, `Scan`) with
    the value v; `Return[]` ends it with Null; `Return[v, h]` leaves what it is in up to the
    construct with head h (a loop, `Module`, `Block`, `With`, or the call of a function h
    defined by the user), which ends with v.

    >> f[x_] := (If[x > 0, Return["positive"]]; "not positive"); f[3]
     = positive
    >> k = 0; While[True, k++; Do[If[k j == 6, Return[{k, j}, While]], {j, 3}]]
     = {2, 3}
    >> g[x_] := (Do[If[i > x, Return[i, g]], {i, 10}]; 0); g[2]
     = 3
    """

    expected_args = (0, 2)
    summary_text = "return from a function"


class _LoopExit(Builtin):
    """Break or Continue: raises its interruption for the innermost loop to take."""

    expected_args = 0
    messages = {"nofwd": "No enclosing For, While, or Do found for `1`."}
    interruption: type = _LoopInterrupt

    def eval(self, evaluation):
        "%(name)s[]"
        raise self.interruption()


class Break(_LoopExit):
    """`Break[]`: leaves the innermost `Do`, `For` or `While` loop.

    >> Do[If[i > 2, Break[]]; Print[i], {i, 5}]
     | 1
     | 2
    """

    interruption = LoopBreak
    summary_text = "exit a For, While, or Do loop"


class Continue(_LoopExit):
    """`Continue[]`: goes on with the next pass of the innermost `Do`, `For` or `While` loop.

    >> Do[If[i == 2, Continue[]]; Print[i], {i, 3}]
     | 1
     | 3
    """

    interruption = LoopContinue
    summary_text = "continue with the next step in a loop"


class Throw(Builtin):
    """`Throw[value]`, `Throw[value, tag]`: gives value to the innermost enclosing `Catch` that
    takes it.

    >> Catch[Do[If[i^2 > 10, Throw[i]], {i, 10}]]
     = 4
    """

    expected_args = (1, 2)
    messages = {"nocatch": "Uncaught `1` returned to top level."}
    summary_text = "throw an expression to be caught by a surrounding Catch"

    def eval(self, value, evaluation):
        "Throw[value_]"
        raise Thrown(value)

    def eval_tagged(self, value, tag, evaluation):
        "Throw[value_, tag_]"
        raise Thrown(value, tag)


class Catch(Builtin):
    """`Catch[expr]`: the value of the first untagged `Throw` in the evaluation of expr, or the
    value of expr. `Catch[expr, form]` takes the throws whose tag matches form, and
    `Catch[expr, form, f]` gives f[value, tag] for them.

    >> Catch[a; Throw[b]; c]
     = b
    >> Catch[Throw[1, x], x | y, List]
     = {1, x}
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = (1, 3)
    summary_text = "catch a thrown expression"

    def eval(self, expr, evaluation):
        "Catch[expr_]"
        try:
            return expr.evaluate(evaluation)
        except Thrown as thrown:
            if thrown.tag is not None:
                raise
            return thrown.value

    def eval_form(self, expr, form, evaluation):
        "Catch[expr_, form_]"
        return self._catch(expr, form.evaluate(evaluation), None, evaluation)

    def eval_function(self, expr, form, f, evaluation):
        "Catch[expr_, form_, f_]"
        return self._catch(expr, form.evaluate(evaluation), f, evaluation)

    def _catch(self, expr, form, f, evaluation):
        try:
            return expr.evaluate(evaluation)
        except Thrown as thrown:
            tag = thrown.tag if thrown.tag is not None else SymbolNone
            if not matches(tag, form, evaluation):
                raise
            if f is None:
                return thrown.value
            return Expression(f, thrown.value, tag)


class Abort(Builtin):
    """`Abort[]`: ends the whole evaluation, which gives `$Aborted`.

    >> Print[1]; Abort[]; Print[2]
     | 1
     = $Aborted
    """

    expected_args = 0
    summary_text = "generate an abort"

    def eval(self, evaluation):
        "Abort[]"
        raise AbortEvaluation()


class CheckAbort(Builtin):
    """`CheckAbort[expr, failexpr]`: failexpr when the evaluation of expr is aborted (by
    `Abort[]` or Ctrl-C).

    >> CheckAbort[Abort[]; 1, 2]
     = 2
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = 2
    summary_text = "evaluate an expression, handling any aborts"

    def eval(self, expr, failexpr, evaluation):
        "CheckAbort[expr_, failexpr_]"
        try:
            return expr.evaluate(evaluation)
        except AbortEvaluation:
            return failexpr
        except KeyboardInterrupt as interrupt:
            # Ctrl-C; a time constraint's interruption (a kind of it) is the constraint's
            if type(interrupt) is not KeyboardInterrupt:
                raise
            return failexpr


# -- Reap and Sow -------------------------------------------------------------------------------


class _Harvest:
    """What one Reap collects: the values sown with each tag its forms take, in order."""

    def __init__(self, forms: list | None):
        self.forms = forms
        self.tags: list = []
        self.values: list[list] = []

    def takes(self, tag, evaluation) -> bool:
        return self.forms is None or any(matches(tag, form, evaluation) for form in self.forms)

    def add(self, tag, value) -> None:
        for index, known in enumerate(self.tags):
            if known.sameQ(tag):
                self.values[index].append(value)
                return
        self.tags.append(tag)
        self.values.append([value])

    def lists(self, form, f, evaluation) -> ListExpression:
        """The collected lists for the tags matching `form` (all: None)."""
        found = []
        for tag, values in zip(self.tags, self.values, strict=True):
            if form is None or matches(tag, form, evaluation):
                sown = ListExpression(*values)
                found.append(sown if f is None else Expression(f, tag, sown))
        return ListExpression(*found)


def _harvests(evaluation) -> list:
    harvests = getattr(evaluation, "harvests", None)
    if harvests is None:
        harvests = evaluation.harvests = []
    return harvests


class Sow(Builtin):
    """`Sow[e]`, `Sow[e, tag]`, `Sow[e, {tag1, tag2, ...}]`: gives e to the innermost enclosing
    `Reap` that takes the tag, and gives e.

    >> Reap[Sow[1]; Sow[2, x]; 3]
     = {3, {{1}, {2}}}
    """

    expected_args = (1, 2)
    summary_text = "send an expression to the nearest enclosing Reap"

    def eval(self, e, evaluation):
        "Sow[e_]"
        return self._sow(e, (SymbolNone,), evaluation)

    def eval_tagged(self, e, tag, evaluation):
        "Sow[e_, tag_]"
        tags = tag.elements if tag.has_form("System`List", None) else (tag,)
        return self._sow(e, tags, evaluation)

    def _sow(self, e, tags, evaluation):
        harvests = _harvests(evaluation)
        for tag in tags:
            for harvest in reversed(harvests):
                if harvest.takes(tag, evaluation):
                    harvest.add(tag, e)
                    break
        return e


class Reap(Builtin):
    """`Reap[expr]`: {value of expr, {list of the values sown with each tag}}. `Reap[expr, form]`
    takes only the tags matching form (a list of forms gives a list for each), and
    `Reap[expr, form, f]` gives f[tag, values] for each tag.

    >> Reap[Do[If[IntegerQ[i/3], Sow[i]], {i, 10}]]
     = {Null, {{3, 6, 9}}}
    >> Reap[Sow[1, a]; Sow[2, b]; Sow[3, a], a | b, Rule]
     = {3, {a -> {1, 3}, b -> {2}}}
    """

    attributes = A_HOLD_FIRST | A_PROTECTED
    expected_args = (1, 3)
    summary_text = "collect expressions sown during an evaluation"

    def eval(self, expr, evaluation):
        "Reap[expr_]"
        harvest = _Harvest(None)
        value = self._reap(expr, harvest, evaluation)
        return ListExpression(value, harvest.lists(None, None, evaluation))

    def eval_form(self, expr, form, evaluation):
        "Reap[expr_, form_]"
        return self._reap_forms(expr, form, None, evaluation)

    def eval_function(self, expr, form, f, evaluation):
        "Reap[expr_, form_, f_]"
        return self._reap_forms(expr, form, f, evaluation)

    def _reap_forms(self, expr, form, f, evaluation):
        several = form.has_form("System`List", None)
        forms = list(form.elements) if several else [form]
        harvest = _Harvest(forms)
        value = self._reap(expr, harvest, evaluation)
        lists = [harvest.lists(each, f, evaluation) for each in forms]
        return ListExpression(value, ListExpression(*lists) if several else lists[0])

    def _reap(self, expr, harvest, evaluation):
        harvests = _harvests(evaluation)
        harvests.append(harvest)
        try:
            return expr.evaluate(evaluation)
        finally:
            harvests.remove(harvest)
