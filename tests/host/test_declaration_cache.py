"""The cache of the builtins' parsed declarations: what one start parses, the next reads; a
cache file that is missing, corrupt, of another version or not the user's own is parsed anew
without a word."""

import json
import os
import textwrap
from pathlib import Path

import pytest

from norvex.core.atoms import Complex, Integer, Rational, Real
from norvex.core.builtin.cache import cache_file, decoded, encoded, fingerprint
from norvex.core.parser import parse
from tests.conftest import run_python

INPUTS = [
    ("f[x_] := x^2; f[3]", "9"),
    ("Table[i, {i, 3}]", "{1, 2, 3}"),
    ("Take[{a, b, c}, 2]", "{a, b}"),
    ('StringJoin["a", "b"]', "ab"),
]


def start(directory) -> dict:
    """A start of the system with its cache in `directory`: how many declaration texts it
    parsed, the results of INPUTS and what it wrote to stderr."""
    code = f"""
        import json
        import norvex.core.parser as parser
        real_parse, parsed = parser.parse, []
        def counting(*args, **kwargs):
            parsed.append(args[0])
            return real_parse(*args, **kwargs)
        parser.parse = counting
        from norvex.session import Session
        session = Session()
        count = len(parsed)
        results = [session.run(text) for text, _ in {INPUTS!r}]
        print(json.dumps({{"parsed": count, "results": results}}))
        """
    done = run_python(textwrap.dedent(code), env={"NORVEX_CACHE_DIR": str(directory)})
    assert done.returncode == 0, done.stderr
    found = json.loads(done.stdout.splitlines()[-1])
    found["stderr"] = done.stderr
    return found


EXPECTED = [result for _, result in INPUTS]


def test_a_start_reads_what_the_one_before_parsed(tmp_path):
    directory = tmp_path / "cache"
    first = start(directory)
    assert first["parsed"] > 100
    assert (first["results"], first["stderr"]) == (EXPECTED, "")
    assert oct(directory.stat().st_mode & 0o777) == "0o700"
    assert oct(Path(cache_file(directory)).stat().st_mode & 0o777) == "0o600"
    second = start(directory)
    assert (second["parsed"], second["results"], second["stderr"]) == (0, EXPECTED, "")


def _corrupt(path, directory):
    path.write_bytes(b"\x00\xff not json")


def _truncated(path, directory):
    path.write_bytes(path.read_bytes()[:1000])


def _not_an_object(path, directory):
    path.write_text("[1, 2, 3]")


def _other_fingerprint(path, directory):
    content = json.loads(path.read_text())
    content["fingerprint"] = "0" * 32
    path.write_text(json.dumps(content))


def _bad_entries(path, directory):
    content = json.loads(path.read_text())
    for key in content["declarations"]:
        content["declarations"][key] = ["Q", 1]
    path.write_text(json.dumps(content))


def _writable_by_others(path, directory):
    path.chmod(0o666)


def _a_link(path, directory):
    moved = path.with_name("elsewhere.json")
    path.rename(moved)
    path.symlink_to(moved)


def _unreadable_place(path, directory):
    path.unlink()
    path.mkdir()


@pytest.mark.parametrize(
    "spoil",
    [
        _corrupt,
        _truncated,
        _not_an_object,
        _other_fingerprint,
        _bad_entries,
        _writable_by_others,
        _a_link,
        _unreadable_place,
    ],
)
def test_a_spoilt_cache_is_parsed_anew_silently(tmp_path, spoil):
    directory = tmp_path / "cache"
    start(directory)
    spoil(Path(cache_file(directory)), directory)
    again = start(directory)
    assert again["parsed"] > 100
    assert (again["results"], again["stderr"]) == (EXPECTED, "")


@pytest.mark.parametrize("spoil", [_corrupt, _other_fingerprint, _bad_entries, _writable_by_others])
def test_a_spoilt_cache_file_is_made_anew(tmp_path, spoil):
    directory = tmp_path / "cache"
    start(directory)
    spoil(Path(cache_file(directory)), directory)
    start(directory)
    assert start(directory)["parsed"] == 0


def test_a_file_of_another_user_is_not_read(tmp_path):
    directory = tmp_path / "cache"
    start(directory)
    try:
        os.chown(Path(cache_file(directory)), os.getuid() + 1, -1)
    except PermissionError:
        pytest.skip("only the superuser can give a file to another user")
    assert start(directory)["parsed"] > 100


def test_a_directory_others_may_write_is_neither_read_nor_written(tmp_path):
    directory = tmp_path / "cache"
    start(directory)
    directory.chmod(0o777)
    assert start(directory)["parsed"] > 100
    Path(cache_file(directory)).unlink()
    start(directory)
    assert not Path(cache_file(directory)).exists()


def test_a_cache_place_that_cannot_be_a_directory_leaves_the_start_unharmed(tmp_path):
    blocked = tmp_path / "a file"
    blocked.write_text("")
    found = start(blocked / "cache")
    assert (found["results"], found["stderr"]) == (EXPECTED, "")


@pytest.mark.parametrize(
    "text",
    [
        "f[x_Integer, y_.] := {x, y}",
        'StringJoin["a\\"b", "ü\\n"]',
        "x^-1.5 + 2^100 + 123456789012345678901234567890",
        "Derivative[1][f][x] /; x > 0",
        "{{}, {a}, {}}",
        "a::b",
    ],
)
def test_a_stored_element_is_the_parsed_element(text):
    element = parse(text)
    again = decoded(json.loads(json.dumps(encoded(element))))
    assert again.sameQ(element)
    assert type(again) is type(element)


@pytest.mark.parametrize(
    "element", [Rational(1, 2), Real("1.5", 30), Complex(Integer(1), Integer(2))]
)
def test_other_elements_are_not_stored(element):
    with pytest.raises(TypeError):
        encoded(element)


def test_the_fingerprint_changes_with_the_python_version(monkeypatch):
    import sys

    before = fingerprint()
    monkeypatch.setattr(sys, "version", sys.version + " (another)")
    assert fingerprint() != before


def test_without_a_home_directory_there_is_no_cache(monkeypatch):
    from norvex.core.builtin.cache import DeclarationCache

    monkeypatch.delenv("NORVEX_CACHE_DIR", raising=False)
    monkeypatch.delenv("XDG_CACHE_HOME", raising=False)
    # what expanduser gives when neither HOME nor the password database knows a home
    monkeypatch.setattr(os.path, "expanduser", lambda path: path)
    cache = DeclarationCache()
    element = parse("f[x_]")
    cache.add("f[x_]", element)
    cache.save()
    assert cache.get("f[x_]").sameQ(element)


@pytest.mark.parametrize(
    "settings, expected",
    [
        ({"NORVEX_CACHE_DIR": "/chosen", "XDG_CACHE_HOME": "/xdg"}, "/chosen"),
        ({"XDG_CACHE_HOME": "/xdg"}, "/xdg/norvex"),
        ({"XDG_CACHE_HOME": "relative"}, "/home/someone/.cache/norvex"),
        ({}, "/home/someone/.cache/norvex"),
    ],
)
def test_the_cache_directory(monkeypatch, settings, expected):
    from norvex.core.builtin.cache import cache_directory

    for name in ("NORVEX_CACHE_DIR", "XDG_CACHE_HOME"):
        monkeypatch.delenv(name, raising=False)
    for name, value in settings.items():
        monkeypatch.setenv(name, value)
    monkeypatch.setenv("HOME", "/home/someone")
    assert cache_directory() == expected
