"""Rendering boxes as MathML (presentation markup), the text of MathMLForm."""

import re
from html import escape

from norvex.core.atoms import String
from norvex.core.expression import Expression
from norvex.core.forms.render import TRANSPARENT_BOXES, box_text, function_call_parts
from norvex.core.symbols import BaseElement

_NUMBER = re.compile(r"^-?\d+\.?\d*(?:\*\^-?\d+)?$")
_NAME = re.compile(r"^[A-Za-z$\u0370-\u03ff][A-Za-z0-9$`\u0370-\u03ff]*$")
_SYMBOLS = {"Pi": "π", "E": "ⅇ", "I": "ⅈ", "Infinity": "∞", "Degree": "°"}
_OPERATORS = {"->": "→", ":>": "⧴", "!=": "≠", "<=": "≤", ">=": "≥", "&&": "∧", "||": "∨"}
_FUNCTIONS = {"Sin", "Cos", "Tan", "Cot", "Sec", "Csc", "Sinh", "Cosh", "Tanh", "Log", "Exp"}


def _token(text: str) -> str:
    text = box_text(text)
    stripped = text.strip()
    if not stripped:
        return "<mo>&#8290;</mo>" if text else ""
    number = _NUMBER.match(stripped)
    if number:
        if "*^" in stripped:
            mantissa, exponent = stripped.split("*^")
            return (
                f"<mrow><mn>{mantissa}</mn><mo>&#215;</mo>"
                f"<msup><mn>10</mn><mn>{exponent}</mn></msup></mrow>"
            )
        return f"<mn>{stripped}</mn>"
    if _NAME.match(stripped):
        if stripped in _SYMBOLS:
            return f"<mi>{_SYMBOLS[stripped]}</mi>"
        shown = stripped.lower() if stripped in _FUNCTIONS else stripped
        return f"<mi>{escape(shown)}</mi>"
    if len(stripped) <= 3 and not stripped.isalnum():
        return f"<mo>{escape(_OPERATORS.get(stripped, stripped))}</mo>"
    return f"<mtext>{escape(text)}</mtext>"


def _row(children) -> str:
    call = function_call_parts(children)
    if call is not None:
        head, arguments = call
        inner = "".join(_render(child) for child in arguments)
        return (
            f"<mrow>{_render(head)}<mo>&#8289;</mo><mrow><mo>(</mo>{inner}<mo>)</mo></mrow></mrow>"
        )
    return "<mrow>" + "".join(_render(child) for child in children) + "</mrow>"


def _render(boxes: BaseElement) -> str:
    if isinstance(boxes, String):
        return _token(boxes.value)
    if not isinstance(boxes, Expression):
        return f"<mtext>{escape(str(boxes))}</mtext>"
    name = boxes.get_head_name()
    elements = boxes.elements
    if name == "System`List":
        return "<mrow>" + "".join(_render(element) for element in elements) + "</mrow>"
    if name == "System`RowBox" and len(elements) == 1:
        children = elements[0].elements if elements[0].has_form("List", None) else elements
        return _row(children)
    tags = {
        "System`FractionBox": "mfrac",
        "System`SuperscriptBox": "msup",
        "System`SubscriptBox": "msub",
        "System`SubsuperscriptBox": "msubsup",
        "System`UnderoverscriptBox": "munderover",
        "System`SqrtBox": "msqrt",
    }
    counts = {"msqrt": 1, "msubsup": 3, "munderover": 3}
    tag = tags.get(name)
    if tag is not None and len(elements) == counts.get(tag, 2):
        return f"<{tag}>" + "".join(_render(element) for element in elements) + f"</{tag}>"
    if name == "System`GridBox" and elements and elements[0].has_form("List", None):
        rows = "".join(
            "<mtr>" + "".join(f"<mtd>{_render(cell)}</mtd>" for cell in row.elements) + "</mtr>"
            for row in elements[0].elements
        )
        return f"<mtable>{rows}</mtable>"
    if name in TRANSPARENT_BOXES and elements:
        return _render(elements[0])
    return f"<mtext>{escape(str(boxes))}</mtext>"


def render_mathml(boxes: BaseElement) -> str:
    """The MathML of `boxes`, one `<math>` element."""
    return f'<math xmlns="http://www.w3.org/1998/Math/MathML">{_render(boxes)}</math>'
