"""String patterns: the symbols they are written with, and their translation to regular
expressions of the `regex` module.

A string pattern is a string, `p1 ~~ p2 ~~ ...` (StringExpression), `p1 | p2`, a list of
alternatives, the blanks `_`, `__` and `___` (one, one or more, any number of characters), named
patterns `x_`, `x : p` (a name used twice must match the same text twice), `Repeated`,
`RepeatedNull`, `Shortest`, `Longest`, `Except` of character classes, the classes
(`DigitCharacter`, `LetterCharacter` ...), the anchors (`StartOfString`, `WordBoundary` ...),
`RegularExpression["..."]`, and `p /; test` and `p?f`, which are checked on each match.

`compile_string_pattern` does the translation once; `StringMatcher.search` and `fullmatch` then
find matches with the checks applied and a time limit on each search, so that a pattern that
backtracks without end is reported instead of holding the process.
"""

import time
from collections.abc import Iterator
from dataclasses import dataclass, field

from norvex.core.atoms import Integer, String
from norvex.core.attributes import A_FLAT, A_ONE_IDENTITY, A_PROTECTED
from norvex.core.builtin import Builtin, InfixOperator
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.libraries import regex
from norvex.core.parser import precedence as prec
from norvex.core.symbols import Symbol, SymbolTrue

# How long the search for one match may take before the pattern is given up.
SEARCH_SECONDS = 5

# Character classes: what goes between the brackets of a regex set, so that they combine in
# sets and in negated sets (Except).
_CLASSES = {
    "System`DigitCharacter": "0-9",
    "System`LetterCharacter": r"\p{L}",
    "System`WordCharacter": r"\p{L}\p{N}",
    "System`WhitespaceCharacter": r"\s",
    "System`PunctuationCharacter": r"\p{P}",
    "System`HexadecimalCharacter": "0-9a-fA-F",
}
# Other symbols with a fixed translation.
_FIXED = {
    "System`Whitespace": r"\s+",
    "System`NumberString": r"(?:[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+))",
    "System`StartOfString": r"\A",
    "System`EndOfString": r"\Z",
    "System`StartOfLine": r"(?m:^)",
    "System`EndOfLine": r"(?m:$)",
    "System`WordBoundary": r"\b",
}
# Tests on one character that have a class of their own: _?DigitQ is DigitCharacter.
_CHARACTER_TESTS = {
    "System`DigitQ": "0-9",
    "System`LetterQ": r"\p{L}",
    "System`UpperCaseQ": r"\p{Lu}",
    "System`LowerCaseQ": r"\p{Ll}",
}
_BLANKS = {"System`Blank": "", "System`BlankSequence": "+", "System`BlankNullSequence": "*"}


class StringPatternError(Exception):
    """A pattern that has no translation. `symbol`, `tag` and `args` make its message."""

    def __init__(self, symbol: str, tag: str, *args):
        super().__init__(symbol, tag, *args)
        self.symbol = symbol
        self.tag = tag
        self.arguments = args

    def report(self, evaluation) -> None:
        evaluation.message(self.symbol, self.tag, *self.arguments)


class StringPatternTimeout(Exception):
    """A search that took longer than its limit."""


@dataclass
class _Check:
    """A test made on a match: `test` evaluated with the names bound; for `p ? f`, `f` applied
    to the text of `group`."""

    test: BaseElement
    group: str | None = None
    alternative: int = 0


@dataclass
class StringMatcher:
    """A translated string pattern: the alternatives it was made of, tried in order at each
    place. `alternative(match)` tells which one matched."""

    compiled: "regex.Pattern"
    # group name -> the symbol (full name) it binds
    names: dict[str, str] = field(default_factory=dict)
    checks: list[_Check] = field(default_factory=list)
    # per alternative: whether it is a RegularExpression, whose groups "$n" may name
    regular: list[bool] = field(default_factory=list)
    seconds: float = SEARCH_SECONDS
    _endings: dict = field(default_factory=dict, repr=False)

    def alternative(self, match) -> int:
        for index in range(len(self.regular)):
            if match.start(f"a{index}") >= 0:
                return index
        return 0

    def bindings(self, match) -> dict[str, BaseElement]:
        """The names the match binds, as strings."""
        found = {}
        for group, name in self.names.items():
            text = match.group(group)
            if text is not None and name not in found:
                found[name] = String(text)
        return found

    def group_text(self, match, number: int) -> str | None:
        """The text of group `number` of the regular expression that matched ($0: all of it)."""
        index = self.alternative(match)
        if not self.regular[index]:
            return match.group(0) if number == 0 else None
        if number == 0:
            return match.group(0)
        group = self.compiled.groupindex[f"a{index}"] + number
        if group > self.compiled.groups:
            return None
        return match.group(group) or ""

    def accepts(self, match, evaluation) -> bool:
        if not self.checks:
            return True
        index = self.alternative(match)
        bound = self.bindings(match)
        for check in self.checks:
            if check.alternative != index:
                continue
            if check.group is not None:
                test = Expression(check.test, String(match.group(check.group) or ""))
            else:
                test = check.test.replace_vars(bound)
            if test.evaluate(evaluation) is not SymbolTrue:
                return False
        return True

    def _run(self, method, *args, deadline: float | None = None):
        seconds = self.seconds if deadline is None else deadline - time.monotonic()
        if seconds <= 0:
            raise StringPatternTimeout()
        try:
            return method(*args, timeout=seconds)
        except TimeoutError:
            raise StringPatternTimeout() from None

    def search(self, text: str, evaluation, overlaps: bool = False) -> Iterator:
        """The matches in `text` from left to right that pass the checks, each starting after
        the end of the one before (with `overlaps`, after its start). Finding each match may
        take `seconds`."""
        position = 0
        deadline = time.monotonic() + self.seconds
        while position <= len(text):
            match = self._run(self.compiled.search, text, position, deadline=deadline)
            if match is None:
                return
            if not self.accepts(match, evaluation):
                failed_start = match.start()
                match = self.other_match(text, match, evaluation, deadline)
                if match is None:
                    position = failed_start + 1
                    continue
            yield match
            deadline = time.monotonic() + self.seconds
            if overlaps or match.end() == match.start():
                position = match.start() + 1
            else:
                position = match.end()

    def every_match(self, text: str, evaluation) -> Iterator:
        """Every match in `text`: from each place, each length the pattern can match there,
        the longest first. Finding them all may take `seconds`, as there are as many as
        pairs of places."""
        deadline = time.monotonic() + self.seconds
        for start in range(len(text) + 1):
            for end in range(len(text), start - 1, -1):
                ending = self.ending(len(text) - end)
                match = self._run(ending.match, text, start, deadline=deadline)
                if match is not None and self.accepts(match, evaluation):
                    yield match

    def other_match(self, text: str, failed, evaluation, deadline: float):
        """A match at the start of `failed` (which did not pass the checks) that ends elsewhere
        and passes them, trying the longest first; None when there is none."""
        start = failed.start()
        for end in range(len(text), start - 1, -1):
            if end == failed.end():
                continue
            match = self._run(self.ending(len(text) - end).match, text, start, deadline=deadline)
            if match is not None and self.accepts(match, evaluation):
                return match
        return None

    def ending(self, remaining: int) -> "regex.Pattern":
        """The pattern made to end where exactly `remaining` characters are left."""
        compiled = self._endings.get(remaining)
        if compiled is None:
            text = f"(?:{self.compiled.pattern})(?=(?s:.){{{remaining}}}\\Z)"
            compiled = self._endings[remaining] = regex.compile(text, self.compiled.flags)
        return compiled

    def first(self, text: str, evaluation):
        """The first match in `text`, or None."""
        return next(self.search(text, evaluation), None)

    def fullmatch(self, text: str, evaluation):
        """The match of all of `text`, or None."""
        match = self._run(self.compiled.fullmatch, text)
        if match is None or not self.accepts(match, evaluation):
            return None
        return match


class _Translator:
    """Writes string patterns as one regular expression, collecting the names they bind and
    the checks their matches must pass."""

    def __init__(self):
        self.names: dict[str, str] = {}
        self.checks: list[_Check] = []
        self.whole: BaseElement | None = None
        # the group of each name, and the names already bound on the way to this point
        self.groups_of: dict[str, str] = {}
        self.bound: set[str] = set()
        self.index = 0
        self.lazy = False

    def alternative(self, pattern: BaseElement, index: int) -> str:
        """The regular expression of one of the patterns; its names are its own."""
        self.whole, self.groups_of, self.bound, self.index = pattern, {}, set(), index
        return self.translate(pattern)

    def group(self, name: str | None = None) -> str:
        group = f"g{len(self.names)}"
        self.names[group] = name or ""
        return group

    def quantifier(self, text: str) -> str:
        return text + "?" if self.lazy else text

    def invalid(self, part: BaseElement) -> StringPatternError:
        return StringPatternError("StringExpression", "invld", part, self.whole)

    def translate(self, expr: BaseElement) -> str:
        if isinstance(expr, String):
            return regex.escape(expr.value)
        if type(expr) is Symbol:
            name = expr.name
            if name in _CLASSES:
                return f"[{_CLASSES[name]}]"
            if name in _FIXED:
                return _FIXED[name]
            raise self.invalid(expr)
        if not isinstance(expr, Expression) or type(expr.head) is not Symbol:
            raise self.invalid(expr)
        head = expr.head.name
        elements = expr.elements
        if head == "System`StringExpression":
            return "".join(self.translate(element) for element in elements)
        if head == "System`HoldPattern" and len(elements) == 1:
            return self.translate(elements[0])
        if head in ("System`Alternatives", "System`List"):
            return self.alternatives(elements)
        if head in _BLANKS and not elements:
            suffix = _BLANKS[head]
            return "." + self.quantifier(suffix) if suffix else "."
        if head == "System`Pattern" and len(elements) == 2 and type(elements[0]) is Symbol:
            return self.named(elements[0].name, elements[1])
        if head in ("System`Repeated", "System`RepeatedNull") and 1 <= len(elements) <= 2:
            return self.repeated(expr, head == "System`RepeatedNull")
        if head in ("System`Shortest", "System`Longest") and len(elements) == 1:
            outer, self.lazy = self.lazy, head == "System`Shortest"
            try:
                return self.translate(elements[0])
            finally:
                self.lazy = outer
        if head == "System`Except" and len(elements) in (1, 2):
            return self.except_(expr)
        if head == "System`RegularExpression" and len(elements) == 1:
            return "(?:" + regular_expression(elements[0]) + ")"
        if head == "System`PatternTest" and len(elements) == 2:
            return self.pattern_test(*elements)
        if head == "System`Condition" and len(elements) == 2:
            inner = self.translate(elements[0])
            self.checks.append(_Check(elements[1], alternative=self.index))
            return inner
        raise self.invalid(expr)

    def named(self, name: str, body: BaseElement) -> str:
        group = self.groups_of.get(name)
        if group is None:
            group = self.groups_of[name] = self.group(name)
        if name in self.bound:
            return f"(?P={group})"
        self.bound.add(name)
        return f"(?P<{group}>{self.translate(body)})"

    def alternatives(self, elements) -> str:
        # Each alternative binds its names anew (one group name serves them all); after the
        # alternatives a name is bound if any of them bound it.
        before, after, branches = self.bound, set(), []
        for element in elements:
            self.bound = set(before)
            branches.append(self.translate(element))
            after |= self.bound
        self.bound = after
        return "(?:" + "|".join(branches) + ")"

    def repeated(self, expr: Expression, null: bool) -> str:
        body = "(?:" + self.translate(expr.elements[0]) + ")"
        if len(expr.elements) == 1:
            return body + self.quantifier("*" if null else "+")
        counts = expr.elements[1]
        low, high = (0 if null else 1), None
        values = counts.elements if counts.has_form("System`List", 1, 2) else ()
        if type(counts) is Integer:
            high = counts.value
        elif values and all(type(value) is Integer for value in values):
            low, high = values[0].value, values[-1].value
        else:
            raise self.invalid(expr)
        if low < 0 or high < low:
            raise self.invalid(expr)
        return body + self.quantifier(f"{{{low},{high}}}")

    def character_set(self, expr: BaseElement) -> str | None:
        """What goes between the brackets of a set for a class, a one-character string, or
        alternatives of those; None for other patterns."""
        if isinstance(expr, String) and len(expr.value) == 1:
            return regex.escape(expr.value, special_only=False)
        if type(expr) is Symbol:
            return _CLASSES.get(expr.name)
        if expr.has_form(("System`Alternatives", "System`List"), None):
            parts = [self.character_set(element) for element in expr.elements]
            return None if None in parts else "".join(parts)
        if expr.has_form("System`PatternTest", 2) and expr.elements[0].has_form("System`Blank", 0):
            test = expr.elements[1]
            return _CHARACTER_TESTS.get(test.name) if type(test) is Symbol else None
        return None

    def except_(self, expr: Expression) -> str:
        excluded = expr.elements[0]
        if len(expr.elements) == 2:
            return f"(?:(?!{self.translate(excluded)}){self.translate(expr.elements[1])})"
        members = self.character_set(excluded)
        if members is not None:
            return f"[^{members}]"
        return f"(?:(?!{self.translate(excluded)}).)"

    def pattern_test(self, body: BaseElement, test: BaseElement) -> str:
        if body.has_form("System`Pattern", 2) and type(body.elements[0]) is Symbol:
            # x_?f: the name stands for the text that passes the test
            name, inner = body.elements
            return self.named(name.name, Expression("System`PatternTest", inner, test))
        blank = body.get_head_name() if isinstance(body, Expression) and not body.elements else ""
        if blank in _BLANKS and type(test) is Symbol:
            # these tests hold for a text when they hold for each of its characters
            members = _CHARACTER_TESTS.get(test.name)
            if members is not None:
                suffix = _BLANKS[blank]
                return f"[{members}]" + (self.quantifier(suffix) if suffix else "")
        group = self.group()
        self.checks.append(_Check(test, group, self.index))
        return f"(?P<{group}>{self.translate(body)})"


def regular_expression(text: BaseElement) -> str:
    """The text of RegularExpression[text], checked to be a valid regular expression."""
    if not isinstance(text, String):
        raise StringPatternError("RegularExpression", "string", text)
    try:
        regex.compile(text.value)
    except regex.error as exc:
        raise StringPatternError("RegularExpression", "msg", String(str(exc)), text) from None
    return text.value


def compile_string_pattern(
    patterns: BaseElement | list[BaseElement],
    ignore_case: bool = False,
    anchor: str = "",
    seconds: float | None = None,
) -> StringMatcher:
    """The matcher of a string pattern, or of several tried in order (the left-hand sides of
    rules). `anchor` "start" or "end" makes them match only there; a search gives up after `seconds`
    (by default SEARCH_SECONDS). Raises StringPatternError
    for what is no string pattern."""
    if not isinstance(patterns, list):
        patterns = [patterns]
    translator = _Translator()
    parts = []
    for index, pattern in enumerate(patterns):
        parts.append(f"(?P<a{index}>{translator.alternative(pattern, index)})")
    # no alternatives at all: a pattern that matches nowhere
    text = "|".join(parts) or "(?!)"
    if anchor == "start":
        text = rf"\A(?:{text})"
    elif anchor == "end":
        text = rf"(?:{text})\Z"
    flags = regex.DOTALL | regex.VERSION0 | (regex.IGNORECASE if ignore_case else 0)
    try:
        compiled = regex.compile(text, flags)
    except regex.error as exc:
        raise StringPatternError(
            "RegularExpression", "msg", String(str(exc)), patterns[0]
        ) from None
    return StringMatcher(
        compiled,
        {group: name for group, name in translator.names.items() if name},
        translator.checks,
        [pattern.has_form("System`RegularExpression", 1) for pattern in patterns],
        seconds=SEARCH_SECONDS if seconds is None else seconds,
    )


# -- the symbols of string patterns ---------------------------------------------------------


class StringExpression(InfixOperator):
    """`p1 ~~ p2 ~~ ...`: a string pattern of the pieces one after another; of strings alone,
    the joined string.

    >> "a" ~~ "b"
     = ab
    """

    attributes = A_FLAT | A_ONE_IDENTITY | A_PROTECTED
    operator = " ~~ "
    precedence = prec.STRING_EXPRESSION
    messages = {
        "invld": "Element `1` is not a valid string or pattern element in `2`.",
    }
    summary_text = "a sequence of strings and string patterns"

    def eval(self, items, evaluation):
        "StringExpression[items__]"
        elements = items.get_sequence()
        if all(isinstance(element, String) for element in elements):
            return String("".join(element.value for element in elements))
        return None


class RegularExpression(Builtin):
    """`RegularExpression["regex"]`: the string pattern written as a regular expression.

    >> StringCases["a12b3", RegularExpression["[0-9]+"]]
     = {12, 3}
    """

    messages = {
        "msg": "`1` in the regular expression `2`.",
        "string": "`1` is not a string; a regular expression is written as a string.",
    }
    summary_text = "a string pattern written as a regular expression"


class Shortest(Builtin):
    """`Shortest[p]`: the pattern `p` matching as few characters as it can."""

    summary_text = "the shortest match of a pattern"


class Longest(Builtin):
    """`Longest[p]`: the pattern `p` matching as many characters as it can (as it does anyway
    in a string pattern)."""

    summary_text = "the longest match of a pattern"


class DigitCharacter(Builtin):
    """`DigitCharacter`: a digit 0-9 in a string pattern."""

    summary_text = "a digit 0-9 in a string pattern"


class LetterCharacter(Builtin):
    """`LetterCharacter`: a letter in a string pattern."""

    summary_text = "a letter in a string pattern"


class WordCharacter(Builtin):
    """`WordCharacter`: a letter or digit in a string pattern."""

    summary_text = "a letter or digit in a string pattern"


class WhitespaceCharacter(Builtin):
    """`WhitespaceCharacter`: a space, tab or line end in a string pattern."""

    summary_text = "a space, tab or line end in a string pattern"


class PunctuationCharacter(Builtin):
    """`PunctuationCharacter`: a punctuation mark in a string pattern."""

    summary_text = "a punctuation mark in a string pattern"


class HexadecimalCharacter(Builtin):
    """`HexadecimalCharacter`: a hexadecimal digit in a string pattern."""

    summary_text = "a hexadecimal digit in a string pattern"


class Whitespace(Builtin):
    """`Whitespace`: a run of whitespace characters in a string pattern."""

    summary_text = "a run of whitespace characters in a string pattern"


class NumberString(Builtin):
    """`NumberString`: the text of a decimal number in a string pattern."""

    summary_text = "the text of a decimal number in a string pattern"


class StartOfString(Builtin):
    """`StartOfString`: the start of the string in a string pattern."""

    summary_text = "the start of the string in a string pattern"


class EndOfString(Builtin):
    """`EndOfString`: the end of the string in a string pattern."""

    summary_text = "the end of the string in a string pattern"


class StartOfLine(Builtin):
    """`StartOfLine`: the start of a line in a string pattern."""

    summary_text = "the start of a line in a string pattern"


class EndOfLine(Builtin):
    """`EndOfLine`: the end of a line in a string pattern."""

    summary_text = "the end of a line in a string pattern"


class WordBoundary(Builtin):
    """`WordBoundary`: the boundary of a word in a string pattern."""

    summary_text = "the boundary of a word in a string pattern"


class IgnoreCase(Builtin):
    """`IgnoreCase -> True`: the option of the string functions that makes their patterns
    match letters of either case."""

    summary_text = "option to ignore case in string patterns"


class Overlaps(Builtin):
    """`Overlaps -> True`: the option of StringCases, StringCount and StringPosition to find
    matches that overlap."""

    summary_text = "option to find overlapping matches"


class Except(Builtin):
    """`Except[c]`: in a string pattern, a character that `c` (a class, a character, or
    alternatives of those) does not match; `Except[c, p]`: what `p` matches where `c` does not.

    >> StringCases["a1b2", Except[DigitCharacter]]
     = {a, b}
    """

    summary_text = "a pattern for what another pattern does not match"
