"""Elements as Python values, and the pictures of graphics elements."""

from norvex.core.atoms import Complex, Integer, Rational, Real, String
from norvex.core.element import BaseElement
from norvex.core.symbols import Symbol

_CONSTANTS = {"System`True": True, "System`False": False, "System`Null": None}
GRAPHICS_HEADS = frozenset({"System`Graphics", "System`Graphics3D"})


def to_python(element: BaseElement):
    """See `BaseElement.to_python`."""
    kind = type(element)
    if kind is Integer:
        return element.value
    if kind in (Rational, Real):
        return element.value
    if kind is Complex:
        return complex(to_python(element.real), to_python(element.imag))
    if kind is String:
        return element.value
    if kind is Symbol and element.name in _CONSTANTS:
        return _CONSTANTS[element.name]
    if element.has_form("List", None):
        return [to_python(item) for item in element.elements]
    return element


def graphics_png(element: BaseElement) -> bytes | None:
    """The PNG of a Graphics or Graphics3D element, None for others or without a renderer."""
    if element.get_head_name() not in GRAPHICS_HEADS:
        return None
    try:
        from norvex.graphics.render import to_png  # type: ignore[import-not-found]

        return to_png(element)
    except ImportError:
        return None
