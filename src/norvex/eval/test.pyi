"""Whether an expression is free of a form (compiled module)."""

from typing import Any

from norvex.core.atoms import Atom as Atom
from norvex.core.element import BaseElement
from norvex.core.pattern import StopGenerator as StopGenerator

class _StopGeneratorBaseElementIsFree(StopGenerator): ...

def item_is_free(item: BaseElement, form: Any, evaluation: Any) -> bool:
    """True when no part of `item` (the whole, its head, its elements, at any depth) matches
    `form`."""
