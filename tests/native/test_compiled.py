"""Each deliverable whose C++ source exists is loaded as a compiled extension module, never as a
stray Python file of the same name."""

import importlib.machinery
import importlib.util
import pathlib
import sys

import pytest

from tests.conftest import DELIVERABLES


@pytest.mark.parametrize("short", DELIVERABLES)
def test_deliverable_is_a_compiled_extension_module(short):
    name = DELIVERABLES[short][0]
    found = importlib.util.find_spec(name)
    assert found is not None, f"{name} is not built"
    assert isinstance(found.loader, importlib.machinery.ExtensionFileLoader)
    assert found.origin.endswith(".so")
    assert pathlib.Path(found.origin).name.startswith(f"{short}.{sys.implementation.cache_tag}")
    module = importlib.import_module(name)
    assert module.__spec__.origin == found.origin
    assert isinstance(module.__loader__, importlib.machinery.ExtensionFileLoader)


@pytest.mark.parametrize("short", DELIVERABLES)
def test_no_python_file_stands_beside_the_compiled_module(short):
    name = DELIVERABLES[short][0]
    package, _, _ = name.rpartition(".")
    package_dirs = [pathlib.Path(p) for p in importlib.import_module(package).__path__]
    for directory in package_dirs:
        strays = [directory / f"{short}.py", directory / f"{short}.pyc", directory / short]
        assert not [p for p in strays if p.exists()], f"stray source for {name} in {directory}"
