"""The parsed declarations of the builtins, kept on disk from one start to the next.

Every start reads the same pattern and rule texts of the builtin classes; parsing them is half
of the work of making the builtin definitions. The elements they parse to are kept in a file
of the user's cache directory (`$NORVEX_CACHE_DIR`, else `$XDG_CACHE_HOME/norvex`, else
`~/.cache/norvex`), one file per package directory and Python version, written atomically.

The file is JSON (no code runs when it is read) and is read only when the user owns it and no
one else may write it. It holds a fingerprint of the Python version and of the core's source
files, the code that turns a text into an element; a file of another fingerprint, and one that
is missing, corrupt or unreadable, is ignored and made anew. Each element is stored with its
text, so that a builtin's changed text is simply not found and is parsed.
"""

import importlib.machinery
import json
import os
import stat
import sys
import tempfile

from norvex.core.atoms import Integer, Real, String
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol

# Changes with the layout of the file.
FORMAT = 1
# (os.path rather than pathlib: importing pathlib is a share of the start worth saving)
_CORE = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
_SUFFIXES = (".py", *importlib.machinery.EXTENSION_SUFFIXES)


def cache_directory() -> str:
    """Where norvex keeps its cache files."""
    chosen = os.environ.get("NORVEX_CACHE_DIR")
    if chosen:
        return chosen
    base = os.environ.get("XDG_CACHE_HOME", "")
    # XDG: a relative path is to be ignored
    if not os.path.isabs(base):
        base = os.path.join(_home(), ".cache")
    return os.path.join(base, "norvex")


def _home() -> str:
    home = os.path.expanduser("~")
    if home == "~":
        raise RuntimeError("no home directory")
    return home


def _hash(data: bytes = b""):
    # Imported on use: hashlib first imported in a subinterpreter (where the framework may be
    # imported by a compiled module) breaks the main interpreter's later import of it.
    import hashlib

    return hashlib.blake2b(data, digest_size=16)


def fingerprint() -> str:
    """The hash of what parsing depends on: the Python version and the core's source files."""
    digest = _hash()
    digest.update(f"{FORMAT} {sys.version} {sys.implementation.cache_tag}".encode())
    sources = []
    for folder, _, names in os.walk(_CORE):
        sources.extend(os.path.join(folder, name) for name in names if name.endswith(_SUFFIXES))
    for path in sorted(sources):
        digest.update(os.path.relpath(path, _CORE).encode() + b"\0")
        with open(path, "rb") as file:
            digest.update(file.read())
    return digest.hexdigest()


def cache_file(directory: str) -> str:
    """The cache file of this package directory and Python version in `directory`."""
    place = _hash(_CORE.encode()).hexdigest()[:12]
    return os.path.join(directory, f"declarations-{sys.implementation.cache_tag}-{place}.json")


# -- elements as JSON ------------------------------------------------------------------------
# A symbol is its full name, an integer a JSON number; other elements are lists led by a tag.


def encoded(element: BaseElement):
    """The JSON form of a parsed element; TypeError for an element of another kind."""
    if isinstance(element, Symbol):
        return element.name
    kind = type(element)
    if kind is Integer:
        return element.value
    if kind is String:
        return ["S", element.value]
    if kind is Real and element.precision is None:
        return ["R", element.value]
    if kind is ListExpression:
        return ["L", *(encoded(item) for item in element.elements)]
    if kind is Expression:
        return ["E", encoded(element.head), *(encoded(item) for item in element.elements)]
    raise TypeError(f"no stored form for {kind.__name__}")


def decoded(value) -> BaseElement:
    """The element of a JSON form; ValueError for anything `encoded` does not make."""
    kind = type(value)
    if kind is str:
        return Symbol(value)
    if kind is int:
        return Integer(value)
    if kind is list and value:
        tag, rest = value[0], value[1:]
        if tag == "E" and rest:
            return Expression(decoded(rest[0]), *(decoded(item) for item in rest[1:]))
        if tag == "L":
            return ListExpression(*(decoded(item) for item in rest))
        if tag == "S" and len(rest) == 1 and type(rest[0]) is str:
            return String(rest[0])
        if tag == "R" and len(rest) == 1 and type(rest[0]) is float:
            return Real(rest[0])
    raise ValueError(f"not a stored element: {value!r:.60}")


# -- the file --------------------------------------------------------------------------------


def _trusted(status: os.stat_result) -> bool:
    """Whether a file or directory is the user's own, and no one else may write it."""
    return status.st_uid == os.getuid() and not status.st_mode & (stat.S_IWGRP | stat.S_IWOTH)


def read_declarations(path: str, expected: str) -> dict[str, object]:
    """The stored forms by text in the cache file `path`, when it is trusted and was written
    for the fingerprint `expected`; else nothing."""
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
    except OSError:
        return {}
    try:
        with os.fdopen(descriptor, "rb") as file:
            if not (_trusted(os.fstat(file.fileno())) and _trusted(os.stat(os.path.dirname(path)))):
                return {}
            content = json.loads(file.read())
    except (OSError, ValueError, RecursionError):
        return {}
    if not isinstance(content, dict) or content.get("fingerprint") != expected:
        return {}
    declarations = content.get("declarations")
    return declarations if isinstance(declarations, dict) else {}


def write_declarations(path: str, signature: str, declarations: dict[str, object]) -> None:
    """Write the cache file `path` atomically; a directory that cannot be made, or is not the
    user's own, leaves it unwritten."""
    directory = os.path.dirname(path)
    try:
        os.makedirs(directory, mode=0o700, exist_ok=True)
        if not _trusted(os.stat(directory)):
            return
        text = json.dumps({"fingerprint": signature, "declarations": declarations})
        descriptor, temporary = tempfile.mkstemp(dir=directory, prefix=".declarations-")
        try:
            with os.fdopen(descriptor, "w", encoding="utf-8") as file:
                file.write(text)
            os.replace(temporary, path)
        except BaseException:
            os.unlink(temporary)
            raise
    except OSError:
        pass


class DeclarationCache:
    """The parsed declaration texts of one process: those read from the cache file, and those
    parsed since, which `save` adds to the file."""

    def __init__(self, path: str | None = None):
        self.path: str | None
        try:
            self.path = cache_file(cache_directory()) if path is None else path
            self.signature = fingerprint()
        except (OSError, RuntimeError):
            # no home directory to find, a source file that cannot be read: no cache
            self.path, self.signature = None, ""
        self.stored = {} if self.path is None else read_declarations(self.path, self.signature)
        self.added = False

    def get(self, text: str) -> BaseElement | None:
        """The element stored for `text`, or None."""
        value = self.stored.get(text)
        if value is None:
            return None
        try:
            return decoded(value)
        except (ValueError, RecursionError):
            return None

    def add(self, text: str, element: BaseElement) -> None:
        try:
            self.stored[text] = encoded(element)
        except (TypeError, RecursionError):
            return
        self.added = True

    def save(self) -> None:
        """Write the file when texts were parsed since it was read."""
        if self.added and self.path is not None:
            write_declarations(self.path, self.signature, self.stored)
            self.added = False
