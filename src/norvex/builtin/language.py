"""The core of the language: lists, sequences, compound expressions, holding, heads, the truth
values, the general messages and the evaluation limits."""

from norvex.core.attributes import (
    A_HOLD_ALL,
    A_HOLD_ALL_COMPLETE,
    A_LOCKED,
    A_NO_ATTRIBUTES,
    A_PROTECTED,
)
from norvex.core.builtin import Builtin, Predefined
from norvex.core.evaluation import (
    DEFAULT_ITERATION_LIMIT,
    DEFAULT_RECURSION_LIMIT,
    HOST_MESSAGES,
)
from norvex.core.expression import Expression
from norvex.core.symbols import SymbolNull, SymbolSequence


class List(Builtin):
    """`{e1, e2, ...}`: a list of elements."""

    attributes = A_LOCKED | A_PROTECTED
    summary_text = "specify a list explicitly"


class Nothing(Builtin):
    """`Nothing`: an element that leaves the list it is put in.

    >> {a, Nothing, b, Nothing}
     = {a, b}
    >> Table[If[PrimeQ[n], n, Nothing], {n, 10}]
     = {2, 3, 5, 7}
    """

    rules = {"List[a___, Nothing, b___]": "List[a, b]"}
    summary_text = "an element removed from lists"


class Splice(Builtin):
    """`Splice[{e1, e2, ...}]`: the elements spliced into the list it is put in.

    >> {1, Splice[{2, 3}], 4}
     = {1, 2, 3, 4}
    """

    rules = {"List[a___, Splice[items_List], b___]": "List[a, Sequence @@ items, b]"}
    summary_text = "elements spliced into a list"


class Sequence(Builtin):
    """`Sequence[e1, e2, ...]`: elements spliced into the expression that holds them."""

    attributes = A_PROTECTED
    summary_text = "a sequence of arguments that will automatically be spliced into any function"


class CompoundExpression(Builtin):
    """`e1; e2; ...`: evaluates each in turn and gives the value of the last."""

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "execute expressions in sequence"

    def eval(self, expr, evaluation):
        "CompoundExpression[expr___]"
        items = expr.get_sequence()
        if not items:
            return SymbolNull
        for item in items[:-1]:
            result = item.evaluate(evaluation)
            if result.has_form("System`Return", None):
                # the definition or loop it is in ends with it
                return result
        # The last one is left to the evaluator, which evaluates the result of every rule.
        return items[-1]


class Null(Builtin):
    """The symbol for nothing: what `a;` gives and what is not printed."""

    summary_text = "implicit result for expressions that does not yield a result"


class True_(Builtin):
    """`True`: the truth value true."""

    name = "True"
    attributes = A_LOCKED | A_PROTECTED
    summary_text = "the truth value true"


class False_(Builtin):
    """`False`: the truth value false."""

    name = "False"
    attributes = A_LOCKED | A_PROTECTED
    summary_text = "the truth value false"


class Unevaluated(Builtin):
    """`Unevaluated[expr]`: hands `expr` to a function without evaluating it first."""

    attributes = A_HOLD_ALL_COMPLETE | A_PROTECTED
    summary_text = "keep an argument unevaluated when it is passed to a function"


class Evaluate(Builtin):
    """`Evaluate[expr]`: evaluates `expr` also where it would be held."""

    summary_text = "evaluate an argument even where it would be held"

    def eval(self, expr, evaluation):
        "Evaluate[expr___]"
        items = expr.get_sequence()
        if len(items) == 1:
            return items[0]
        return Expression(SymbolSequence, *items)


class Hold(Builtin):
    """`Hold[expr]`: keeps `expr` unevaluated."""

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "prevent the evaluation of arguments"


class HoldForm(Builtin):
    """`HoldForm[expr]`: keeps `expr` unevaluated and displays it without the wrapper."""

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "prevent the evaluation of arguments, but print them without the wrapper"


_HOLDS = ("System`Hold", "System`HoldForm", "System`HoldPattern", "System`HoldComplete")


def _released(expr):
    if not isinstance(expr, Expression):
        return expr
    if expr.has_form(_HOLDS, None):
        return Expression(SymbolSequence, *expr.elements)
    return Expression(_released(expr.head), *(_released(e) for e in expr.elements))


class ReleaseHold(Builtin):
    """`ReleaseHold[expr]`: expr with the outermost Hold, HoldForm, HoldPattern and
    HoldComplete wrappers in it taken away, so that what they held is evaluated.

    >> ReleaseHold[Hold[1 + 1]]
     = 2
    >> ReleaseHold[f[Hold[1 + 2], Hold[Hold[3 + 4]]]]
     = f[3, Hold[3 + 4]]
    """

    expected_args = 1
    summary_text = "remove the Hold wrappers of an expression"

    def eval(self, expr, evaluation):
        "ReleaseHold[expr_]"
        if expr.has_form(_HOLDS, 1):
            return expr.elements[0]
        return _released(expr)


class Head(Builtin):
    """`Head[expr]`: the head of `expr`."""

    expected_args = 1
    summary_text = "find the head of an expression"

    def eval(self, expr, evaluation):
        "Head[expr_]"
        return expr.get_head()


class General(Builtin):
    """The symbol whose messages every symbol shares."""

    messages = {
        tag: text for (owner, tag), text in HOST_MESSAGES.items() if owner == "System`General"
    }
    summary_text = "the messages shared by all symbols"


class RecursionLimit(Predefined):
    """`$RecursionLimit`: how deep evaluations may nest."""

    name = "$RecursionLimit"
    attributes = A_NO_ATTRIBUTES
    messages = {"reclim": HOST_MESSAGES[("System`$RecursionLimit", "reclim")]}
    rules = {"$RecursionLimit": str(DEFAULT_RECURSION_LIMIT)}
    summary_text = "maximum recursion depth"


class IterationLimit(Predefined):
    """`$IterationLimit`: how many times one expression may be rewritten."""

    name = "$IterationLimit"
    attributes = A_NO_ATTRIBUTES
    messages = {"itlim": HOST_MESSAGES[("System`$IterationLimit", "itlim")]}
    rules = {"$IterationLimit": str(DEFAULT_ITERATION_LIMIT)}
    summary_text = "maximum number of times an expression is rewritten"
