"""Long results broken into lines that fit the terminal, at operator boundaries."""

import bisect
import re

# Where a line may end: after a comma and its space, or before an infix operator (the next
# line then begins with it, so that a reader sees that it goes on).
_BREAK = re.compile(r"(?<=,)(?= )|(?= (?:[-+]|->|:>|==|!=|<=|>=|<|>|&&|\|\||/\.|/;|<>|=|:=) )")


def break_lines(text: str, width: int) -> str:
    """`text` with each line longer than `width` broken at the last operator boundary that
    fits (at the first one beyond it when none fits); text without boundaries stays long."""
    if width <= 0:
        return text
    return "\n".join(
        "\n".join(_pieces(line, width)) if len(line) > width else line for line in text.split("\n")
    )


def _pieces(line: str, width: int) -> list[str]:
    boundaries = [match.start() for match in _BREAK.finditer(line)]
    pieces = []
    start = 0
    while len(line) - start > width:
        # the boundaries are in order: the last one that fits, else the first beyond
        fits = bisect.bisect_right(boundaries, start + width)
        if fits and boundaries[fits - 1] > start:
            end = boundaries[fits - 1]
        elif fits < len(boundaries):
            end = boundaries[fits]
        else:
            break
        pieces.append(line[start:end].rstrip())
        start = end
        while start < len(line) and line[start] == " ":
            start += 1
    pieces.append(line[start:])
    return pieces
