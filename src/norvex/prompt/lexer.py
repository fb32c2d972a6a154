"""A pygments lexer for the language: what the prompt colours as it is typed."""

from pygments.lexer import RegexLexer, bygroups
from pygments.token import Comment, Name, Number, Operator, Punctuation, String, Text

# letters may be named characters such as \[Alpha]
_LETTER = r"(?:[A-Za-z$]|\\\[[A-Za-z]+\])"
_NAME = rf"{_LETTER}(?:{_LETTER}|[0-9])*(?:`{_LETTER}(?:{_LETTER}|[0-9])*)*"


class NorvexLexer(RegexLexer):
    """Comments, strings, numbers, patterns (`x_`, `_Integer`), slots, `%`, calls (a name
    before `[`), the other names, operators and brackets. The names in `builtin_names` (a
    subclass sets them, the prompt from its session) are marked as builtins."""

    name = "norvex"
    aliases = ["norvex"]
    filenames = ["*.nx"]
    builtin_names: frozenset[str] = frozenset()

    def get_tokens_unprocessed(self, text, stack=("root",)):
        for index, kind, value in super().get_tokens_unprocessed(text, stack):
            if kind in Name and kind is not Name.Variable and value in self.builtin_names:
                kind = Name.Builtin
            yield index, kind, value

    tokens = {
        "root": [
            (r"\s+", Text),
            (r"\(\*", Comment.Multiline, "comment"),
            (r'"', String, "string"),
            (r"\d+\^\^[0-9a-zA-Z]+", Number),
            (r"(\d+\.?\d*|\.\d+)(`+\d*\.?\d*)?(\*\^-?\d+)?", Number),
            (rf"({_NAME})?(_{{1,3}}\.?)({_NAME})?", Name.Variable),
            (r"##?\d*", Name.Variable),
            (r"%+\d*", Name.Variable),
            (rf"({_NAME})(\s*)(?=\[)", bygroups(Name.Function, Text)),
            (_NAME, Name),
            (r"\[\[|\]\]|[\[\]{}(),;]", Punctuation),
            (r"[-+*/^=<>!&|@~.:?'#%\\]+", Operator),
            (r".", Text),
        ],
        "comment": [
            (r"[^(*]+", Comment.Multiline),
            (r"\(\*", Comment.Multiline, "#push"),
            (r"\*\)", Comment.Multiline, "#pop"),
            (r"[(*]", Comment.Multiline),
        ],
        "string": [
            (r"\\.", String.Escape),
            (r'"', String, "#pop"),
            (r'[^"\\]+', String),
        ],
    }
