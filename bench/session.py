"""End to end: a rewrite-heavy session, with the compiled modules and with the Python ones.

`python -m bench.session [--reference]` times each input once the session is warm and prints
the times as JSON; with --reference the plain-Python modules stand in for the compiled ones
(they are put in sys.modules before the host package imports them).
"""

import importlib
import json
import sys
import time

INPUTS = {
    "recursive definition x300": (
        "count[0] = 0; count[n_Integer] := 1 + count[n - 1];",
        "Table[count[100], {3}]",
    ),
    "ReplaceAll over 10 000 elements": ("data = Range[10000];", "data /. x_Integer -> f[x]"),
    "FreeQ on a large expression": ("big = Table[f[i, g[i]], {i, 10000}];", "FreeQ[big, h]"),
    "Sum over 10 000 terms": ("", "Sum[i^2, {i, 1, 10000}]"),
}
SWAPPED = {
    "norvex.core.rules": "reference.rules",
    "norvex.builtin.patterns.basic": "reference.basic",
    "norvex.builtin.patterns.defaults": "reference.defaults",
    "norvex.eval.test": "reference.test",
}


def main(argv) -> int:
    if "--reference" in argv:
        for name, stand_in in SWAPPED.items():
            sys.modules[name] = importlib.import_module(stand_in)
    from norvex.session import Session

    times = {}
    for label, (setup, timed) in INPUTS.items():
        session = Session()
        if setup:
            session.evaluate(setup)
        session.evaluate(timed)  # warm: builtins loaded, caches filled
        best = float("inf")
        for _ in range(3):
            start = time.perf_counter()
            session.evaluate(timed)
            best = min(best, time.perf_counter() - start)
        times[label] = best
    print(json.dumps(times))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
