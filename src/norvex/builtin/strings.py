"""Strings: joining them."""

from norvex.core.atoms import String
from norvex.core.attributes import A_FLAT, A_ONE_IDENTITY, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression


class StringJoin(Builtin):
    """`s1 <> s2 <> ...`: the strings joined into one (lists of strings are joined too)."""

    attributes = A_FLAT | A_ONE_IDENTITY | A_PROTECTED
    summary_text = "join strings together"

    def eval(self, items, evaluation):
        "StringJoin[items___]"
        parts = []
        elements = items.get_sequence()
        for position, item in enumerate(elements, 1):
            pieces = item.elements if item.has_form("System`List", None) else (item,)
            for piece in pieces:
                text = piece.get_string_value()
                if text is None:
                    evaluation.message(
                        "StringJoin", "string", position, Expression("System`StringJoin", *elements)
                    )
                    return None
                parts.append(text)
        return String("".join(parts))
