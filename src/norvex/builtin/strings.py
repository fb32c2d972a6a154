"""Strings: joining, measuring, taking apart and putting together."""

from collections.abc import Callable

from norvex.core.atoms import Integer, String
from norvex.core.attributes import A_FLAT, A_LISTABLE, A_ONE_IDENTITY, A_PROTECTED
from norvex.core.builtin import Builtin, Test
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol

STRSE = "String or list of strings expected at position `1` in `2`."
# Longer strings are not built: a few characters of input must not fill the memory.
MAX_STRING_LENGTH = 10**8
TOO_LONG = "A string of `1` characters is too long to be built."
SymbolAll = Symbol("System`All")


def strings_of(expr: BaseElement) -> list[str] | None:
    """The texts of a list of strings, or None."""
    if not expr.has_form("System`List", None):
        return None
    texts = [element.get_string_value() for element in expr.elements]
    return None if None in texts else texts


def on_strings(expr: BaseElement, function: Callable[[str], BaseElement | None]):
    """`function` of the string `expr`, or the list of its values on a list of strings; None
    (no result) for anything else or when `function` gives None for one of them."""
    text = expr.get_string_value()
    if text is not None:
        return function(text)
    texts = strings_of(expr)
    if texts is None:
        return None
    results = [function(text) for text in texts]
    return None if None in results else ListExpression(*results)


def text_of(expr: BaseElement, evaluation) -> str:
    """The text of `expr` as ToString gives it: a string as it is, anything else in OutputForm."""
    text = expr.get_string_value()
    if text is not None:
        return text
    from norvex.core.evaluation.display import message_text

    return message_text(expr, evaluation)


class String_(Builtin):
    """`String`: the head of strings; `_String` matches a string.

    >> Head["text"]
     = String
    """

    name = "String"
    summary_text = "head for strings"


class StringJoin(Builtin):
    """`s1 <> s2 <> ...`: the strings joined into one (lists of strings are joined too).

    >> "ab" <> "cd" <> {"e", "f"}
     = abcdef
    """

    attributes = A_FLAT | A_ONE_IDENTITY | A_PROTECTED
    summary_text = "join strings together"

    def eval(self, items, evaluation):
        "StringJoin[items___]"
        parts = []
        elements = items.get_sequence()
        for position, item in enumerate(elements, 1):
            if not self.collect(item, parts):
                evaluation.message(
                    "StringJoin", "string", position, Expression("System`StringJoin", *elements)
                )
                return None
        return String("".join(parts))

    def collect(self, item, parts: list) -> bool:
        if item.has_form("System`List", None):
            return all(self.collect(piece, parts) for piece in item.elements)
        text = item.get_string_value()
        if text is None:
            return False
        parts.append(text)
        return True


class StringLength(Builtin):
    """`StringLength[s]`: the number of characters of `s`.

    >> StringLength[{"ab", "c"}]
     = {2, 1}
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = 1
    summary_text = "length of a string"

    def eval(self, s, evaluation):
        "StringLength[s_]"
        text = s.get_string_value()
        if text is None:
            evaluation.message("StringLength", "string", 1, Expression("System`StringLength", s))
            return None
        return Integer(len(text))


class StringQ(Test):
    """`StringQ[expr]`: True when `expr` is a string."""

    summary_text = "test whether an expression is a string"

    def test(self, expr) -> bool:
        return isinstance(expr, String)


# -- positions in a string ------------------------------------------------------------------


def _position(value: int, length: int) -> int:
    """The 1-based position a (possibly negative) index names."""
    return value if value > 0 else length + 1 + value


def _sequence_positions(spec: BaseElement, length: int) -> tuple | None:
    """((first, last, step), (first, last) as written) of a sequence description: n, -n, {n},
    {m, n}, {m, n, s}, All, UpTo[n]; None when `spec` is no sequence description."""
    if spec is SymbolAll:
        return (1, length, 1), (1, length)
    if type(spec) is Integer:
        n = spec.value
        return ((1, n, 1), (1, n)) if n >= 0 else ((length + 1 + n, length, 1), (n, -1))
    if spec.has_form("System`UpTo", 1) and type(spec.elements[0]) is Integer:
        n = min(spec.elements[0].value, length)
        return (1, n, 1), (1, n)
    if spec.has_form("System`List", 1, 2, 3) and all(type(e) is Integer for e in spec.elements):
        values = [e.value for e in spec.elements]
        step = values[2] if len(values) == 3 else 1
        if step == 0:
            return None
        first, last = values[0], values[min(1, len(values) - 1)]
        return (_position(first, length), _position(last, length), step), (first, last)
    return None


def _in_range(first: int, last: int, step: int, length: int) -> bool:
    if step > 0:
        return 1 <= first <= last + 1 <= length + 1
    return 1 <= last <= first <= length


def _is_sequence_list(spec: BaseElement) -> bool:
    return (
        spec.has_form("System`List", None)
        and all(element.has_form("System`List", None) for element in spec.elements)
        and bool(spec.elements)
    )


class _SequenceBuiltin(Builtin):
    """StringTake and StringDrop: a piece of a string named by a sequence description."""

    expected_args = 2
    tag = ""

    def eval(self, s, spec, evaluation):
        "%(name)s[s_, spec_]"
        expr = Expression(Symbol(self.get_name()), s, spec)

        def one(text: str, spec: BaseElement):
            positions = _sequence_positions(spec, len(text))
            if positions is None:
                evaluation.message(self.get_name(), "mseqs", expr)
                return None
            (first, last, step), written = positions
            if not _in_range(first, last, step, len(text)):
                evaluation.message(self.get_name(), self.tag, *map(Integer, written), String(text))
                return None
            return String(self.piece(text, first, last, step))

        def each(text: str):
            if _is_sequence_list(spec):
                pieces = [one(text, item) for item in spec.elements]
                return None if None in pieces else ListExpression(*pieces)
            return one(text, spec)

        if s.get_string_value() is None and strings_of(s) is None:
            evaluation.message(self.get_name(), "strse", 1, expr)
            return None
        return on_strings(s, each)

    def piece(self, text: str, first: int, last: int, step: int) -> str:
        raise NotImplementedError


def _selected(first: int, last: int, step: int) -> range:
    """The 0-based indices of positions first, first + step, ... up to last."""
    return range(first - 1, last - 1 + (1 if step > 0 else -1), step)


class StringTake(_SequenceBuiltin):
    """`StringTake[s, n]`: the first n characters (the last for -n); `StringTake[s, {n}]`,
    `StringTake[s, {m, n}]`, `StringTake[s, {m, n, step}]`: those positions.

    >> StringTake["abcdef", -2]
     = ef
    """

    tag = "take"
    messages = {
        "take": "Cannot take positions `1` through `2` in `3`.",
        "mseqs": (
            "Sequence specification or a list of sequence specifications expected at "
            "position 2 in `1`."
        ),
        "strse": STRSE,
    }
    summary_text = "sub-strings of a string, by position"

    def piece(self, text: str, first: int, last: int, step: int) -> str:
        return "".join(text[index] for index in _selected(first, last, step))


class StringDrop(_SequenceBuiltin):
    """`StringDrop[s, n]`: `s` without its first n characters (its last for -n); with {n},
    {m, n} or {m, n, step}, without those positions.

    >> StringDrop["abcdef", {2, 3}]
     = adef
    """

    tag = "drop"
    messages = {
        "drop": "Cannot drop positions `1` through `2` in `3`.",
        "mseqs": StringTake.messages["mseqs"],
        "strse": STRSE,
    }
    summary_text = "a string without characters at given positions"

    def piece(self, text: str, first: int, last: int, step: int) -> str:
        dropped = set(_selected(first, last, step))
        return "".join(char for index, char in enumerate(text) if index not in dropped)


class StringPart(Builtin):
    """`StringPart[s, n]`: the nth character of `s`; `StringPart[s, {n1, n2, ...}]`: a list of
    them. Negative positions count from the end.

    >> StringPart["abcde", {1, -1}]
     = {a, e}
    """

    messages = {"partw": "Part `1` of `2` does not exist.", "strse": STRSE}
    expected_args = 2
    summary_text = "characters of a string at given positions"

    def eval(self, s, positions, evaluation):
        "StringPart[s_, positions_]"

        def character(text: str, index: BaseElement):
            if type(index) is not Integer:
                return None
            position = _position(index.value, len(text))
            if index.value == 0 or not 1 <= position <= len(text):
                evaluation.message("StringPart", "partw", index, String(text))
                return None
            return String(text[position - 1])

        def each(text: str):
            if positions.has_form("System`List", None):
                found = [character(text, index) for index in positions.elements]
                return None if None in found else ListExpression(*found)
            return character(text, positions)

        if s.get_string_value() is None and strings_of(s) is None:
            evaluation.message(
                "StringPart", "strse", 1, Expression("System`StringPart", s, positions)
            )
            return None
        return on_strings(s, each)


class _TextChange(Builtin):
    """The base of the builtins that make a string of a string (anything else stays as it
    is)."""

    expected_args = 1
    attributes = A_LISTABLE | A_PROTECTED

    def eval(self, s, evaluation):
        "%(name)s[s_String]"
        return String(self.change(s.value))

    def change(self, text: str) -> str:
        raise NotImplementedError


class StringReverse(_TextChange):
    """`StringReverse[s]`: the characters of `s` in reverse order.

    >> StringReverse["abc"]
     = cba
    """

    summary_text = "reverse the characters of a string"

    def change(self, text: str) -> str:
        return text[::-1]


class StringRepeat(Builtin):
    """`StringRepeat[s, n]`: `s` n times over; `StringRepeat[s, n, max]`: cut to at most max
    characters.

    >> StringRepeat["ab", 3]
     = ababab
    """

    messages = {
        "intp": "Positive integer expected at position `2` in `1`.",
        "string": "String expected at position `1` in `2`.",
        "size": TOO_LONG,
    }
    expected_args = (2, 3)
    summary_text = "repeat a string"

    def eval(self, s, n, evaluation):
        "StringRepeat[s_, n_]"
        return self.repeat(Expression("System`StringRepeat", s, n), s, n, None, evaluation)

    def eval_max(self, s, n, most, evaluation):
        "StringRepeat[s_, n_, most_]"
        return self.repeat(Expression("System`StringRepeat", s, n, most), s, n, most, evaluation)

    def repeat(self, expr, s, n, most, evaluation):
        if not isinstance(s, String):
            evaluation.message("StringRepeat", "string", 1, expr)
            return None
        for position, value in ((2, n), (3, most)):
            if value is not None and (type(value) is not Integer or value.value < 1):
                evaluation.message("StringRepeat", "intp", expr, position)
                return None
        count = n.value
        if most is not None:
            count = min(count, -(-most.value // max(len(s.value), 1)))
        if count * len(s.value) > MAX_STRING_LENGTH:
            evaluation.message("StringRepeat", "size", Integer(count * len(s.value)))
            return None
        text = s.value * count
        return String(text if most is None else text[: most.value])


class StringRiffle(Builtin):
    """`StringRiffle[{s1, s2, ...}]`: the strings joined with spaces between them;
    `StringRiffle[list, sep]`: with `sep` between; `StringRiffle[list, {left, sep, right}]`:
    also `left` before and `right` after; `StringRiffle[nested, sep1, sep2]`: `sep1` between the
    outer elements, `sep2` between the inner (by default lines, and spaces within them).
    Elements that are not strings are written as ToString writes them.

    >> StringRiffle[{"a", "b", "c"}, ", "]
     = a, b, c
    """

    messages = {
        "list": "List expected at position `1` in `2`.",
        "sep": "`1` is not a string or a list of three strings.",
    }
    expected_args = (1, 3)
    summary_text = "join strings with separators"

    def eval(self, items, separators, evaluation):
        "StringRiffle[items_, separators___]"
        expr = Expression("System`StringRiffle", items, *separators.get_sequence())
        if not items.has_form("System`List", None):
            evaluation.message("StringRiffle", "list", 1, expr)
            return None
        given = list(separators.get_sequence())
        if _depth_two(items):
            # rows go on lines of their own unless told otherwise, their elements apart
            given = (given or [String("\n")]) + [String(" ")] * (len(given) < 2)
        elif not given:
            given = [String(" ")]
        parts = []
        for separator in given:
            part = _separator_parts(separator)
            if part is None:
                evaluation.message("StringRiffle", "sep", separator)
                return None
            parts.append(part)
        return String(_riffle(items, parts, evaluation))


def _depth_two(items: BaseElement) -> bool:
    return bool(items.elements) and all(
        element.has_form("System`List", None) for element in items.elements
    )


def _separator_parts(separator: BaseElement) -> tuple[str, str, str] | None:
    text = separator.get_string_value()
    if text is not None:
        return "", text, ""
    texts = strings_of(separator)
    if texts is not None and len(texts) == 3:
        return texts[0], texts[1], texts[2]
    return None


def _riffle(items: BaseElement, parts: list, evaluation) -> str:
    left, between, right = parts[0]
    pieces = []
    for element in items.elements:
        if len(parts) > 1 and element.has_form("System`List", None):
            pieces.append(_riffle(element, parts[1:], evaluation))
        else:
            pieces.append(text_of(element, evaluation))
    return left + between.join(pieces) + right


class _StringPad(Builtin):
    """StringPadLeft and StringPadRight."""

    expected_args = (1, 3)
    messages = {
        "strse": STRSE,
        "nonneg": "Non-negative integer expected at position 2 in `1`.",
        "size": TOO_LONG,
    }

    def eval_longest(self, s, evaluation):
        "%(name)s[s_List]"
        texts = strings_of(s)
        if texts is None:
            evaluation.message(self.get_name(), "strse", 1, Expression(Symbol(self.get_name()), s))
            return None
        width = max((len(text) for text in texts), default=0)
        return ListExpression(*(String(self.pad(text, width, " ")) for text in texts))

    def eval(self, s, n, evaluation):
        "%(name)s[s_, n_]"
        return self.padded(Expression(Symbol(self.get_name()), s, n), s, n, String(" "), evaluation)

    def eval_with(self, s, n, padding, evaluation):
        "%(name)s[s_, n_, padding_String]"
        expr = Expression(Symbol(self.get_name()), s, n, padding)
        return self.padded(expr, s, n, padding, evaluation)

    def padded(self, expr, s, n, padding, evaluation):
        if type(n) is not Integer or n.value < 0:
            evaluation.message(self.get_name(), "nonneg", expr)
            return None
        if n.value > MAX_STRING_LENGTH:
            evaluation.message(self.get_name(), "size", n)
            return None
        if s.get_string_value() is None and strings_of(s) is None:
            evaluation.message(self.get_name(), "strse", 1, expr)
            return None
        fill = padding.value or " "
        return on_strings(s, lambda text: String(self.pad(text, n.value, fill)))

    def pad(self, text: str, width: int, fill: str) -> str:
        raise NotImplementedError


class StringPadLeft(_StringPad):
    """`StringPadLeft[s, n]`: `s` made n characters long with spaces added on the left (or its
    first characters cut); `StringPadLeft[s, n, pad]`: padding with copies of `pad`;
    `StringPadLeft[{s1, s2, ...}]`: each padded to the length of the longest.

    >> StringPadLeft["7", 3, "0"]
     = 007
    """

    summary_text = "pad a string on the left"

    def pad(self, text: str, width: int, fill: str) -> str:
        missing = width - len(text)
        if missing <= 0:
            return text[len(text) - width :]
        return (fill * (missing // len(fill) + 1))[-missing:] + text


class StringPadRight(_StringPad):
    """`StringPadRight[s, n]`: `s` made n characters long with spaces added on the right (or its
    last characters cut); `StringPadRight[s, n, pad]`: padding with copies of `pad`.

    >> StringPadRight["ab", 4, "."]
     = ab..
    """

    summary_text = "pad a string on the right"

    def pad(self, text: str, width: int, fill: str) -> str:
        missing = width - len(text)
        if missing <= 0:
            return text[:width]
        return text + (fill * (missing // len(fill) + 1))[:missing]


class StringInsert(Builtin):
    """`StringInsert[s, t, n]`: `s` with `t` inserted so that it starts at position n (-1: at
    the end); `StringInsert[s, t, {n1, n2, ...}]`: at each of the positions of `s`.

    >> StringInsert["abcd", "X", 3]
     = abXcd
    """

    messages = {
        "ins": "Cannot insert at position `1` in `2`.",
        "strse": STRSE,
        "string": "String expected at position `1` in `2`.",
    }
    expected_args = 3
    summary_text = "insert a string at given positions"

    def eval(self, s, t, positions, evaluation):
        "StringInsert[s_, t_, positions_]"
        expr = Expression("System`StringInsert", s, t, positions)
        insert = t.get_string_value()
        if insert is None:
            evaluation.message("StringInsert", "string", 2, expr)
            return None
        if s.get_string_value() is None and strings_of(s) is None:
            evaluation.message("StringInsert", "strse", 1, expr)
            return None
        indices = positions.elements if positions.has_form("System`List", None) else (positions,)
        if not all(type(index) is Integer for index in indices):
            return None

        def each(text: str):
            places = []
            for index in indices:
                value = index.value
                place = value - 1 if value > 0 else len(text) + 1 + value
                if value == 0 or not 0 <= place <= len(text):
                    evaluation.message("StringInsert", "ins", index, String(text))
                    return None
                places.append(place)
            pieces, start = [], 0
            for place in sorted(set(places)):
                pieces.extend((text[start:place], insert))
                start = place
            pieces.append(text[start:])
            return String("".join(pieces))

        return on_strings(s, each)
