"""Output forms: expressions to boxes, boxes to text."""

from norvex.core.forms.boxes import (
    FORMS,
    default_boxes,
    form_name,
    make_boxes,
)
from norvex.core.forms.render import render_boxes, render_in_form
from norvex.core.symbols import BaseElement

__all__ = [
    "FORMS",
    "default_boxes",
    "format_expr",
    "make_boxes",
    "render_boxes",
    "render_in_form",
]


def format_expr(expr: BaseElement, form="OutputForm", evaluation=None) -> str:
    """The text of `expr` in `form`: "FullForm", "InputForm", "OutputForm", "TeXForm",
    "MathMLForm", or "StandardForm" / "TraditionalForm" (shown as text like OutputForm).
    `form` may also be the form's symbol. Raises ValueError for any other form, and for an
    expression nested too deeply for the display."""
    name = form_name(form)
    try:
        return render_in_form(make_boxes(expr, name, evaluation), name)
    except RecursionError:
        raise ValueError("the expression is nested too deeply to be shown") from None
