"""One runner for the language's tables of cases: an input, the text it prints, its messages.

A case is `(input, output)` or `(input, output, messages)`. `input` may hold several inputs
(lines or `;`-separated); all run in one fresh session and the last result is compared, in
OutputForm, with `output` (None when the result is Null). `messages` lists every message the
input reports, in order, as "Symbol::tag: text"; a case without it expects none.

    from tests.language.table import language_test

    test_lists = language_test([
        ("Reverse[{1, 2, 3}]", "{3, 2, 1}"),
        ("First[{}]", "First[{}]", ["First::nofirst: {} has zero length and no first element."]),
    ])
"""

from collections.abc import Callable, Sequence

import pytest

from norvex.session import Session

Case = tuple


def _normalized(case: Case) -> tuple[str, str | None, list[str]]:
    if len(case) == 2:
        text, output = case
        return text, output, []
    text, output, messages = case
    return text, output, list(messages)


def run_case(text: str, output: str | None, messages: Sequence[str] = ()) -> None:
    """Runs `text` in a fresh session and checks what a user would see."""
    session = Session()
    result = session.run(text)
    assert (result, session.messages) == (output, list(messages))


def language_test(cases: Sequence[Case]) -> Callable:
    """A pytest test running each case of `cases` on its own."""
    normalized = [_normalized(case) for case in cases]

    @pytest.mark.parametrize(
        "text, output, messages", normalized, ids=[case[0][:60] for case in normalized]
    )
    def test(text: str, output: str | None, messages: list[str]) -> None:
        run_case(text, output, messages)

    return test
