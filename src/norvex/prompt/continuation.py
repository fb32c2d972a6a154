"""Whether an input typed (or pasted) line by line still goes on: a bracket, a string or a
comment is open. Each line is looked at once, so that a long pasted input is not parsed again
at every line; the parser decides only where nothing is open."""

_OPENING = frozenset("[({")
_CLOSING = frozenset("])}")


class OpenInput:
    """Follows the text of one input as it grows; `is_open(text)` tells whether a bracket, a
    string or a comment is open at its end. A text that does not begin with the one seen last
    is looked at from its start."""

    def __init__(self):
        self._reset()

    def _reset(self) -> None:
        self.text = ""
        # where the scan stopped: the characters before it are taken into the state
        self.position = 0
        self.depth = 0
        self.in_string = False
        self.comments = 0

    def is_open(self, text: str) -> bool:
        if not text.startswith(self.text[: self.position]):
            self._reset()
        self.text = text
        self._scan()
        return self.in_string or self.comments > 0 or self.depth > 0

    def _scan(self) -> None:
        text, index, end = self.text, self.position, len(self.text)
        depth, in_string, comments = self.depth, self.in_string, self.comments
        while index < end:
            char = text[index]
            if index + 1 == end and char in "(*\\":
                # it may begin a pair with the next character, still to come
                break
            following = text[index + 1] if index + 1 < end else ""
            if in_string:
                if char == "\\":
                    index += 1
                elif char == '"':
                    in_string = False
            elif comments:
                if char == "*" and following == ")":
                    comments -= 1
                    index += 1
                elif char == "(" and following == "*":
                    comments += 1
                    index += 1
            elif char == "(" and following == "*":
                comments += 1
                index += 1
            elif char == '"':
                in_string = True
            elif char in _OPENING:
                depth += 1
            elif char in _CLOSING:
                depth -= 1
            index += 1
        self.position = min(index, end)
        self.depth, self.in_string, self.comments = depth, in_string, comments
