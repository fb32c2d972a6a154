"""The definitions of the session at work in this thread or task.

A session puts its definitions in use while it loads its builtins and while it evaluates, so
that the parts of the core that are handed no evaluation (a rule made from text, a conversion to
or from SymPy) still reach that session's builtins, and never another session's.
"""

from collections.abc import Iterator
from contextlib import contextmanager
from contextvars import ContextVar

_in_use: ContextVar = ContextVar("norvex_definitions_in_use", default=None)


def current_definitions():
    """The definitions in use, or None outside every session's work."""
    return _in_use.get()


@contextmanager
def definitions_in_use(definitions) -> Iterator[None]:
    """Put `definitions` in use while the block runs; the ones in use before come back after."""
    token = _in_use.set(definitions)
    try:
        yield
    finally:
        _in_use.reset(token)
