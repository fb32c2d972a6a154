"""Splitting input text into tokens."""

import re

from norvex.core.parser.exceptions import IncompleteInput, SyntaxError_
from norvex.core.parser.named_characters import (
    NAMED_CHARACTERS,
    OPERATOR_CHARACTERS,
    SYMBOL_CHARACTERS,
    SYMBOL_LETTERS,
)

# Longest first, so that "===" wins over "==" and "->" over "-".
OPERATORS = sorted(
    """
    === =!= //. @@@ ^:= //@ ... |->
    -> :> := :: /. /; /@ // @@ ~~ && || <> == != <= >= =. ^= ++ -- += -= *= /= /: .. @* /*
    !! ** ;; <| |>
    + - * / ^ ! = < > ; , ( ) [ ] { } | & @ ? : ' . ~
    """.split(),
    key=len,
    reverse=True,
)

# The operators by their first character, longest first: a token is looked for among a few.
_OPERATORS_BY_FIRST: dict[str, list[str]] = {}
for _operator in OPERATORS:
    _OPERATORS_BY_FIRST.setdefault(_operator[0], []).append(_operator)

NUMBER, BASED_NUMBER, STRING, SYMBOL, BLANK, SLOT, OUT, OPERATOR, END = (
    "number",
    "based number",
    "string",
    "symbol",
    "blank",
    "slot",
    "out",
    "operator",
    "end",
)

_STRING_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "f": "\f", "b": "\b", '"': '"', "\\": "\\"}


class Token:
    """One token. `value` depends on `kind`:

    number: the source text of the literal; based number: (base, digits) of `base^^digits`,
    the digits as written (a point among them); string: the decoded text; symbol: the name as
    written (with any context marks); blank: a tuple (name or None, number of underscores,
    head name or None, optional dot); slot: (count of #, index); out: the Out index
    (negative counts back); operator: the operator text; end: None.
    """

    __slots__ = ("kind", "value", "position", "newline_before", "space_before")

    def __init__(self, kind, value, position, newline_before, space_before):
        self.kind = kind
        self.value = value
        self.position = position
        self.newline_before = newline_before
        self.space_before = space_before

    def is_operator(self, *texts: str) -> bool:
        return self.kind == OPERATOR and self.value in texts

    def __repr__(self):
        return f"Token({self.kind}, {self.value!r}, {self.position})"


def _is_digit(char: str) -> bool:
    return "0" <= char <= "9"


def _is_name_start(char: str) -> bool:
    return char.isalpha() or char == "$"


def _is_name_part(char: str) -> bool:
    return char.isalnum() or char == "$"


_BASED_NUMBER = re.compile(r"(\d+)\^\^([0-9A-Za-z]*(?:\.[0-9A-Za-z]*)?)")


class Tokenizer:
    """Reads tokens from `text` one at a time; `tokens()` gives them all, ending with `end`."""

    def __init__(self, text: str):
        self.text = text
        self.pos = 0

    def error(self, description: str, position: int) -> SyntaxError_:
        return SyntaxError_(description, self.text, position)

    def incomplete(self, description: str, position: int) -> IncompleteInput:
        return IncompleteInput(description, self.text, position)

    def tokens(self) -> list[Token]:
        result = []
        while True:
            token = self.next_token()
            result.append(token)
            if token.kind == END:
                return result

    # -- whitespace and comments -------------------------------------------------------------
    def _skip_space(self) -> tuple[bool, bool]:
        text, newline, space = self.text, False, False
        while self.pos < len(text):
            char = text[self.pos]
            if char == "\n":
                newline = space = True
                self.pos += 1
            elif char.isspace():
                space = True
                self.pos += 1
            elif text.startswith("(*", self.pos):
                self._skip_comment()
                space = True
            else:
                break
        return newline, space

    def _skip_comment(self) -> None:
        start, depth = self.pos, 0
        while self.pos < len(self.text):
            if self.text.startswith("(*", self.pos):
                depth += 1
                self.pos += 2
            elif self.text.startswith("*)", self.pos):
                depth -= 1
                self.pos += 2
                if depth == 0:
                    return
            else:
                self.pos += 1
        raise self.incomplete("the comment is not closed", start)

    # -- tokens ------------------------------------------------------------------------------
    def next_token(self) -> Token:
        newline, space = self._skip_space()
        text, start = self.text, self.pos
        if start >= len(text):
            return Token(END, None, start, newline, space)
        char = text[start]

        def make(kind, value):
            return Token(kind, value, start, newline, space)

        based = _BASED_NUMBER.match(text, start)
        if based:
            return make(BASED_NUMBER, self._read_based_number(based))
        if _is_digit(char) or (char == "." and _is_digit(text[start + 1 : start + 2])):
            return make(NUMBER, self._read_number())
        if char == '"':
            return make(STRING, self._read_string())
        operator = self._operator_character(start)
        if operator is not None:
            return make(OPERATOR, operator)
        if (
            _is_name_start(char)
            or char == "`"
            or char in SYMBOL_LETTERS
            or text.startswith("\\[", start)
        ):
            name = self._read_name()
            if self.pos < len(text) and text[self.pos] == "_":
                return make(BLANK, self._read_blank(name))
            return make(SYMBOL, name)
        if char == "_":
            return make(BLANK, self._read_blank(None))
        if char == "#":
            return make(SLOT, self._read_slot())
        if char == "%":
            return make(OUT, self._read_out())
        for operator in _OPERATORS_BY_FIRST.get(char, ()):
            if text.startswith(operator, start):
                # "=." before a digit is "=" followed by a number such as ".5".
                if operator == "=." and _is_digit(text[start + 2 : start + 3]):
                    continue
                self.pos = start + len(operator)
                return make(OPERATOR, operator)
        raise self.error(f"unexpected character {char!r}", start)

    def _operator_character(self, start: int) -> str | None:
        """The operator an operator character at `start` stands for (`≤` or `\\[LessEqual]`
        is `<=`), moving past it; None when there is none."""
        text = self.text
        char, end = text[start], start + 1
        if text.startswith("\\[", start):
            close = text.find("]", start)
            if close < 0:
                return None
            char, end = NAMED_CHARACTERS.get(text[start + 2 : close], ""), close + 1
        operator = OPERATOR_CHARACTERS.get(char)
        if operator is not None:
            self.pos = end
        return operator

    def _read_based_number(self, match: re.Match) -> tuple[int, str]:
        """`base^^digits`: the base from 2 to 36, the digits below it (a to z for 10 to 35)."""
        base, digits = int(match.group(1)), match.group(2)
        if not 2 <= base <= 36:
            raise self.error(f"the base {base} is not between 2 and 36", match.start())
        written = digits.replace(".", "")
        if not written or any(int(digit, 36) >= base for digit in written):
            raise self.error(f"{digits!r} are not digits in base {base}", match.start(2))
        self.pos = match.end()
        return base, digits

    def _read_digits(self) -> str:
        start = self.pos
        while self.pos < len(self.text) and _is_digit(self.text[self.pos]):
            self.pos += 1
        return self.text[start : self.pos]

    def _read_number(self) -> str:
        text, start = self.text, self.pos
        self._read_digits()
        if self.pos < len(text) and text[self.pos] == "." and not text.startswith("..", self.pos):
            # "x_." is a blank, but "2." is a real number; "2.x" reads as 2. times x.
            self.pos += 1
            self._read_digits()
        if text.startswith("`", self.pos):
            # A precision mark: 2.5`30 has 30 digits, 2.5` is a machine real.
            self.pos += 1
            self._read_digits()
            if text.startswith(".", self.pos):
                self.pos += 1
                self._read_digits()
        if text.startswith("*^", self.pos):
            mark = self.pos
            self.pos += 2
            if self.pos < len(text) and text[self.pos] in "+-":
                self.pos += 1
            if not self._read_digits():
                raise self.error("the exponent after *^ has no digits", mark)
        return text[start : self.pos]

    def _read_string(self) -> str:
        text, start = self.text, self.pos
        self.pos += 1
        parts = []
        while True:
            if self.pos >= len(text):
                raise self.incomplete("the string is not closed", start)
            char = text[self.pos]
            if char == '"':
                self.pos += 1
                return "".join(parts)
            if char != "\\":
                parts.append(char)
                self.pos += 1
                continue
            escape_at = self.pos
            self.pos += 1
            if self.pos >= len(text):
                raise self.incomplete("the string is not closed", start)
            code = text[self.pos]
            if code in _STRING_ESCAPES:
                parts.append(_STRING_ESCAPES[code])
                self.pos += 1
            elif code == "[":
                parts.append(self._read_named_character(escape_at))
            elif code == ":":
                parts.append(self._read_hex_character(escape_at, 4))
            elif code == ".":
                parts.append(self._read_hex_character(escape_at, 2))
            elif code == "\n":
                self.pos += 1  # a backslash at the end of a line continues the string
            else:
                parts.append("\\" + code)
                self.pos += 1

    def _read_named_character(self, escape_at: int) -> str:
        """Reads `Name]` after `\\[`; returns the character."""
        close = self.text.find("]", self.pos)
        if close < 0:
            raise self.error("the named character is not closed", escape_at)
        name = self.text[self.pos + 1 : close]
        if name not in NAMED_CHARACTERS:
            raise self.error(f"unknown named character \\[{name}]", escape_at)
        self.pos = close + 1
        return NAMED_CHARACTERS[name]

    def _read_hex_character(self, escape_at: int, digits: int) -> str:
        code = self.text[self.pos + 1 : self.pos + 1 + digits]
        if len(code) != digits or any(c not in "0123456789abcdefABCDEF" for c in code):
            raise self.error("bad character code", escape_at)
        point = int(code, 16)
        if 0xD800 <= point <= 0xDFFF:
            raise self.error("bad character code", escape_at)
        self.pos += 1 + digits
        return chr(point)

    def _read_name(self) -> str:
        """A symbol name, with context marks (a`b`c, `c) and letter-like named characters."""
        text, start = self.text, self.pos
        if text.startswith("\\[", start):
            close = text.find("]", start)
            letter = text[start + 2 : close] if close > 0 else ""
            if letter in SYMBOL_CHARACTERS:
                self.pos = close + 1
                return SYMBOL_CHARACTERS[letter]
        if text[start] in SYMBOL_LETTERS:
            self.pos = start + 1
            return SYMBOL_LETTERS[text[start]]
        parts = []
        if text.startswith("`", start):
            parts.append("`")
            self.pos += 1
        while True:
            segment = self._read_name_segment()
            if not segment:
                raise self.error("a context mark must be followed by a name", self.pos)
            parts.append(segment)
            following = text[self.pos + 1 : self.pos + 2]
            if text.startswith("`", self.pos) and (_is_name_start(following) or following == "\\"):
                parts.append("`")
                self.pos += 1
                continue
            return "".join(parts)

    def _read_name_segment(self) -> str:
        text, parts = self.text, []
        while self.pos < len(text):
            char = text[self.pos]
            if text.startswith("\\[", self.pos):
                escape_at = self.pos
                self.pos += 1
                letter = self._read_named_character(escape_at)
                if not letter.isalpha():
                    raise self.error("this named character cannot be part of a name", escape_at)
                parts.append(letter)
            elif _is_name_start(char) or (parts and _is_name_part(char)):
                parts.append(char)
                self.pos += 1
            else:
                break
        return "".join(parts)

    def _read_blank(self, name):
        text = self.text
        count = 0
        while self.pos < len(text) and text[self.pos] == "_" and count < 3:
            count += 1
            self.pos += 1
        # x_. is optional, but _.. is a repeated blank and _.5 a blank times 0.5
        if (
            count == 1
            and text.startswith(".", self.pos)
            and not _is_digit(text[self.pos + 1 : self.pos + 2])
            and not text.startswith("..", self.pos)
        ):
            self.pos += 1
            return (name, count, None, True)
        head = None
        if self.pos < len(text) and (_is_name_start(text[self.pos]) or text[self.pos] == "`"):
            head = self._read_name()
        return (name, count, head, False)

    def _read_slot(self):
        self.pos += 1
        if self.text.startswith("#", self.pos):
            self.pos += 1
            digits = self._read_digits()
            return (2, int(digits) if digits else 1)
        digits = self._read_digits()
        return (1, int(digits) if digits else 1)

    def _read_out(self):
        start = self.pos
        while self.pos < len(self.text) and self.text[self.pos] == "%":
            self.pos += 1
        count = self.pos - start
        digits = self._read_digits()
        if digits:
            if count > 1:
                raise self.error("%% cannot take a number", start)
            return int(digits)
        return -count


def real_literal(literal: str):
    """The real number of a literal with a precision mark (2.5`30, 2.5`, 1.5`20*^-3) or with
    more digits than a machine real holds: a machine real for a bare mark, else a real of the
    precision given (by default, its count of significant digits)."""
    from norvex.core.atoms import Real

    number, _, exponent = literal.partition("*^")
    mantissa, mark, precision = number.partition("`")
    precision = precision.lstrip("`")
    text = mantissa + (f"e{exponent}" if exponent else "")
    if mark and not precision:
        return Real(float(text))
    if not precision:
        digits = len(mantissa.replace(".", "").lstrip("0")) or 1
        return Real(text, digits)
    return Real(text, max(1.0, float(precision)))
