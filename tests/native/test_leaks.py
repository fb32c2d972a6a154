"""No leaks: each main path and each error path of the compiled modules, repeated 100 000 times,
keeps the traced memory and the number of live objects flat, and leaves the reference counts of
the objects passed in as they were. Each path runs in its own process, all of them at once."""

import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from functools import cache
from pathlib import Path

import pytest

from tests.native import leakcheck

HERE = Path(__file__).resolve().parent
NAMES = leakcheck.names()


def _measure(name):
    done = subprocess.run(
        [sys.executable, str(HERE / "leakcheck.py"), name],
        capture_output=True,
        text=True,
        timeout=900,
        cwd=HERE.parent.parent,
        env={**os.environ, "PYTHONPATH": str(HERE.parent.parent)},
    )
    if done.returncode != 0:
        return {"error": done.stderr[-2000:]}
    return json.loads(done.stdout)


@cache
def _results():
    with ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        return dict(zip(NAMES, pool.map(_measure, NAMES), strict=True))


@pytest.mark.parametrize("name", NAMES)
def test_repeated_calls_keep_memory_flat(name):
    result = _results()[name]
    assert "error" not in result, result.get("error")
    assert result["bytes"] < 64 * 1024, f"{result['bytes']} bytes more after 100 000 calls"
    assert result["objects"] < 100, f"{result['objects']} more live objects"
    assert not result["refcounts_changed"], "reference counts of the arguments changed"
