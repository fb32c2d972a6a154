"""Interleaved timing: every implementation of an operation is timed in the same rounds, so that
drift of the machine hits all of them alike."""

import gc
import math
import statistics
import time


def format_time(seconds: float | None) -> str:
    if seconds is None:
        return "-"
    for unit, scale in (("s", 1), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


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


def sampler(run, fresh=None, least: float = 0.01):
    """`sample()`: the seconds one call of `run()` takes, `fresh()` (when given) called untimed
    before each call. A call shorter than `least` is repeated and the mean kept, so that the
    grain of the clock does not count; the number of calls is set by the first sample."""
    calls = 0

    def sample() -> float:
        nonlocal calls
        spent = 0.0
        for _ in range(calls or 1):
            if fresh is not None:
                fresh()
            start = time.perf_counter()
            run()
            spent += time.perf_counter() - start
        mean = spent / (calls or 1)
        if not calls:
            calls = max(1, min(1 << 16, math.ceil(least / max(mean, 1e-9))))
        return mean

    return sample


def interleaved_best(samplers: dict, rounds: int, budget: float) -> dict:
    """The best sample of each named sampler, the samplers taking turns round after round so
    that drift of the machine hits all alike. The rounds stop after `rounds`, or earlier once
    `budget` seconds have gone by; one round is always made."""
    best = {name: math.inf for name in samplers}
    start = time.perf_counter()
    for _ in range(rounds):
        for name, sample in samplers.items():
            gc.collect()
            best[name] = min(best[name], sample())
        if time.perf_counter() - start >= budget:
            break
    return best
