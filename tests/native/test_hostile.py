"""Every public callable of the compiled modules, called with hostile arguments, in child
processes: whatever the arguments, each call returns or raises an ordinary Python exception."""

import fcntl
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

from tests.native import hostile

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
CHUNK = 4000


def _run(args, timeout=600):
    return subprocess.run(
        [sys.executable, str(HERE / "hostile.py"), *args],
        capture_output=True,
        text=True,
        timeout=timeout,
        cwd=ROOT,
        env={**os.environ, "PYTHONPATH": str(ROOT)},
    )


@pytest.mark.parametrize("module_name", hostile.MODULES)
def test_no_call_crashes(module_name):
    counted = _run(["--count", module_name])
    assert counted.returncode == 0, counted.stderr[-2000:]
    total = int(counted.stdout)
    chunks = [(start, min(start + CHUNK, total)) for start in range(0, total, CHUNK)]
    workers = max(1, min(len(chunks), os.cpu_count() or 1))
    with ThreadPoolExecutor(workers) as pool:
        outcomes = list(pool.map(lambda c: _run([module_name, str(c[0]), str(c[1])]), chunks))
    for (start, stop), outcome in zip(chunks, outcomes, strict=True):
        last = outcome.stdout.strip().splitlines()[-1:] or ["(before the first call)"]
        assert outcome.returncode == 0, (
            f"shapes {start}-{stop} of {module_name} ended with {outcome.returncode}"
            f" at {last[0]}\n{outcome.stderr[-2000:]}"
        )
    record = ROOT / "build" / "hostile-shapes.json"
    record.parent.mkdir(exist_ok=True)
    # The modules' tests run at once in several workers: one at a time reads and writes it.
    with open(record.with_suffix(".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        counts = json.loads(record.read_text()) if record.exists() else {}
        counts[module_name] = total
        record.write_text(json.dumps(counts, indent=2, sort_keys=True))
