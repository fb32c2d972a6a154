"""Errors raised while reading input text."""


class SyntaxError_(Exception):
    """Input text that cannot be read as an expression.

    `position` is the 0-based offset of the offending character in `text`; `line` and
    `column` are 1-based. `str(error)` gives the description, the source line and a caret
    under the offending character.
    """

    def __init__(self, description: str, text: str, position: int):
        self.description = description
        self.text = text
        self.position = max(0, min(position, len(text)))
        line_start = text.rfind("\n", 0, self.position) + 1
        line_end = text.find("\n", self.position)
        if line_end < 0:
            line_end = len(text)
        self.line = text.count("\n", 0, self.position) + 1
        self.column = self.position - line_start + 1
        self.source_line = text[line_start:line_end]
        super().__init__(self.report())

    def report(self) -> str:
        caret = " " * (self.column - 1) + "^"
        return (
            f"Syntax error at line {self.line}, column {self.column}: {self.description}\n"
            f"{self.source_line}\n{caret}"
        )


class IncompleteInput(SyntaxError_):
    """The text ended before the expression did: a bracket, string or comment is still open,
    or an operator still waits for its operand. A prompt reads another line."""
