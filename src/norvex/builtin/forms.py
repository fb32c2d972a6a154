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


class SuperscriptBox(Builtin):
    """`SuperscriptBox[a, b]`: `a` with the superscript `b`."""

    summary_text = "box with a superscript"


class SubscriptBox(Builtin):
    """`SubscriptBox[a, b]`: `a` with the subscript `b`."""

    summary_text = "box with a subscript"


class FractionBox(Builtin):
    """`FractionBox[a, b]`: `a` over `b`, as a fraction."""

    summary_text = "box of a fraction"


class SqrtBox(Builtin):
    """`SqrtBox[a]`: the square root sign over `a`."""

    summary_text = "box of a square root"


class GridBox(Builtin):
    """`GridBox[{{a, b, ...}, ...}]`: boxes in rows and aligned columns."""

    summary_text = "box of a grid"


class StyleBox(Builtin):
    """`StyleBox[boxes, style...]`: `boxes` shown in a style (plain text shows them as
    they are)."""

    summary_text = "box with a style"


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


class TeXForm(Builtin):
    """`TeXForm[expr]`: displays `expr` as TeX: fractions as `\\frac`, powers as
    superscripts, functions such as `\\sin (x)`, Greek letters as their macros.

    >> TeXForm[x^2 / 3]
     = \\frac{x^2}{3}
    >> TeXForm[Sin[x]]
     = \\sin (x)
    """

    summary_text = "TeX output format"


class MathMLForm(Builtin):
    """`MathMLForm[expr]`: displays `expr` as MathML presentation markup."""

    summary_text = "MathML output format"


class MatrixForm(Builtin):
    """`MatrixForm[m]`: displays the list of lists `m` as a matrix, its columns aligned (a
    flat list as a column); in TeX, in parentheses.

    >> MatrixForm[{{1, 22}, {333, 4}}]
     = 1     22
     . 333   4
    """

    summary_text = "format as a matrix"


class TableForm(Builtin):
    """`TableForm[list]`: displays the list of lists `list` as a table of aligned columns
    (a flat list one element a row)."""

    summary_text = "format as a table"


class Grid(Builtin):
    """`Grid[{{a, b, ...}, {c, d, ...}, ...}]`: the elements laid out in aligned columns."""

    summary_text = "2D layout of elements"


class Column(Builtin):
    """`Column[{a, b, ...}]`: the elements one below the other."""

    summary_text = "elements in a column"


class Row(Builtin):
    """`Row[{a, b, ...}]`: the elements one after another; `Row[{a, b, ...}, sep]` with
    `sep` between them.

    >> Row[{a, b, c}, ", "]
     = a, b, c
    """

    summary_text = "elements in a row"


class NumberForm(Builtin):
    """`NumberForm[expr, n]`: `expr` with its real numbers shown to n significant digits;
    `NumberForm[expr, {n, f}]` with f digits after the decimal point.

    >> NumberForm[N[Pi], 4]
     = 3.142
    >> NumberForm[2.5, {4, 2}]
     = 2.50
    """

    summary_text = "print with a given precision"


class ScientificForm(Builtin):
    """`ScientificForm[expr]`: `expr` with its real numbers shown as a mantissa times a
    power of ten; `ScientificForm[expr, n]` with n digits.

    >> ScientificForm[123456.]
     = 1.23456×10^5
    """

    summary_text = "print in scientific notation"


class BaseForm(Builtin):
    """`BaseForm[n, b]`: the integer (or rational) `n` shown with its digits in base `b`,
    from 2 to 36, the base as a subscript.

    >> BaseForm[255, 16]
     = ff_16
    """

    summary_text = "print in another base"


class Short(Builtin):
    """`Short[expr]`: `expr` shown on about one line, the elements left out counted in a
    skeleton `<<k>>`; `Short[expr, n]` on about n lines.

    >> Short[Range[100]]
     = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, <<81>>, 92, 93, 94, 95, 96, 97, 98, 99, 100}
    """

    summary_text = "abbreviate a long expression"


class Shallow(Builtin):
    """`Shallow[expr]`: `expr` with parts below depth 4 and elements after the tenth shown
    as skeletons `<<k>>`; `Shallow[expr, depth]` or `Shallow[expr, {depth, length}]` sets
    them.

    >> Shallow[f[g[h[x, y]]], 2]
     = f[g[h[<<2>>]]]
    """

    summary_text = "abbreviate deep and long parts"


class Skeleton(Builtin):
    """`Skeleton[k]`: shows as `<<k>>`, standing for k elements left out."""

    summary_text = "omitted elements"
