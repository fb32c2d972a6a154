"""The examples in the builtins' documentation, run as a user would type them.

In a builtin class's docstring an example is a line `>> input` followed by what the user sees:
`= result` (more lines of the result follow as `. line`, a bare `.` for an empty one), `| line`
for each line the input prints and `: text` for each message it reports (the text after
"Symbol::tag: "). A line with none of these marks is a result line too (`-Graphics-`). An example
without result lines gives Null. The examples of one docstring run in order in one fresh
session, as a reader takes them: a later example may use what an earlier one defined.
"""

import pytest

from norvex.core.builtin import builtin_classes
from norvex.session import Session


def _examples(doc: str) -> list[tuple[str, list[str], list[str], list[str]]]:
    """(input, result lines, printed lines, message texts) of each example in `doc`."""
    examples = []
    for line in doc.splitlines():
        text = line.strip()
        if text.startswith(">> "):
            examples.append((text[3:], [], [], []))
            continue
        if not examples or not text:
            if not text and examples and examples[-1][1:] != ([], [], []):
                # an empty line ends the example's output; what follows is prose
                examples.append(None)
            continue
        if examples[-1] is None:
            continue
        _, result, printed, messages = examples[-1]
        mark, rest = text[:1], text[2:] if text[1:2] == " " else text[1:]
        if mark == "=" and text[1:2] in (" ", ""):
            result.append(rest)
        elif mark == "." and text[1:2] in (" ", ""):
            result.append(rest)
        elif mark == "|" and text[1:2] in (" ", ""):
            printed.append(rest)
        elif mark == ":" and text[1:2] in (" ", ""):
            messages.append(rest)
        else:
            result.append(text)
    return [example for example in examples if example is not None]


def _documented_classes() -> list:
    return [
        pytest.param(cls, id=cls.__name__)
        for cls in builtin_classes()
        if _examples(cls.__doc__ or "")
    ]


@pytest.mark.parametrize("cls", _documented_classes())
def test_documented_examples(cls):
    session = Session()
    shown: list[str] = []
    session.evaluation.on_print = shown.append
    seen, expected = [], []
    for text, result, printed, messages in _examples(cls.__doc__):
        shown.clear()
        output = session.run(text)
        reported = [message.split(": ", 1)[1] for message in session.messages]
        seen.append((text, output, list(shown), reported))
        expected.append((text, "\n".join(result) if result else None, printed, messages))
    assert seen == expected
