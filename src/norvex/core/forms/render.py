"""Rendering boxes as plain text."""

import re

from norvex.core.atoms import String
from norvex.core.expression import Expression
from norvex.core.parser.named_characters import NAMED_CHARACTERS
from norvex.core.symbols import BaseElement

# Box texts are a small escape language: "\\" is a backslash and "\[Name]" a named character.
_BOX_ESCAPE = re.compile(r"\\(\\|\[([A-Za-z0-9]+)\])")

TRANSPARENT_BOXES = {
    "System`StyleBox",
    "System`TagBox",
    "System`FormBox",
    "System`InterpretationBox",
    "System`TooltipBox",
    "System`ButtonBox",
}
_SCRIPT_BOXES = {"System`SubsuperscriptBox", "System`UnderoverscriptBox"}


def box_text(text: str) -> str:
    """The text a box string shows: `text` with its escapes resolved."""
    if "\\" not in text:
        return text

    def resolve(match: re.Match) -> str:
        if match.group(1) == "\\":
            return "\\"
        return NAMED_CHARACTERS.get(match.group(2), match.group(0))

    return _BOX_ESCAPE.sub(resolve, text)


def escape_box_text(text: str) -> str:
    """A box string that shows exactly `text`."""
    return text.replace("\\", "\\\\")


def function_call_parts(children) -> tuple[BaseElement, tuple] | None:
    """(head, argument boxes) when the children of a RowBox show a call `head[...]`."""
    if (
        len(children) >= 3
        and children[1].get_string_value() == "["
        and children[-1].get_string_value() == "]"
    ):
        return children[0], tuple(children[2:-1])
    return None


def render_in_form(boxes: BaseElement, form: str) -> str:
    """The text of `boxes` in the renderer of `form`: TeX, MathML, else plain text."""
    if form == "TeXForm":
        from norvex.core.forms.tex import render_tex

        return render_tex(boxes)
    if form == "MathMLForm":
        from norvex.core.forms.mathml import render_mathml

        return render_mathml(boxes)
    return render_boxes(boxes)


def _aligned(rows) -> str:
    """The cells of a grid in columns: each cell's lines padded to its column's width, the
    columns three spaces apart, a row as tall as its tallest cell."""
    cells = [[render_boxes(cell).split("\n") for cell in row.elements] for row in rows]
    count = max((len(row) for row in cells), default=0)
    widths = [
        max((max(map(len, row[column])) for row in cells if column < len(row)), default=0)
        for column in range(count)
    ]
    lines = []
    for row in cells:
        height = max((len(cell) for cell in row), default=1)
        for line in range(height):
            parts = [
                (cell[line] if line < len(cell) else "").ljust(widths[column])
                for column, cell in enumerate(row)
            ]
            lines.append("   ".join(parts).rstrip())
    return "\n".join(lines)


def _wrapped(text: str) -> str:
    """A sub- or superscript, in parentheses unless it is a single word."""
    return text if text.isalnum() else f"({text})"


def render_boxes(boxes: BaseElement) -> str:
    """The plain text of `boxes` (strings, RowBox, the script, fraction and root boxes)."""
    # Rows, lists and the boxes that show their first element are written piece by piece from
    # a list of what is still to be written, so that boxes nested to any depth are shown
    # without recursion (and in time linear in the text); the other boxes render their parts
    # on their own.
    pieces: list[str] = []
    pending: list = [boxes]
    while pending:
        item = pending.pop()
        if type(item) is str:
            pieces.append(item)
            continue
        if isinstance(item, String):
            pieces.append(box_text(item.value))
            continue
        inner = _inner_boxes(item)
        if inner is None:
            pieces.append(_render_box(item))
        else:
            pending.extend(reversed(inner))
    return "".join(pieces)


def _inner_boxes(boxes: BaseElement) -> list | None:
    """What a row, a list or a transparent box shows, in order (" " for the space after a
    script box within a row); None for any other box."""
    if not isinstance(boxes, Expression):
        return None
    name = boxes.get_head_name()
    elements = boxes.elements
    if name == "System`List":
        return list(elements)
    if name == "System`RowBox" and len(elements) == 1:
        children = elements[0].elements if elements[0].has_form("List", None) else elements
        shown: list = []
        for index, child in enumerate(children):
            shown.append(child)
            if child.get_head_name() in _SCRIPT_BOXES and index < len(children) - 1:
                shown.append(" ")
        return shown
    if name in TRANSPARENT_BOXES and elements:
        return [elements[0]]
    return None


def _render_box(boxes: BaseElement) -> str:
    """The text of a box other than a string, a row, a list or a transparent box."""
    if not isinstance(boxes, Expression):
        return str(boxes)
    name = boxes.get_head_name()
    elements = boxes.elements
    if name == "System`SuperscriptBox" and len(elements) == 2:
        return render_boxes(elements[0]) + "^" + _wrapped(render_boxes(elements[1]))
    if name == "System`SubscriptBox" and len(elements) == 2:
        return render_boxes(elements[0]) + "_" + _wrapped(render_boxes(elements[1]))
    if name in _SCRIPT_BOXES and len(elements) == 3:
        base, lower, upper = (render_boxes(element) for element in elements)
        return f"{base}_{_wrapped(lower)}^{_wrapped(upper)}"
    if name == "System`FractionBox" and len(elements) == 2:
        numerator, denominator = (render_boxes(element) for element in elements)
        return f"{_wrapped(numerator)}/{_wrapped(denominator)}"
    if name == "System`SqrtBox" and len(elements) == 1:
        return f"Sqrt[{render_boxes(elements[0])}]"
    if name == "System`GridBox" and elements and elements[0].has_form("List", None):
        return _aligned(elements[0].elements)
    return str(boxes)
