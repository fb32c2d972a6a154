"""The layers of the package: the core never reaches up into the library it loads."""

import ast
import pathlib

import norvex.core

CORE = pathlib.Path(norvex.core.__file__).parent


def _imported_modules(path: pathlib.Path) -> set[str]:
    found = set()
    for node in ast.walk(ast.parse(path.read_text())):
        if isinstance(node, ast.Import):
            found.update(alias.name for alias in node.names)
        elif isinstance(node, ast.ImportFrom) and node.module:
            found.add(node.module)
    return found


def test_nothing_in_the_core_imports_the_library():
    offending = {
        str(path.relative_to(CORE)): sorted(
            name for name in _imported_modules(path) if name.split(".")[:2] == ["norvex", "builtin"]
        )
        for path in CORE.rglob("*.py")
    }
    assert {path: names for path, names in offending.items() if names} == {}
