"""Control of evaluation: `If`, `While`, and `Print` for what a program shows on its way."""

from norvex.core.attributes import A_HOLD_ALL, A_HOLD_REST, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.symbols import SymbolFalse, SymbolNull, SymbolTrue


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
            body.evaluate(evaluation)
        return SymbolNull

    def eval_test_only(self, test, evaluation):
        "While[test_]"
        while test.evaluate(evaluation) is SymbolTrue:
            pass
        return SymbolNull


class Print(Builtin):
    """`Print[e1, e2, ...]`: shows the expressions (strings without quotes) on one line."""

    summary_text = "print an expression to the output"

    def eval(self, items, evaluation):
        "Print[items___]"
        from norvex.core.evaluation.display import message_text

        parts = []
        for item in items.get_sequence():
            text = item.get_string_value()
            parts.append(text if text is not None else message_text(item, evaluation))
        evaluation.print_line("".join(parts))
        return SymbolNull
