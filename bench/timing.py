"""Interleaved timing: every implementation of an operation is timed in the same rounds, so that
drift of the machine hits all of them alike."""

import gc
import statistics
import time


def per_call(run, calls: int) -> float:
    """Seconds per call, from `run(calls)`, which makes the call `calls` times in a loop."""
    start = time.perf_counter()
    run(calls)
    return (time.perf_counter() - start) / calls


def calibrate(run, target: float = 0.02) -> int:
    """A number of calls that takes about `target` seconds."""
    calls = 1
    while True:
        elapsed = per_call(run, calls) * calls
        if elapsed >= target / 4 or calls >= 1 << 22:
            return max(1, int(calls * target / max(elapsed, 1e-9)))
        calls *= 4


def compare(candidates: dict, rounds: int = 15) -> dict:
    """Median seconds per call for each named `run(calls)` loop."""
    counts = {name: calibrate(fn) for name, fn in candidates.items()}
    samples: dict = {name: [] for name in candidates}
    gc_was_enabled = gc.isenabled()
    gc.disable()
    try:
        for _ in range(rounds):
            for name, fn in candidates.items():
                samples[name].append(per_call(fn, counts[name]))
    finally:
        if gc_was_enabled:
            gc.enable()
    return {name: statistics.median(values) for name, values in samples.items()}


def best_of(run, rounds: int) -> float:
    """The shortest of `rounds` timed calls of `run()`, in seconds."""
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best
