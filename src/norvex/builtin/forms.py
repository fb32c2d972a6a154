"""Output forms and boxes: the form wrappers, `MakeBoxes` and the boxes it builds, `Infix`."""

from norvex.core.attributes import A_HOLD_ALL_COMPLETE
from norvex.core.builtin import Builtin
from norvex.core.symbols import Symbol


class MakeBoxes(Builtin):
    """`MakeBoxes[expr, form]`: the boxes that display `expr` in `form`. Rules for it
    (`MakeBoxes[f[x_], form_] := ...`) change how expressions are displayed."""

    attributes = A_HOLD_ALL_COMPLETE
    expected_args = (1, 2)
    summary_text = "the boxes that display an expression"

    def eval(self, expr, form, evaluation):
        "MakeBoxes[expr_, form_Symbol]"
        from norvex.core.forms import FORMS, make_boxes

        name = form.name
        if not name.startswith("System`") or name[len("System`") :] not in FORMS:
            return None
        return make_boxes(expr, name[len("System`") :], evaluation)

    def eval_standard(self, expr, evaluation):
        "MakeBoxes[expr_]"
        return MakeBoxes(expr, Symbol("System`StandardForm"))


class RowBox(Builtin):
    """`RowBox[{b1, b2, ...}]`: boxes shown one after another."""

    summary_text = "horizontal row of boxes"


class SubsuperscriptBox(Builtin):
    """`SubsuperscriptBox[a, b, c]`: `a` with the subscript `b` and the superscript `c`."""

    summary_text = "box with a subscript and a superscript"


class Infix(Builtin):
    """`Infix[{a, b, ...}, op, precedence, grouping]`: displayed as a op b op ...."""

    summary_text = "display as an infix operator"


class FullForm(Builtin):
    """`FullForm[expr]`: displays `expr` in the functional notation, no operators."""

    summary_text = "underlying M-Expression representation"


class InputForm(Builtin):
    """`InputForm[expr]`: displays `expr` as text that reads back as `expr`."""

    summary_text = "plain 1D text format"


class OutputForm(Builtin):
    """`OutputForm[expr]`: displays `expr` as plain text, the form the prompt prints."""

    summary_text = "plain 2D text format"


class StandardForm(Builtin):
    """`StandardForm[expr]`: the standard display of `expr`."""

    summary_text = "default output format"


class TraditionalForm(Builtin):
    """`TraditionalForm[expr]`: displays `expr` close to the traditional notation."""

    summary_text = "traditional output format"
