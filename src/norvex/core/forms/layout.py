"""Boxes of the layout and number forms: `MatrixForm`, `TableForm`, `Grid`, `Column`, `Row`,
`NumberForm`, `ScientificForm`, `BaseForm`, `Short`, `Shallow` and the `<<k>>` of `Skeleton`.

Each is a wrapper that shows its first argument in a layout; the boxes are built by the
builder of the form being displayed, so Format values and MakeBoxes rules still apply to the
parts. The text renderer aligns a GridBox in columns; TeX and MathML give their arrays.
"""

import math
from decimal import ROUND_HALF_EVEN, Decimal

from norvex.core.atoms import Integer, Rational, Real, String
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import BaseElement, Symbol

SymbolRowBox = Symbol("System`RowBox")
SymbolGridBox = Symbol("System`GridBox")
SymbolSuperscriptBox = Symbol("System`SuperscriptBox")
SymbolSubscriptBox = Symbol("System`SubscriptBox")
SymbolSkeleton = Symbol("System`Skeleton")

# How much of an expression Short keeps: about this many characters per line asked for.
SHORT_LINE_LENGTH = 78
SHALLOW_DEPTH, SHALLOW_LENGTH = 4, 10
# Digits ScientificForm and NumberForm show of a machine real when not told.
MACHINE_DIGITS = 6

_ATOM = 10000


def row(*parts) -> Expression:
    items = [String(part) if isinstance(part, str) else part for part in parts]
    return Expression(SymbolRowBox, ListExpression(*items))


def grid(rows: list[list[BaseElement]]) -> Expression:
    return Expression(SymbolGridBox, ListExpression(*(ListExpression(*cells) for cells in rows)))


def _items(element: BaseElement) -> tuple | None:
    return element.elements if element.has_form("List", None) else None


def _table_rows(builder, table: BaseElement) -> list[list[BaseElement]] | None:
    """The cells of a list of lists (rows), or of a flat list (one cell a row)."""
    rows = _items(table)
    if rows is None:
        return None
    cells = []
    for item in rows:
        inner = _items(item)
        cells.append([builder.boxes(cell) for cell in (inner if inner is not None else (item,))])
    return cells


def layout_boxes(builder, head: str, elements: tuple) -> tuple[BaseElement, int] | None:
    """The boxes of a layout or number form `head[elements]`, None when it is not one."""
    handler = _LAYOUTS.get(head)
    if handler is None:
        return None
    return handler(builder, elements)


def _matrix(builder, elements, parenthesized: bool):
    if len(elements) < 1:
        return None
    rows = _table_rows(builder, elements[0])
    if rows is None:
        return builder.boxes_with_precedence(elements[0])
    boxes = grid(rows)
    if parenthesized and builder.bracket_matrices:
        boxes = row("(", boxes, ")")
    return boxes, _ATOM


def _matrix_form(builder, elements):
    return _matrix(builder, elements, True)


def _table_form(builder, elements):
    return _matrix(builder, elements, False)


def _grid(builder, elements):
    return _matrix(builder, elements, False)


def _column(builder, elements):
    items = _items(elements[0]) if elements else None
    if items is None:
        return None
    return grid([[builder.boxes(item)] for item in items]), _ATOM


def _row(builder, elements):
    items = _items(elements[0]) if elements else None
    if items is None or len(elements) > 2:
        return None
    separator = builder.boxes(elements[1]) if len(elements) == 2 else None
    parts: list = []
    for index, item in enumerate(items):
        if index and separator is not None:
            parts.append(separator)
        parts.append(builder.boxes(item))
    return row(*parts), _ATOM


def _with_numbers(builder, elements, style: str):
    """NumberForm[expr, n], NumberForm[expr, {n, f}], ScientificForm[expr, n]: `expr` with
    its real numbers shown with n digits (f of them after the point)."""
    if not elements or len(elements) > 2:
        return None
    digits, decimals = None, None
    if len(elements) == 2:
        setting = elements[1]
        if type(setting) is Integer and setting.value > 0:
            digits = setting.value
        elif (
            setting.has_form("List", 2)
            and all(type(e) is Integer and e.value >= 0 for e in setting.elements)
            and setting.elements[0].value > 0
        ):
            digits, decimals = (e.value for e in setting.elements)
        else:
            return None
    inner = builder.derived()
    inner.number_style = (style, digits, decimals)
    return inner.boxes_with_precedence(elements[0])


def _number_form(builder, elements):
    return _with_numbers(builder, elements, "plain")


def _scientific_form(builder, elements):
    return _with_numbers(builder, elements, "scientific")


def styled_number(number: BaseElement, style: tuple) -> BaseElement | None:
    """The boxes of a real `number` in the number style (style, digits, decimals), None for
    other numbers, which keep their usual display."""
    if type(number) is not Real or not math.isfinite(number.value):
        return None
    kind, digits, decimals = style
    value = number.value
    if value == 0:
        return String("0." if decimals is None else f"{0:.{decimals}f}")
    exponent = math.floor(math.log10(abs(value)))
    if kind == "plain" and decimals is not None:
        return String(f"{value:.{decimals}f}")
    significant = Decimal(repr(value)).quantize(
        Decimal(1).scaleb(exponent - (digits or MACHINE_DIGITS) + 1), rounding=ROUND_HALF_EVEN
    )
    if kind == "plain" and -5 <= exponent < (digits or MACHINE_DIGITS):
        text = format(significant.normalize(), "f")
        return String(text if "." in text else text + ".")
    mantissa = significant.scaleb(-exponent).normalize()
    if abs(mantissa) >= 10:  # rounding carried into the next power of ten
        mantissa, exponent = (mantissa / 10).normalize(), exponent + 1
    text = format(mantissa, "f")
    text = text if "." in text else text + "."
    if exponent == 0:
        return String(text)
    return row(
        text, "\u00d7", Expression(SymbolSuperscriptBox, String("10"), String(str(exponent)))
    )


def _digits_in_base(value: int, base: int) -> str:
    alphabet = "0123456789abcdefghijklmnopqrstuvwxyz"
    if value == 0:
        return "0"
    sign, value = ("-", -value) if value < 0 else ("", value)
    digits = []
    while value:
        value, digit = divmod(value, base)
        digits.append(alphabet[digit])
    return sign + "".join(reversed(digits))


def _base_form(builder, elements):
    if len(elements) != 2 or type(elements[1]) is not Integer or not 2 <= elements[1].value <= 36:
        return None
    number, base = elements[0], elements[1].value
    if type(number) is Integer:
        text = _digits_in_base(number.value, base)
    elif type(number) is Rational:
        fraction = number.value
        numerator = _digits_in_base(fraction.numerator, base)
        text = f"{numerator}/{_digits_in_base(fraction.denominator, base)}"
    else:
        return builder.boxes_with_precedence(number)
    return Expression(SymbolSubscriptBox, String(text), String(str(base))), _ATOM


def skeleton(count: int) -> Expression:
    return Expression(SymbolSkeleton, Integer(count))


def _skeleton(builder, elements):
    if len(elements) == 1 and type(elements[0]) is Integer:
        return String(f"<<{elements[0].value}>>"), _ATOM
    return None


def shortened(expr: BaseElement, kept: int) -> BaseElement:
    """`expr` with all but its first and last `kept` elements (together) as one skeleton."""
    elements = expr.elements
    head_count = (kept + 1) // 2
    tail_count = kept - head_count
    omitted = len(elements) - kept
    tail = elements[len(elements) - tail_count :] if tail_count else ()
    return Expression(expr.head, *elements[:head_count], skeleton(omitted), *tail)


def _short(builder, elements):
    if not elements or len(elements) > 2:
        return None
    lines = 1
    if len(elements) == 2:
        if type(elements[1]) not in (Integer, Real) or elements[1].value <= 0:
            return None
        lines = elements[1].value
    expr = elements[0]
    budget = int(lines * SHORT_LINE_LENGTH)
    if not isinstance(expr, Expression) or len(builder.text_of(expr)) <= budget:
        return builder.boxes_with_precedence(expr)
    # The most elements that fit, found by halving: the text grows with what is kept.
    low, high = 0, len(expr.elements) - 1
    while low < high:
        middle = (low + high + 1) // 2
        if len(builder.text_of(shortened(expr, middle))) <= budget:
            low = middle
        else:
            high = middle - 1
    return builder.boxes_with_precedence(shortened(expr, low))


def shallow(expr: BaseElement, depth: int, length: int) -> BaseElement:
    """`expr` with parts below `depth` levels and elements after the first `length` of each
    part shown as skeletons."""
    if not isinstance(expr, Expression):
        return expr
    if depth <= 0:
        return Expression(expr.head, skeleton(len(expr.elements))) if expr.elements else expr
    elements = [shallow(element, depth - 1, length) for element in expr.elements[:length]]
    if len(expr.elements) > length:
        elements.append(skeleton(len(expr.elements) - length))
    return Expression(expr.head, *elements)


def _shallow(builder, elements):
    if not elements or len(elements) > 2:
        return None
    depth, length = SHALLOW_DEPTH, SHALLOW_LENGTH
    if len(elements) == 2:
        setting = elements[1]
        if type(setting) is Integer and setting.value >= 0:
            depth = setting.value
        elif setting.has_form("List", 2) and all(
            type(e) is Integer and e.value >= 0 for e in setting.elements
        ):
            depth, length = (e.value for e in setting.elements)
        else:
            return None
    return builder.boxes_with_precedence(shallow(elements[0], depth, length))


_LAYOUTS = {
    "System`MatrixForm": _matrix_form,
    "System`TableForm": _table_form,
    "System`Grid": _grid,
    "System`Column": _column,
    "System`Row": _row,
    "System`NumberForm": _number_form,
    "System`ScientificForm": _scientific_form,
    "System`BaseForm": _base_form,
    "System`Short": _short,
    "System`Shallow": _shallow,
    "System`Skeleton": _skeleton,
}
