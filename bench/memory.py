"""Memory taken by rule objects."""

import gc
import tracemalloc

from norvex.core.expression import Expression
from norvex.core.symbols import Symbol

f, g, x = Symbol("Global`f"), Symbol("Global`g"), Symbol("Global`x")


def _allocated(build, count: int) -> int:
    gc.collect()
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        kept = [build(i) for i in range(count)]
        after = tracemalloc.get_traced_memory()[0]
    finally:
        tracemalloc.stop()
    del kept
    return after - before


def rule_objects(native_rules, python_rules, count: int) -> dict:
    """Bytes taken by `count` rules f[x] -> g[x] of each implementation, expressions shared."""
    pattern, replace = Expression(f, x), Expression(g, x)
    return {
        "C++": _allocated(lambda i: native_rules.Rule(pattern, replace), count),
        "Python": _allocated(lambda i: python_rules.Rule(pattern, replace), count),
    }
