"""Rendering boxes as plain text."""

import re

from norvex.core.atoms import String
from norvex.core.expression import Expression
from norvex.core.parser.named_characters import NAMED_CHARACTERS
from norvex.core.symbols import BaseElement, Symbol

# Box texts are a small escape language: "\\" is a backslash and "\[Name]" a named character.
_BOX_ESCAPE = re.compile(r"\\(\\|\[([A-Za-z0-9]+)\])")

_TRANSPARENT_BOXES = {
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


def _wrapped(text: str) -> str:
    """A sub- or superscript, in parentheses unless it is a single word."""
    return text if text.isalnum() else f"({text})"


def render_boxes(boxes: BaseElement) -> str:
    """The plain text of `boxes` (strings, RowBox, the script, fraction and root boxes)."""
    if isinstance(boxes, String):
        return box_text(boxes.value)
    if isinstance(boxes, Symbol):
        return str(boxes)
    if not isinstance(boxes, Expression):
        return str(boxes)
    name = boxes.get_head_name()
    elements = boxes.elements
    if name == "System`List":
        return "".join(render_boxes(element) for element in elements)
    if name == "System`RowBox" and len(elements) == 1:
        children = elements[0].elements if elements[0].has_form("List", None) else elements
        parts = []
        for index, child in enumerate(children):
            parts.append(render_boxes(child))
            if child.get_head_name() in _SCRIPT_BOXES and index < len(children) - 1:
                parts.append(" ")
        return "".join(parts)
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
    if name in _TRANSPARENT_BOXES and elements:
        return render_boxes(elements[0])
    if name == "System`GridBox" and elements and elements[0].has_form("List", None):
        rows = elements[0].elements
        return "\n".join("   ".join(render_boxes(cell) for cell in row.elements) for row in rows)
    return str(boxes)
