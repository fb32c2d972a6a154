"""Plain-Python equivalents of the compiled modules, for differential tests and benchmarks.

`load(name)` imports one of them under its own module name ("reference.rules" ...), so it can
stand next to the compiled module in the same process.
"""

import importlib


def load(name: str):
    return importlib.import_module(f"reference.{name}")
