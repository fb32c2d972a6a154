"""Searching strings with string patterns: matching, finding, counting, replacing, splitting.

Each function takes a string or a list of strings (giving the list of its results) and a string
pattern, or rules `p -> r` / `p :> r` whose right sides use the names the left sides bind. The
patterns are translated by `norvex.builtin.string_patterns`.
"""

from collections.abc import Callable

from norvex.builtin import string_patterns
from norvex.builtin.string_patterns import (
    StringMatcher,
    StringPatternError,
    StringPatternTimeout,
    compile_string_pattern,
)
from norvex.builtin.strings import STRSE, strings_of
from norvex.core.atoms import Integer, Real, String
from norvex.core.builtin import Builtin
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.libraries import regex
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue

SymbolAll = Symbol("System`All")
_RULE_HEADS = ("System`Rule", "System`RuleDelayed")


def _is_rule(expr: BaseElement) -> bool:
    return expr.has_form(_RULE_HEADS, 2)


def _alternatives(pattern: BaseElement) -> list[BaseElement]:
    """The patterns of a list of patterns or rules, one pattern or rule standing alone. A rule
    `p :> r /; test` becomes `p /; test :> r`: the test decides whether `p` matched."""
    items = list(pattern.elements) if pattern.has_form("System`List", None) else [pattern]
    return [_condition_on_the_left(item) for item in items]


def _condition_on_the_left(item: BaseElement) -> BaseElement:
    if item.has_form("System`RuleDelayed", 2) and item.elements[1].has_form("System`Condition", 2):
        lhs, (rhs, test) = item.elements[0], item.elements[1].elements
        return Expression(item.head, Expression("System`Condition", lhs, test), rhs)
    return item


class _StringSearch(Builtin):
    """What the searching functions share: the IgnoreCase option, reading the string or list
    of strings, translating the pattern, and reporting a search that takes too long."""

    options = {"IgnoreCase": "False"}
    messages = {
        "strse": STRSE,
        "timeout": "The pattern `1` was given up after searching for `2` seconds.",
    }

    def matcher(self, patterns, evaluation, options, anchor: str = "") -> StringMatcher | None:
        ignore_case = self.get_option(options or {}, "IgnoreCase", evaluation) is SymbolTrue
        try:
            return compile_string_pattern(patterns, ignore_case, anchor)
        except StringPatternError as error:
            error.report(evaluation)
            return None

    def each(self, expr, s, evaluation, function: Callable[[str], BaseElement | None]):
        """`function` of the string `s` or of each string of the list `s`; reports `s` when it
        is neither and a search that took too long."""
        text = s.get_string_value()
        texts = [text] if text is not None else strings_of(s)
        if texts is None:
            evaluation.message(self.get_name(), "strse", 1, expr)
            return None
        try:
            results = [function(text) for text in texts]
        except StringPatternTimeout:
            pattern = expr.elements[1] if len(expr.elements) > 1 else expr
            evaluation.message(
                self.get_name(),
                "timeout",
                pattern,
                _seconds_expression(string_patterns.SEARCH_SECONDS),
            )
            return None
        if None in results:
            return None
        return results[0] if text is not None else ListExpression(*results)


def _seconds_expression(seconds: float) -> BaseElement:
    return Integer(seconds) if seconds == int(seconds) else Real(seconds)


def _with_group_texts(expr: BaseElement, matcher: StringMatcher, match) -> BaseElement:
    """`expr` with "$n" in its strings replaced by the text of group n of a regular
    expression."""
    if isinstance(expr, String):
        if "$" not in expr.value:
            return expr

        def group(reference) -> str:
            text = matcher.group_text(match, int(reference.group(1)))
            return reference.group(0) if text is None else text

        return String(regex.sub(r"\$(\d)", group, expr.value))
    if isinstance(expr, Expression):
        return Expression(
            _with_group_texts(expr.head, matcher, match),
            *(_with_group_texts(element, matcher, match) for element in expr.elements),
        )
    return expr


def _replacement(rules: list, matcher: StringMatcher, match, evaluation) -> BaseElement:
    """The right side of the rule that matched, with the names it binds put in, evaluated."""
    index = matcher.alternative(match)
    rhs = rules[index].elements[1]
    if matcher.regular[index]:
        rhs = _with_group_texts(rhs, matcher, match)
    return rhs.replace_vars(matcher.bindings(match)).evaluate(evaluation)


def _joined(pieces: list) -> BaseElement:
    """The pieces as one string, or, when some are not strings, their StringExpression."""
    merged: list = []
    for piece in pieces:
        if isinstance(piece, String) and merged and isinstance(merged[-1], String):
            merged[-1] = String(merged[-1].value + piece.value)
        elif not (isinstance(piece, String) and not piece.value):
            merged.append(piece)
    if not merged:
        return String("")
    if len(merged) == 1:
        return merged[0]
    return Expression("System`StringExpression", *merged)


class StringReplace(_StringSearch):
    """`StringReplace[s, p -> r]`: `s` with each match of the string pattern `p` replaced by
    `r`; `StringReplace[s, {p1 -> r1, p2 -> r2, ...}]`: the rules tried in order at each place;
    `StringReplace[s, rules, n]`: only the first n matches. `p :> r` evaluates `r` for each match
    with the names of `p` bound.

    >> StringReplace["abc abc", "b" -> "X"]
     = aXc aXc
    >> StringReplace["a1b22", x : DigitCharacter .. :> "<" <> x <> ">"]
     = a<1>b<22>
    """

    messages = {**_StringSearch.messages, "srep": "`1` is not a valid string replacement rule."}
    summary_text = "replace parts of a string that match patterns"

    def eval(self, s, rules, evaluation, options=None):
        "StringReplace[s_, rules_, OptionsPattern[StringReplace]]"
        expr = Expression("System`StringReplace", s, rules)
        return self.replace(expr, s, rules, None, evaluation, options)

    def eval_n(self, s, rules, n, evaluation, options=None):
        "StringReplace[s_, rules_, n_Integer, OptionsPattern[StringReplace]]"
        expr = Expression("System`StringReplace", s, rules, n)
        return self.replace(expr, s, rules, n.value, evaluation, options)

    def eval_operator(self, rules, s, evaluation):
        "StringReplace[rules_][s_]"
        return Expression("System`StringReplace", s, rules)

    def replace(self, expr, s, rules, most, evaluation, options):
        listed = _alternatives(rules)
        for rule in listed:
            if not _is_rule(rule):
                evaluation.message("StringReplace", "srep", rule)
                return None
        matcher = self.matcher([rule.elements[0] for rule in listed], evaluation, options)
        if matcher is None:
            return None

        def each(text: str):
            pieces: list = []
            start = 0
            for count, match in enumerate(matcher.search(text, evaluation)):
                if most is not None and count >= most:
                    break
                pieces.append(String(text[start : match.start()]))
                pieces.append(_replacement(listed, matcher, match, evaluation))
                start = match.end()
            pieces.append(String(text[start:]))
            return _joined(pieces)

        return self.each(expr, s, evaluation, each)


class StringDelete(_StringSearch):
    """`StringDelete[s, p]`: `s` without the parts that match the string pattern `p`.

    >> StringDelete["a1b2c3", DigitCharacter]
     = abc
    """

    summary_text = "delete the parts of a string that match a pattern"

    def eval(self, s, pattern, evaluation, options=None):
        "StringDelete[s_, pattern_, OptionsPattern[StringDelete]]"
        matcher = self.matcher(_alternatives(pattern), evaluation, options)
        if matcher is None:
            return None

        def each(text: str):
            kept, start = [], 0
            for match in matcher.search(text, evaluation):
                kept.append(text[start : match.start()])
                start = match.end()
            kept.append(text[start:])
            return String("".join(kept))

        return self.each(Expression("System`StringDelete", s, pattern), s, evaluation, each)

    def eval_operator(self, pattern, s, evaluation):
        "StringDelete[pattern_][s_]"
        return Expression("System`StringDelete", s, pattern)


class _Finding(_StringSearch):
    """StringCases, StringPosition and StringCount: every match, with the Overlaps option
    (False: matches one after another; True: each starting after the start of the one
    before; All: every substring that matches)."""

    options = {"IgnoreCase": "False", "Overlaps": "False"}

    def eval(self, s, pattern, evaluation, options=None):
        "%(name)s[s_, pattern_, OptionsPattern[%(name)s]]"
        expr = Expression(Symbol(self.get_name()), s, pattern)
        return self.find(expr, s, pattern, None, evaluation, options)

    def eval_n(self, s, pattern, n, evaluation, options=None):
        "%(name)s[s_, pattern_, n_Integer, OptionsPattern[%(name)s]]"
        expr = Expression(Symbol(self.get_name()), s, pattern, n)
        return self.find(expr, s, pattern, n.value, evaluation, options)

    def find(self, expr, s, pattern, most, evaluation, options):
        listed = _alternatives(pattern)
        patterns = [item.elements[0] if _is_rule(item) else item for item in listed]
        matcher = self.matcher(patterns, evaluation, options)
        if matcher is None:
            return None
        overlaps = self.get_option(options or {}, "Overlaps", evaluation)

        def each(text: str):
            found = []
            if overlaps is SymbolAll:
                matches = matcher.every_match(text, evaluation)
            else:
                matches = matcher.search(text, evaluation, overlaps is SymbolTrue)
            for match in matches:
                if most is not None and len(found) >= most:
                    break
                found.append(self.found(listed, matcher, match, evaluation))
            return self.result(found)

        return self.each(expr, s, evaluation, each)

    def found(self, listed, matcher, match, evaluation) -> BaseElement:
        return String(match.group(0))

    def result(self, found: list) -> BaseElement:
        return ListExpression(*found)


class StringCases(_Finding):
    """`StringCases[s, p]`: the list of the parts of `s` that match the string pattern `p`;
    `StringCases[s, p -> r]`: `r` for each (`p :> r` evaluated with the names bound);
    `StringCases[s, p, n]`: the first n.

    >> StringCases["a1b22c333", DigitCharacter ..]
     = {1, 22, 333}
    """

    summary_text = "the parts of a string that match a pattern"

    def eval_operator(self, pattern, s, evaluation):
        "StringCases[pattern_][s_]"
        return Expression("System`StringCases", s, pattern)

    def found(self, listed, matcher, match, evaluation) -> BaseElement:
        rule = listed[matcher.alternative(match)]
        if _is_rule(rule):
            return _replacement(listed, matcher, match, evaluation)
        return String(match.group(0))


class StringPosition(_Finding):
    """`StringPosition[s, p]`: the list of the {start, end} positions of the parts of `s` that
    match `p`, overlapping ones too unless `Overlaps -> False`.

    >> StringPosition["abcabc", "bc"]
     = {{2, 3}, {5, 6}}
    """

    options = {"IgnoreCase": "False", "Overlaps": "True"}
    summary_text = "the positions of the parts of a string that match a pattern"

    def found(self, listed, matcher, match, evaluation) -> BaseElement:
        return ListExpression(Integer(match.start() + 1), Integer(match.end()))


class StringCount(_Finding):
    """`StringCount[s, p]`: how many parts of `s` match `p` (not overlapping unless
    `Overlaps -> True`).

    >> StringCount["banana", "an"]
     = 2
    """

    summary_text = "count the parts of a string that match a pattern"

    def result(self, found: list) -> BaseElement:
        return Integer(len(found))


class _StringTest(_StringSearch):
    """The tests StringMatchQ, StringContainsQ, StringFreeQ, StringStartsQ, StringEndsQ,
    with their operator forms `test[p][s]`."""

    anchor = ""

    def eval(self, s, pattern, evaluation, options=None):
        "%(name)s[s_, pattern_, OptionsPattern[%(name)s]]"
        matcher = self.matcher(self.patterns(pattern), evaluation, options, self.anchor)
        if matcher is None:
            return None

        def each(text: str):
            return SymbolTrue if self.holds(matcher, text, evaluation) else SymbolFalse

        return self.each(Expression(Symbol(self.get_name()), s, pattern), s, evaluation, each)

    def eval_operator(self, pattern, s, evaluation):
        "%(name)s[pattern_][s_]"
        return Expression(Symbol(self.get_name()), s, pattern)

    def patterns(self, pattern) -> list:
        return _alternatives(pattern)

    def holds(self, matcher: StringMatcher, text: str, evaluation) -> bool:
        return matcher.first(text, evaluation) is not None


class StringMatchQ(_StringTest):
    """`StringMatchQ[s, p]`: True when all of `s` matches the string pattern `p`. In a plain
    string pattern `*` stands for any characters and `@` for characters other than upper-case
    letters.

    >> StringMatchQ["apple", "a" ~~ ___ ~~ "e"]
     = True
    >> StringMatchQ["apple", "a*"]
     = True
    """

    summary_text = "test whether a string matches a pattern"

    def patterns(self, pattern) -> list:
        return [_wildcards(item) for item in _alternatives(pattern)]

    def holds(self, matcher: StringMatcher, text: str, evaluation) -> bool:
        return matcher.fullmatch(text, evaluation) is not None


def _wildcards(pattern: BaseElement) -> BaseElement:
    """A plain string with `*` or `@` as the pattern those wildcards stand for."""
    if not isinstance(pattern, String) or not ("*" in pattern.value or "@" in pattern.value):
        return pattern
    pieces: list = []
    for piece in regex.split(r"([*@])", pattern.value):
        if piece == "*":
            pieces.append(Expression("System`BlankNullSequence"))
        elif piece == "@":
            pieces.append(Expression("System`RegularExpression", String(r"[^\p{Lu}]*")))
        elif piece:
            pieces.append(String(piece))
    return Expression("System`StringExpression", *pieces)


class StringContainsQ(_StringTest):
    """`StringContainsQ[s, p]`: True when some part of `s` matches the string pattern `p`.

    >> StringContainsQ["banana", "nan"]
     = True
    """

    summary_text = "test whether a string contains a match of a pattern"


class StringFreeQ(_StringTest):
    """`StringFreeQ[s, p]`: True when no part of `s` matches the string pattern `p`.

    >> StringFreeQ["banana", "x"]
     = True
    """

    summary_text = "test whether a string is free of matches of a pattern"

    def holds(self, matcher: StringMatcher, text: str, evaluation) -> bool:
        return matcher.first(text, evaluation) is None


class StringStartsQ(_StringTest):
    """`StringStartsQ[s, p]`: True when `s` starts with a match of the string pattern `p`.

    >> StringStartsQ["banana", "ba"]
     = True
    """

    anchor = "start"
    summary_text = "test whether a string starts with a match of a pattern"


class StringEndsQ(_StringTest):
    """`StringEndsQ[s, p]`: True when `s` ends with a match of the string pattern `p`.

    >> StringEndsQ["banana", "na"]
     = True
    """

    anchor = "end"
    summary_text = "test whether a string ends with a match of a pattern"


class StringSplit(_StringSearch):
    """`StringSplit[s]`: the words of `s`, split at whitespace; `StringSplit[s, p]`: the pieces
    between matches of `p` (a list of patterns: of any of them); `StringSplit[s, p -> r]`: with
    `r` in place of each separator; `StringSplit[s, p, All]`: keeping empty pieces at the ends;
    `StringSplit[s, p, n]`: at most n pieces.

    >> StringSplit["  a b  c "]
     = {a, b, c}
    >> StringSplit["a,b,,c", ","]
     = {a, b, , c}
    """

    summary_text = "split a string into pieces"

    def eval_words(self, s, evaluation, options=None):
        "StringSplit[s_, OptionsPattern[StringSplit]]"
        expr = Expression("System`StringSplit", s)
        return self.split(expr, s, Symbol("System`Whitespace"), False, None, evaluation, options)

    def eval(self, s, pattern, evaluation, options=None):
        "StringSplit[s_, pattern_, OptionsPattern[StringSplit]]"
        expr = Expression("System`StringSplit", s, pattern)
        return self.split(expr, s, pattern, False, None, evaluation, options)

    def eval_all(self, s, pattern, evaluation, options=None):
        "StringSplit[s_, pattern_, All, OptionsPattern[StringSplit]]"
        expr = Expression("System`StringSplit", s, pattern, SymbolAll)
        return self.split(expr, s, pattern, True, None, evaluation, options)

    def eval_n(self, s, pattern, n, evaluation, options=None):
        "StringSplit[s_, pattern_, n_Integer, OptionsPattern[StringSplit]]"
        expr = Expression("System`StringSplit", s, pattern, n)
        return self.split(expr, s, pattern, False, n.value, evaluation, options)

    def split(self, expr, s, pattern, keep_ends, most, evaluation, options):
        listed = _alternatives(pattern)
        patterns = [item.elements[0] if _is_rule(item) else item for item in listed]
        matcher = self.matcher(patterns, evaluation, options)
        if matcher is None:
            return None

        def each(text: str):
            pieces: list = []
            start = 0
            for match in matcher.search(text, evaluation):
                if most is not None and len(pieces) >= 2 * (most - 1):
                    break
                pieces.append(String(text[start : match.start()]))
                if _is_rule(listed[matcher.alternative(match)]):
                    pieces.append(_replacement(listed, matcher, match, evaluation))
                else:
                    pieces.append(None)
                start = match.end()
            pieces.append(String(text[start:]))
            if not keep_ends:
                pieces = _without_empty_ends(pieces)
            return ListExpression(*(piece for piece in pieces if piece is not None))

        return self.each(expr, s, evaluation, each)


def _without_empty_ends(pieces: list) -> list:
    """The pieces without an empty text at either end (the separators' values stay)."""
    if pieces and pieces[0] == String(""):
        pieces = pieces[1:]
    if pieces and pieces[-1] == String(""):
        pieces = pieces[:-1]
    return pieces


class StringTrim(_StringSearch):
    """`StringTrim[s]`: `s` without whitespace at its start and end; `StringTrim[s, p]`:
    without a match of `p` there.

    >> StringTrim["  ab c  "]
     = ab c
    """

    summary_text = "trim whitespace or a pattern from the ends of a string"

    def eval(self, s, evaluation, options=None):
        "StringTrim[s_, OptionsPattern[StringTrim]]"
        expr = Expression("System`StringTrim", s)
        return self.trim(expr, s, Symbol("System`Whitespace"), evaluation, options)

    def eval_pattern(self, s, pattern, evaluation, options=None):
        "StringTrim[s_, pattern_, OptionsPattern[StringTrim]]"
        expr = Expression("System`StringTrim", s, pattern)
        return self.trim(expr, s, pattern, evaluation, options)

    def trim(self, expr, s, pattern, evaluation, options):
        starts = self.matcher(_alternatives(pattern), evaluation, options, "start")
        if starts is None:
            return None
        ends = self.matcher(_alternatives(pattern), evaluation, options, "end")

        def each(text: str):
            first = starts.first(text, evaluation)
            if first is not None:
                text = text[first.end() :]
            last = ends.first(text, evaluation)
            if last is not None:
                text = text[: last.start()]
            return String(text)

        return self.each(expr, s, evaluation, each)
