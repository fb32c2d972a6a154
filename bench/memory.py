"""Memory taken by rule objects, and by the nodes of an expression a session builds.

`python -m bench.memory` prints the bytes per node as JSON, measured in this process alone
(make bench runs it in a child process per engine).
"""

import gc
import json
import os
import sys
import tracemalloc

from norvex.core.expression import Expression
from norvex.core.symbols import Symbol

f, g, x = Symbol("Global`f"), Symbol("Global`g"), Symbol("Global`x")
# f[i] for 50 000 integers i, in a list: 100 001 nodes
HALF = 50_000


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


def _resident() -> int:
    gc.collect()
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def bytes_per_node() -> dict:
    """Bytes per node of a list of f[i] built by a session: the memory tracemalloc sees kept,
    and the growth of the resident set (which also holds what the engine may allocate out of
    tracemalloc's sight). Each is measured on its own expression, of integers the other has
    not made."""
    from norvex.session import Session

    session = Session()
    session.evaluate("Table[f[i], {i, 10}];")  # warm: builtins loaded
    before = _resident()
    session.evaluate(f"seen = Table[f[i], {{i, {HALF}}}];")
    resident = _resident() - before
    gc.collect()
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        session.evaluate(f"traced = Table[f[i], {{i, {HALF + 1}, {2 * HALF}}}];")
        gc.collect()
        traced = tracemalloc.get_traced_memory()[0] - before
    finally:
        tracemalloc.stop()
    nodes = session.evaluate("Count[traced, _, {0, Infinity}]").value
    return {"nodes": nodes, "tracemalloc": traced / nodes, "rss": resident / nodes}


if __name__ == "__main__":
    print(json.dumps(bytes_per_node()))
    sys.exit(0)
