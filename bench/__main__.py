"""`make bench`: the compiled modules against their Python and Cython peers, one table; then
the end-to-end, loop, list and mathematics tables, and last the performance targets, each
with its mark (bench/targets.py).

Each row times one operation per implementation, interleaved, as the median time per call; the
floor is the part of the work no implementation can avoid (the callback it must call, the
pattern match it must drive), so C++/floor shows how much of a figure is the module's own.
"""

import json
import subprocess
import sys
from pathlib import Path

from bench import cases, lists, loops, mathematics, memory, peers, targets, timing
from bench.timing import format_time
from norvex.core.pattern import register_pattern_objects

RESULTS = Path(__file__).resolve().parent / "results.json"


def operations(native, cython, python):
    tree = cases.balanced_tree(100_000)
    deep = cases.chain(10_000)
    both = {"C++": native, "Cython": cython, "Python": python}
    rows = [
        ("Blank.match accept", cases.blank_accept, cases.blank_floor()),
        ("Blank.match accept, head", cases.blank_head_accept, cases.blank_floor()),
        ("Blank.match reject, head", cases.blank_head_reject, None),
        ("BlankSequence.match run of 10", cases.sequence_run, cases.sequence_floor()),
        ("Optional.match omitted", cases.optional_omitted, cases.blank_floor()),
        ("Rule.apply f[x_] -> g[x]", cases.rule_apply, cases.apply_floor(native)),
        ("Rule.apply list, max_list 3", cases.rule_apply_list, cases.apply_floor(native)),
        ("FunctionApplyRule.apply", cases.function_rule_apply, cases.apply_floor(native)),
        ("item_is_free tree 100 000", lambda impl: cases.free_of(impl, tree),
         cases.free_of_floor(tree)),
        ("item_is_free chain 10 000", lambda impl: cases.free_of(impl, deep),
         cases.free_of_floor(deep)),
    ]  # fmt: skip
    for name, build, floor in rows:
        loops = {label: build(impl).loop() for label, impl in both.items()}
        if floor is not None:
            loops["floor"] = floor.loop()
        yield name, timing.compare(loops)


def ratio(a, b):
    return f"{a / b:.2f}x" if a and b else "-"


def session_table(rounds: int = 3) -> list:
    """Each end-to-end input in fresh processes, the two implementations taking turns for a few
    rounds so that drift of the machine hits both alike; the best time of each is kept."""
    runs: dict = {"C++": {}, "Python": {}}
    for _ in range(rounds):
        for label, flag in (("C++", []), ("Python", ["--reference"])):
            done = subprocess.run(
                [sys.executable, "-m", "bench.session", *flag],
                capture_output=True,
                text=True,
                check=True,
                cwd=Path(__file__).resolve().parent.parent,
            )
            for name, seconds in json.loads(done.stdout.strip().splitlines()[-1]).items():
                runs[label][name] = min(seconds, runs[label].get(name, seconds))
    print("\nend to end | C++ | Python | Py/C++")
    rows = []
    for name in runs["C++"]:
        native_time, python_time = runs["C++"][name], runs["Python"][name]
        rows.append({"operation": name, "C++": native_time, "Python": python_time})
        print(
            f"{name} | {format_time(native_time)} | {format_time(python_time)}"
            f" | {ratio(python_time, native_time)}"
        )
    return rows


def loop_table() -> list:
    """The language's loops beside the same loops in plain Python, per step."""
    print("\nloop of 10^5 steps | norvex | plain Python | norvex/Python | norvex per step")
    rows = []
    for name, times in loops.measure().items():
        ours, plain = times["norvex"], times["Python"]
        rows.append({"operation": name, "norvex": ours, "Python": plain})
        print(
            f"{name} | {format_time(ours)} | {format_time(plain)} | {ratio(ours, plain)}"
            f" | {format_time(ours / loops.STEPS)}",
            flush=True,
        )
    return rows


def list_table() -> list:
    """The list builtins beside the same work in plain Python (see bench/lists.py)."""
    print("\nlists | norvex | plain Python | norvex/Python")
    rows = lists.list_table()
    for row in rows:
        print(
            f"{row['operation']} | {format_time(row['norvex'])} | {format_time(row['Python'])}"
            f" | {ratio(row['norvex'], row['Python'])}",
            flush=True,
        )
    return rows


def main() -> int:
    register_pattern_objects()
    # The Python and Cython peers walk the 10 000-deep chain by recursion.
    sys.setrecursionlimit(max(sys.getrecursionlimit(), 20_000))
    native, python = peers.native(), peers.python()
    print("compiling the Cython peer ...", file=sys.stderr)
    cython = peers.cython()
    table = []
    header = ("operation", "C++", "Cython", "Python", "floor", "Py/C++", "Cy/C++", "C++/floor")
    print(" | ".join(header))
    for name, result in operations(native, cython, python):
        row = {
            "operation": name,
            **{k: result.get(k) for k in ("C++", "Cython", "Python", "floor")},
        }
        table.append(row)
        print(
            " | ".join(
                [
                    name,
                    *(format_time(row[k]) for k in ("C++", "Cython", "Python", "floor")),
                    ratio(row["Python"], row["C++"]),
                    ratio(row["Cython"], row["C++"]),
                    ratio(row["C++"], row["floor"]),
                ]
            ),
            flush=True,
        )
    end_to_end = session_table()
    loop_rows = loop_table()
    list_rows = list_table()
    rules_memory = memory.rule_objects(native["rules"], python["rules"], count=100_000)
    print(
        f"memory of 100 000 Rule objects: C++ {rules_memory['C++'] / 1e6:.1f} MB, "
        f"Python {rules_memory['Python'] / 1e6:.1f} MB"
    )
    mathematics_rows = mathematics.table(format_time, ratio)
    target_rows = targets.table()
    results = {
        "operations": table,
        "end_to_end": end_to_end,
        "loops": loop_rows,
        "lists": list_rows,
        "memory": rules_memory,
        "mathematics": mathematics_rows,
        "targets": target_rows,
    }
    RESULTS.write_text(json.dumps(results, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
