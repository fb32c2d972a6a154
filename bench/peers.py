"""The implementations a benchmark compares: the C++ modules, their Python equivalents, and
those same Python files compiled with Cython, which is how Python packages usually ship
compiled code."""

import importlib
import importlib.util
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MODULES = {
    "rules": "norvex.core.rules",
    "basic": "norvex.builtin.patterns.basic",
    "defaults": "norvex.builtin.patterns.defaults",
    "test": "norvex.eval.test",
}


def native() -> dict:
    return {short: importlib.import_module(name) for short, name in MODULES.items()}


def python() -> dict:
    return {short: importlib.import_module(f"reference.{short}") for short in MODULES}


def cython(build_dir: Path | None = None) -> dict:
    """Compile the Python equivalents with Cython into a temporary directory and load them."""
    ensure_installed("Cython", "cython")
    ensure_installed("setuptools", "setuptools")
    build_dir = Path(build_dir or tempfile.mkdtemp(prefix="norvex-cython-"))
    sources = []
    for short in MODULES:
        target = build_dir / f"cyref_{short}.py"
        shutil.copy(ROOT / "reference" / f"{short}.py", target)
        sources.append(target.name)
    setup = build_dir / "setup.py"
    setup.write_text(
        "from setuptools import setup\n"
        "from Cython.Build import cythonize\n"
        f"setup(ext_modules=cythonize({sources!r}, language_level=3, quiet=True))\n"
    )
    subprocess.run(
        [sys.executable, "setup.py", "build_ext", "--inplace", "-j", "4"],
        cwd=build_dir,
        check=True,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    loaded = {}
    for short in MODULES:
        (path,) = build_dir.glob(f"cyref_{short}.*.so")
        found = importlib.util.spec_from_file_location(f"cyref_{short}", path)
        module = importlib.util.module_from_spec(found)
        sys.modules[found.name] = module
        found.loader.exec_module(module)
        loaded[short] = module
    return loaded


def ensure_installed(module: str, package: str) -> None:
    """Install `package` with pip when `module` cannot be imported (the bench extra is not in
    this environment)."""
    if importlib.util.find_spec(module) is None:
        subprocess.run(
            [sys.executable, "-m", "pip", "install", "-q", package],
            check=True,
            stdout=subprocess.DEVNULL,
        )
        importlib.invalidate_caches()
