"""The translation of string patterns to regular expressions, on its own."""

import pytest

from norvex.builtin import string_patterns
from norvex.builtin.string_patterns import (
    StringPatternError,
    StringPatternTimeout,
    compile_string_pattern,
)
from norvex.session import Session


@pytest.fixture(scope="module")
def session() -> Session:
    return Session()


def found(session: Session, pattern: str, text: str, **kwargs) -> list[str]:
    matcher = compile_string_pattern(session.parse(pattern)[0], **kwargs)
    return [match.group(0) for match in matcher.search(text, session.evaluation)]


# (pattern, text, the texts a search finds from left to right)
SEARCHES = [
    ('"ab"', "xabyab", ["ab", "ab"]),
    ('"a.b"', "a.b axb", ["a.b"]),
    ('"a" ~~ _ ~~ "c"', "abc a\nc", ["abc", "a\nc"]),
    ('"<" ~~ __ ~~ ">"', "<a><b>", ["<a><b>"]),
    ('Shortest["<" ~~ __ ~~ ">"]', "<a><b>", ["<a>", "<b>"]),
    ('Shortest["<" ~~ Longest[__] ~~ ">"]', "<a><b>", ["<a><b>"]),
    ('"a" ~~ ___ ~~ "b"', "ab", ["ab"]),
    ('{"cat", "dog"}', "dog cat", ["dog", "cat"]),
    ('"ab" | "a"', "aab", ["a", "ab"]),
    ("Repeated[DigitCharacter]", "a12b3", ["12", "3"]),
    ('Repeated["ab", {2, 3}]', "ab abab abababab", ["abab", "ababab"]),
    ("Repeated[DigitCharacter, 2]", "12345", ["12", "34", "5"]),
    ("LetterCharacter", "aé1", ["a", "é"]),
    ("WordCharacter", "a_1 ", ["a", "1"]),
    ("Whitespace", "a \t b", [" \t "]),
    ("Except[DigitCharacter | WhitespaceCharacter]", "a1 b", ["a", "b"]),
    ('Except["a", LetterCharacter]', "abc", ["b", "c"]),
    ("x_ ~~ x_", "abccd", ["cc"]),
    ('HoldPattern["a" ~~ x_]', "abac", ["ab", "ac"]),
    ('((x_ ~~ "1") | (x_ ~~ "2")) ~~ x_', "a1b b2b a2a", ["b2b", "a2a"]),
    ("_?DigitQ", "a1b2", ["1", "2"]),
    ("__?DigitQ", "ab12c3", ["12", "3"]),
    ("x__?LetterQ", "ab12c3", ["ab", "c"]),
    ('_?(# == "b" &)', "abc", ["b"]),
    ('x_ /; x > "a"', "ab", []),
    # a match that fails its condition gives way to shorter ones from the same place
    ("w__ /; w === StringReverse[w]", "moon", ["m", "oo", "n"]),
    ("x__ /; StringLength[x] == 2", "abcde", ["ab", "cd"]),
    ('x_ /; StringMatchQ[x, "b"]', "abc", ["b"]),
    ("StartOfString ~~ _", "abc", ["a"]),
    ("_ ~~ EndOfString", "abc", ["c"]),
    ("StartOfLine ~~ _", "ab\ncd", ["a", "c"]),
    ("_ ~~ EndOfLine", "ab\ncd", ["b", "d"]),
    ("WordBoundary ~~ LetterCharacter", "ab cd", ["a", "c"]),
    ('RegularExpression["[0-9]+"]', "a12b3", ["12", "3"]),
    ('"a" ~~ RegularExpression["b|c"]', "ab ac ad", ["ab", "ac"]),
    ("NumberString", "x 12 -3.5 .5", ["12", "-3.5", ".5"]),
]


@pytest.mark.parametrize("pattern, text, expected", SEARCHES, ids=[case[0] for case in SEARCHES])
def test_search_finds(session: Session, pattern: str, text: str, expected: list[str]) -> None:
    assert found(session, pattern, text) == expected


def test_ignore_case(session: Session) -> None:
    assert found(session, '"ab"', "Ab aB", ignore_case=True) == ["Ab", "aB"]
    assert found(session, '"ab"', "Ab aB") == []


@pytest.mark.parametrize(
    "anchor, expected", [("start", ["ab"]), ("end", ["ab"]), ("", ["ab", "ab"])]
)
def test_anchors(session: Session, anchor: str, expected: list[str]) -> None:
    assert found(session, '"ab"', "abxab", anchor=anchor) == expected


def test_names_bind_the_matched_text(session: Session) -> None:
    pattern = session.parse('x : Repeated[LetterCharacter] ~~ "=" ~~ y__')[0]
    matcher = compile_string_pattern(pattern)
    match = matcher.fullmatch("key=value", session.evaluation)
    bound = {name: value.value for name, value in matcher.bindings(match).items()}
    assert bound == {"Global`x": "key", "Global`y": "value"}


def test_rules_tried_in_order_each_with_its_own_names(session: Session) -> None:
    patterns = [session.parse(text)[0] for text in ('x_ ~~ "1"', 'x_ ~~ "2"')]
    matcher = compile_string_pattern(patterns)
    matches = list(matcher.search("a1b2", session.evaluation))
    assert [matcher.alternative(match) for match in matches] == [0, 1]
    assert [matcher.bindings(match)["Global`x"].value for match in matches] == ["a", "b"]


@pytest.mark.parametrize(
    "pattern, symbol, tag",
    [
        ("1", "StringExpression", "invld"),
        ('"a" ~~ f[x]', "StringExpression", "invld"),
        ("_Integer", "StringExpression", "invld"),
        ('Repeated["a", {3, 2}]', "StringExpression", "invld"),
        ('RegularExpression["a("]', "RegularExpression", "msg"),
        ("RegularExpression[1]", "RegularExpression", "string"),
    ],
)
def test_what_is_no_string_pattern(session: Session, pattern: str, symbol: str, tag: str) -> None:
    with pytest.raises(StringPatternError) as error:
        compile_string_pattern(session.parse(pattern)[0])
    assert (error.value.symbol, error.value.tag) == (symbol, tag)


PATHOLOGICAL = 'Repeated[Repeated["x"] ~~ Repeated["x"]] ~~ "y"'


def test_a_search_that_backtracks_without_end_is_given_up(session: Session) -> None:
    matcher = compile_string_pattern(session.parse(PATHOLOGICAL)[0], seconds=0.1)
    with pytest.raises(StringPatternTimeout):
        list(matcher.search("x" * 5000, session.evaluation))


def test_a_condition_that_never_holds_is_given_up_on_a_long_text(session: Session) -> None:
    matcher = compile_string_pattern(session.parse("x__ /; False")[0], seconds=0.2)
    with pytest.raises(StringPatternTimeout):
        list(matcher.search("a" * 5000, session.evaluation))


def test_the_builtins_report_the_search_given_up(monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setattr(string_patterns, "SEARCH_SECONDS", 0.1)
    session = Session()
    result = session.run(f'StringContainsQ[StringRepeat["x", 5000], {PATHOLOGICAL}]')
    assert result.startswith("StringContainsQ[")
    shown = session.format(session.parse(PATHOLOGICAL)[0])
    assert session.messages == [
        f"StringContainsQ::timeout: The pattern {shown} was given up after searching for "
        "0.1 seconds."
    ]
