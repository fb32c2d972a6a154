"""Characters: splitting strings into them, their codes, their case and their kinds; the
words of a text."""

import re

from norvex.builtin.strings import STRSE, _TextChange, strings_of
from norvex.core.atoms import Integer, String
from norvex.core.attributes import A_LISTABLE, A_PROTECTED
from norvex.core.builtin import Builtin, Test
from norvex.core.expression import Expression
from norvex.core.list import ListExpression

# The largest character code plus one.
CODE_LIMIT = 0x110000
# Codes that stand for no character by themselves (halves of UTF-16 pairs), which no text can
# hold on its own.
_SURROGATES = (0xD800, 0xDFFF)


class Characters(Builtin):
    """`Characters[s]`: the list of the characters of `s`.

    >> Characters["abc"]
     = {a, b, c}
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = 1
    summary_text = "list of the characters of a string"

    def eval(self, s, evaluation):
        "Characters[s_]"
        if not isinstance(s, String):
            evaluation.message("Characters", "string", 1, Expression("System`Characters", s))
            return None
        return ListExpression(*(String(char) for char in s.value))


class ToCharacterCode(Builtin):
    """`ToCharacterCode[s]`: the list of the character codes of `s`; of a list of strings, the
    list of their lists.

    >> ToCharacterCode["AB"]
     = {65, 66}
    """

    expected_args = 1
    messages = {"strse": STRSE}
    summary_text = "character codes of a string"

    def eval(self, s, evaluation):
        "ToCharacterCode[s_]"
        if isinstance(s, String):
            return _codes(s.value)
        texts = strings_of(s)
        if texts is None:
            evaluation.message(
                "ToCharacterCode", "strse", 1, Expression("System`ToCharacterCode", s)
            )
            return None
        return ListExpression(*(_codes(text) for text in texts))


def _codes(text: str) -> ListExpression:
    return ListExpression(*(Integer(ord(char)) for char in text))


class FromCharacterCode(Builtin):
    """`FromCharacterCode[n]`: the character of code n; `FromCharacterCode[{n1, n2, ...}]`: the
    string of those characters; of a list of lists, the list of their strings.

    >> FromCharacterCode[{72, 105}]
     = Hi
    """

    expected_args = 1
    messages = {
        "notunicode": (
            "A character code, which should be a non-negative integer less than 1114112, is "
            "expected at position `2` in `1`."
        ),
        "surrogate": (
            "The code `1` at position `2` in `3` is half of a UTF-16 pair, not a character."
        ),
    }
    summary_text = "the string of given character codes"

    def eval(self, codes, evaluation):
        "FromCharacterCode[codes_]"
        expr = Expression("System`FromCharacterCode", codes)
        if (
            codes.has_form("System`List", None)
            and codes.elements
            and all(element.has_form("System`List", None) for element in codes.elements)
        ):
            texts = [
                _text_of_codes(expr, element.elements, evaluation) for element in codes.elements
            ]
            return None if None in texts else ListExpression(*texts)
        items = codes.elements if codes.has_form("System`List", None) else (codes,)
        return _text_of_codes(expr, items, evaluation)


def _text_of_codes(expr, codes, evaluation) -> String | None:
    chars = []
    for position, code in enumerate(codes, 1):
        if type(code) is not Integer or not 0 <= code.value < CODE_LIMIT:
            evaluation.message("FromCharacterCode", "notunicode", expr, position)
            return None
        if _SURROGATES[0] <= code.value <= _SURROGATES[1]:
            evaluation.message("FromCharacterCode", "surrogate", code, position, expr)
            return None
        chars.append(chr(code.value))
    return String("".join(chars))


class ToUpperCase(_TextChange):
    """`ToUpperCase[s]`: `s` with its letters in upper case.

    >> ToUpperCase["Hello"]
     = HELLO
    """

    summary_text = "make a string upper case"

    def change(self, text: str) -> str:
        return text.upper()


class ToLowerCase(_TextChange):
    """`ToLowerCase[s]`: `s` with its letters in lower case.

    >> ToLowerCase["Hello"]
     = hello
    """

    summary_text = "make a string lower case"

    def change(self, text: str) -> str:
        return text.lower()


class Capitalize(_TextChange):
    """`Capitalize[s]`: `s` with its first character in upper case.

    >> Capitalize["hello world"]
     = Hello world
    """

    summary_text = "make the first character of a string upper case"

    def change(self, text: str) -> str:
        return text[:1].upper() + text[1:]


class Decapitalize(_TextChange):
    """`Decapitalize[s]`: `s` with its first character in lower case.

    >> Decapitalize["Hello"]
     = hello
    """

    summary_text = "make the first character of a string lower case"

    def change(self, text: str) -> str:
        return text[:1].lower() + text[1:]


class _CharacterTest(Test):
    """True for a string all of whose characters pass `character`, False for anything else."""

    def test(self, expr) -> bool:
        return isinstance(expr, String) and all(map(self.character, expr.value))

    def character(self, char: str) -> bool:
        raise NotImplementedError


class UpperCaseQ(_CharacterTest):
    """`UpperCaseQ[s]`: True when every character of `s` is an upper-case letter.

    >> UpperCaseQ["ABC"]
     = True
    """

    summary_text = "test whether a string is upper case"

    def character(self, char: str) -> bool:
        return char.isupper()


class LowerCaseQ(_CharacterTest):
    """`LowerCaseQ[s]`: True when every character of `s` is a lower-case letter."""

    summary_text = "test whether a string is lower case"

    def character(self, char: str) -> bool:
        return char.islower()


class LetterQ(_CharacterTest):
    """`LetterQ[s]`: True when every character of `s` is a letter."""

    summary_text = "test whether a string is made of letters"

    def character(self, char: str) -> bool:
        return char.isalpha()


class DigitQ(_CharacterTest):
    """`DigitQ[s]`: True when every character of `s` is a digit 0-9."""

    summary_text = "test whether a string is made of digits"

    def character(self, char: str) -> bool:
        return "0" <= char <= "9"


class Alphabet(Builtin):
    """`Alphabet[]`: the lower-case letters a to z.

    >> Length[Alphabet[]]
     = 26
    """

    summary_text = "the letters of the alphabet"

    def eval(self, evaluation):
        "Alphabet[]"
        return ListExpression(*(String(chr(code)) for code in range(ord("a"), ord("z") + 1)))


class CharacterRange(Builtin):
    """`CharacterRange["a", "e"]`, `CharacterRange[97, 101]`: the characters from the first to
    the last, by code.

    >> CharacterRange["a", "e"]
     = {a, b, c, d, e}
    """

    messages = {
        "argtype": "Arguments `1` and `2` are not both strings of length 1 or both integers.",
    }
    expected_args = 2
    summary_text = "a range of characters"

    def eval(self, first, last, evaluation):
        "CharacterRange[first_, last_]"
        low, high = (_single_code(value) for value in (first, last))
        if low is None or high is None or isinstance(first, String) != isinstance(last, String):
            evaluation.message("CharacterRange", "argtype", first, last)
            return None
        return ListExpression(*(String(chr(code)) for code in range(low, high + 1)))


def _single_code(value) -> int | None:
    if isinstance(value, String) and len(value.value) == 1:
        return ord(value.value)
    if type(value) is Integer and 0 <= value.value < CODE_LIMIT:
        return value.value
    return None


# A word: letters and digits, with apostrophes and hyphens inside.
_WORD = re.compile(r"\w+(?:['\u2019-]\w+)*")


class TextWords(Builtin):
    """`TextWords[s]`: the words of the string s.

    >> TextWords["The cat's hat, well-worn."] // InputForm
     = {"The", "cat's", "hat", "well-worn"}
    """

    expected_args = 1
    summary_text = "the words of a text"

    def eval(self, s, evaluation):
        "TextWords[s_String]"
        return ListExpression(*(String(word) for word in _WORD.findall(s.value)))


class WordCount(Builtin):
    """`WordCount[s]`: the number of words in the string s.

    >> WordCount["the cat sat on the mat"]
     = 6
    """

    expected_args = 1
    summary_text = "the number of words in a text"

    def eval(self, s, evaluation):
        "WordCount[s_String]"
        return Integer(len(_WORD.findall(s.value)))
