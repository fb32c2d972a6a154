"""The numbered lines of a session (`In`, `Out`, `$Line`), the version, and leaving: `Quit`,
`Exit`. The session (`norvex.session.Session`) files each input and result as it goes."""

import sys

from norvex.core.atoms import Real, String
from norvex.core.attributes import A_LISTABLE, A_NO_ATTRIBUTES, A_PROTECTED
from norvex.core.builtin import Builtin, Predefined


def _relative_lines(name: str) -> dict:
    """`name[]` and `name[-k]` counted back from the current line."""
    return {f"{name}[]": f"{name}[$Line - 1]", f"{name}[k_Integer /; k < 0]": f"{name}[$Line + k]"}


class In(Builtin):
    """`In[n]`: the n-th input of the session, evaluated again. `In[]` is the last input and
    `In[-k]` the k-th last."""

    attributes = A_LISTABLE | A_PROTECTED
    summary_text = "an earlier input of the session"
    rules = _relative_lines("In")


class Out(Builtin):
    """`Out[n]` or `%n`: the result of the n-th input. `Out[]` or `%` is the last result,
    `Out[-k]` (`%%` for k = 2) the k-th last."""

    attributes = A_LISTABLE | A_PROTECTED
    summary_text = "an earlier result of the session"
    rules = _relative_lines("Out")


class HistoryLength(Builtin):
    """`$HistoryLength`: how many of the last inputs and results `In` and `Out` (and `%`) keep;
    Infinity (the default) keeps all.

    >> $HistoryLength
     = Infinity
    """

    name = "$HistoryLength"
    attributes = A_NO_ATTRIBUTES
    rules = {"$HistoryLength": "Infinity"}
    summary_text = "the number of inputs and results the session keeps"


class Line(Builtin):
    """`$Line`: the number of the input being evaluated; setting it renumbers the next ones."""

    name = "$Line"
    attributes = A_NO_ATTRIBUTES
    summary_text = "the number of the current input line"


def _version_number() -> float:
    from norvex import __version__

    major, minor, *_ = __version__.split(".")
    return float(f"{major}.{minor}")


class Version(Predefined):
    """`$Version`: a string that names this version of norvex and the Python it runs on."""

    name = "$Version"
    summary_text = "the version of norvex"

    def evaluate(self, evaluation):
        from norvex import __version__

        python = ".".join(map(str, sys.version_info[:3]))
        return String(f"norvex {__version__} (Python {python} on {sys.platform})")


class VersionNumber(Predefined):
    """`$VersionNumber`: the version of norvex as a number, such as 0.1."""

    name = "$VersionNumber"
    summary_text = "the version of norvex as a number"

    def evaluate(self, evaluation):
        return Real(_version_number())


class Quit(Builtin):
    """`Quit[]` or `Quit`: ends the session. `Quit[code]` ends it with the exit code `code`.
    (`Quit` alone leaves when it is a whole input: the session looks for it.)"""

    expected_args = (0, 1)
    summary_text = "end the session"

    def eval(self, evaluation):
        "%(name)s[]"
        raise SystemExit(0)

    def eval_code(self, code, evaluation):
        "%(name)s[code_Integer]"
        raise SystemExit(code.value)


class Exit(Quit):
    """`Exit[]` or `Exit`: ends the session, as `Quit` does. `Exit[code]` ends it with the
    exit code `code`."""
