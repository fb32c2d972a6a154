"""Between expressions and their text: ToString, TextString, ToExpression, IntegerString,
StringForm, SymbolName and Context."""

import re

from norvex.builtin.strings import MAX_STRING_LENGTH, TOO_LONG
from norvex.core.atoms import Integer, String
from norvex.core.attributes import A_HOLD_FIRST, A_LISTABLE, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, strip_context

SymbolFailed = Symbol("System`$Failed")
SymbolRowBox = Symbol("System`RowBox")

# The forms an expression may be written in as text, and those text may be read in.
_WRITTEN_FORMS = ("OutputForm", "InputForm", "FullForm", "StandardForm", "TraditionalForm")
_READ_FORMS = ("InputForm", "StandardForm", "TraditionalForm", "OutputForm")


def _form(symbol, forms) -> str | None:
    if type(symbol) is not Symbol or not symbol.name.startswith("System`"):
        return None
    name = strip_context(symbol.name)
    return name if name in forms else None


class ToString(Builtin):
    """`ToString[expr]`: the text of `expr` as OutputForm prints it; `ToString[expr, form]`: in
    `form` (InputForm, FullForm ...).

    >> ToString[x^2]
     = x ^ 2
    >> ToString[1/2, FullForm]
     = Rational[1, 2]
    """

    expected_args = (1, 2)
    messages = {"form": "`1` is not a form in which an expression can be written."}
    summary_text = "the text of an expression"

    def eval(self, expr, evaluation):
        "ToString[expr_]"
        return self.written(expr, "OutputForm", evaluation)

    def eval_form(self, expr, form, evaluation):
        "ToString[expr_, form_]"
        name = _form(form, _WRITTEN_FORMS)
        if name is None:
            evaluation.message("ToString", "form", form)
            return None
        return self.written(expr, name, evaluation)

    def written(self, expr, form: str, evaluation):
        from norvex.core.forms import format_expr

        if isinstance(expr, String) and form != "InputForm" and form != "FullForm":
            return expr
        return String(format_expr(expr, form, evaluation))


class ToExpression(Builtin):
    """`ToExpression["text"]`: the expression the text reads as, evaluated;
    `ToExpression["text", form]`: read in `form` (InputForm, StandardForm ...);
    `ToExpression["text", form, h]`: `h` applied to the expression before it is evaluated.
    Text that cannot be read gives `$Failed`.

    >> ToExpression["1 + 2"]
     = 3
    >> ToExpression["1 + 2", InputForm, Hold]
     = Hold[1 + 2]
    """

    expected_args = (1, 3)
    messages = {
        "sntx": 'Invalid syntax in or before "`1`".',
        "notstrbox": "`1` is not a string or a box.",
        "form": "`1` is not a form in which text can be read.",
    }
    summary_text = "the expression a text stands for"

    def eval(self, text, evaluation):
        "ToExpression[text_]"
        return self.read(text, Symbol("System`InputForm"), None, evaluation)

    def eval_form(self, text, form, evaluation):
        "ToExpression[text_, form_]"
        return self.read(text, form, None, evaluation)

    def eval_head(self, text, form, head, evaluation):
        "ToExpression[text_, form_, head_]"
        return self.read(text, form, head, evaluation)

    def read(self, text, form, head, evaluation):
        from norvex.core.parser import SyntaxError_, parse

        if _form(form, _READ_FORMS) is None:
            evaluation.message("ToExpression", "form", form)
            return None
        if text.has_form("System`List", None) and all(
            isinstance(element, String) for element in text.elements
        ):
            return ListExpression(
                *(self.read(element, form, head, evaluation) for element in text.elements)
            )
        if not isinstance(text, String):
            if isinstance(text, Expression):
                evaluation.message("ToExpression", "notstrbox", text)
                return SymbolFailed
            return text if head is None else Expression(head, text)
        if not text.value.strip():
            expr = Symbol("System`Null")
        else:
            try:
                expr = parse(text.value, evaluation.definitions)
            except SyntaxError_:
                evaluation.message("ToExpression", "sntx", text)
                return SymbolFailed
        return expr if head is None else Expression(head, expr)


class IntegerString(Builtin):
    """`IntegerString[n]`: the decimal digits of the integer n (without its sign);
    `IntegerString[n, b]`: its digits in base b (2 to 36); `IntegerString[n, b, len]`: padded
    with zeros, or cut, to len digits.

    >> IntegerString[255, 16]
     = ff
    >> IntegerString[5, 2, 8]
     = 00000101
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = (1, 3)
    messages = {
        "basf": "Requested base `1` should be an integer between 2 and 36.",
        "int": "Integer expected at position `2` in `1`.",
        "len": "Non-negative integer expected at position 3 in `1`.",
        "size": TOO_LONG,
    }
    summary_text = "the digits of an integer as a string"

    def eval(self, n, evaluation):
        "IntegerString[n_]"
        return self.digits(Expression("System`IntegerString", n), n, Integer(10), None, evaluation)

    def eval_base(self, n, base, evaluation):
        "IntegerString[n_, base_]"
        expr = Expression("System`IntegerString", n, base)
        return self.digits(expr, n, base, None, evaluation)

    def eval_length(self, n, base, length, evaluation):
        "IntegerString[n_, base_, length_]"
        expr = Expression("System`IntegerString", n, base, length)
        return self.digits(expr, n, base, length, evaluation)

    def digits(self, expr, n, base, length, evaluation):
        if type(n) is not Integer:
            evaluation.message("IntegerString", "int", expr, 1)
            return None
        if type(base) is not Integer or not 2 <= base.value <= 36:
            evaluation.message("IntegerString", "basf", base)
            return None
        if length is not None and (type(length) is not Integer or length.value < 0):
            evaluation.message("IntegerString", "len", expr)
            return None
        if length is not None and length.value > MAX_STRING_LENGTH:
            evaluation.message("IntegerString", "size", length)
            return None
        text = integer_digits_text(abs(n.value), base.value)
        if length is not None:
            text = text.rjust(length.value, "0")[-length.value :] if length.value else ""
        return String(text)


_DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz"


def integer_digits_text(value: int, base: int) -> str:
    """The digits of the non-negative `value` in `base`, letters for digits past 9."""
    if base == 10:
        return str(value)
    if value < base**64:
        digits = []
        while True:
            value, digit = divmod(value, base)
            digits.append(_DIGITS[digit])
            if not value:
                return "".join(reversed(digits))
    # Halving the number by a power of the base keeps long numbers from taking quadratic time.
    width = 64
    while base ** (2 * width) <= value:
        width *= 2
    high, low = divmod(value, base**width)
    return integer_digits_text(high, base) + integer_digits_text(low, base).rjust(width, "0")


_SLOT = re.compile(r"`(\d*)`")


class StringForm(Builtin):
    """`StringForm["template", e1, e2, ...]`: displayed as the template with each `` `` `` (or
    `` `n` ``) replaced by the next expression (or the nth).

    >> StringForm["`` and ``", a, b]
     = a and b
    """

    messages = {"sfr": "Item `1` requested in `2` is out of range; `3` items are available."}
    summary_text = "a text with expressions put in its places"

    def eval_boxes(self, template, items, form, evaluation):
        "MakeBoxes[StringForm[template_String, items___], form_Symbol]"
        from norvex.core.forms import make_boxes
        from norvex.core.forms.render import escape_box_text

        shown = _form(form, _WRITTEN_FORMS)
        if shown is None:
            return None
        items = items.get_sequence()
        parts: list = []
        start = 0
        following = 0
        for slot in _SLOT.finditer(template.value):
            parts.append(String(escape_box_text(template.value[start : slot.start()])))
            index = int(slot.group(1)) if slot.group(1) else following + 1
            following = index
            if not 1 <= index <= len(items):
                evaluation.message("StringForm", "sfr", index, template, len(items))
                return None
            parts.append(make_boxes(items[index - 1], shown, evaluation))
            start = slot.end()
        parts.append(String(escape_box_text(template.value[start:])))
        return Expression(SymbolRowBox, ListExpression(*parts))


class TextString(Builtin):
    """`TextString[expr]`: the text of expr, as ToString gives it.

    >> TextString[{1, 2}]
     = {1, 2}
    """

    expected_args = 1
    rules = {"TextString[expr_]": "ToString[expr]"}
    summary_text = "the text of an expression"


class SymbolName(Builtin):
    """`SymbolName[symbol]`: the name of symbol, without its context, as a string.

    >> SymbolName[x] // InputForm
     = "x"
    """

    expected_args = 1
    summary_text = "the name of a symbol as a string"

    def eval(self, symbol, evaluation):
        "SymbolName[symbol_Symbol]"
        return String(strip_context(symbol.name))


class Context(Builtin):
    """`Context[symbol]`: the context of symbol, as a string.

    >> {Context[Plus], Context[x]}
     = {System`, Global`}
    """

    attributes = A_HOLD_FIRST | A_PROTECTED
    expected_args = 1
    summary_text = "the context of a symbol"

    def eval(self, symbol, evaluation):
        "Context[symbol_Symbol]"
        return String(symbol.name[: symbol.name.rindex("`") + 1])
