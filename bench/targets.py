"""The performance targets: norvex against its reference on each, and whether the target is met.

Every row is timed in child processes, one with the default engine and one with
NORVEX_PURE_PYTHON=1 (the variable is read at import). In each child norvex and the row's
references take turns round after round (bench.timing.interleaved_best), so the ratio of a row
comes from one run; the best sample of each is kept, the slow rows getting fewer rounds. The
results of the timed calls themselves are then compared, norvex's with every reference's: a
row whose results differ shows the difference and no time.

`python -m bench.targets` prints this table alone (make bench prints it last, after the other
tables, and keeps it in results.json). `python -m bench.targets --child [--tiny]` is the child:
it prints the times of this process's engine as JSON; --tiny runs every row on small sizes.
"""

import json
import math
import os
import re
import subprocess
import sys
import time
from collections.abc import Callable
from dataclasses import dataclass
from pathlib import Path

from bench import peers, rewriting
from bench.timing import format_time, interleaved_best, sampler

ROOT = Path(__file__).resolve().parent.parent
PURE = "NORVEX_PURE_PYTHON"
MEMO_SIZES = (100, 200, 400, 800)
# memoised fib is linear when its time per n grows by at most this much from n = 100 to 800
LINEAR_GROWTH = 2.0


def power(n: int) -> str:
    """`n` as the language writes it in the inputs shown: 10^5 rather than 100000."""
    exponent = len(str(n)) - 1
    return f"10^{exponent}" if n == 10**exponent and exponent > 2 else str(n)


@dataclass
class Task:
    """One piece of work: a norvex input timed, and the references doing the same in Python.

    `check` is evaluated after the timing and its InputForm text must equal `expected` of every
    reference's result. `fresh` is evaluated untimed before each timed call (definitions a
    memoising function must start without)."""

    label: str
    timed: str
    check: str
    references: dict
    expected: Callable[[object], str] = str
    setup: str = ""
    fresh: str = ""
    warm: str = ""
    rounds: int = 5
    budget: float = 4.0


def python_fib(n: int) -> int:
    return n if n < 2 else python_fib(n - 1) + python_fib(n - 2)


def python_memo_fib(n: int) -> int:
    memo = {0: 0, 1: 1}

    def fib(k: int) -> int:
        if k not in memo:
            memo[k] = fib(k - 1) + fib(k - 2)
        return memo[k]

    return fib(n)


def python_sum(steps: int) -> int:
    s = 0
    for i in range(1, steps + 1):
        s = s + i
    return s


def _length_and_total(values) -> str:
    return f"{{{len(values)}, {sum(values)}}}"


FIB_DEFINITIONS = "fib[n_] := fib[n - 1] + fib[n - 2]; fib[0] = 0; fib[1] = 1;"
MEMO_DEFINITIONS = (
    "ClearAll[fib]; fib[n_] := fib[n] = fib[n - 1] + fib[n - 2]; fib[0] = 0; fib[1] = 1;"
)
LENGTH_AND_TOTAL = "{Length[result], Total[result]}"


def _one_rule_task(elements: int, references: dict) -> Task:
    """data /. f[x_] -> g[x] over f[1], ..., f[elements]."""
    return Task(
        label=f"data /. f[x_] -> g[x], {power(elements)} elements",
        setup=f"data = Table[f[i], {{i, {power(elements)}}}];",
        warm="{f[1]} /. f[x_] -> g[x];",
        timed="result = data /. f[x_] -> g[x];",
        check="result",
        references=references,
        expected=rewriting.result_text,
        rounds=3,
    )


def _replace_task(elements: int) -> Task:
    import sympy

    f, g, w = sympy.Function("f"), sympy.Function("g"), sympy.Wild("w")
    data = sympy.Tuple(*(f(i) for i in range(1, elements + 1)))

    def sympy_replace():
        # SymPy's cache would serve a later round the earlier round's work.
        sympy.core.cache.clear_cache()
        return data.replace(f(w), g(w))

    return _one_rule_task(elements, {"SymPy replace, Wild": sympy_replace})


def _add_matchpy(made: dict, elements: int, replace_all_elements: int, subjects: int) -> None:
    """MatchPy as the peer of the rewriting rows: a reference of the ReplaceAll row, and the
    rows of its own replace_all and of its many-to-one matcher."""
    peer = rewriting.MatchPyTerms()
    lhs, rhs = ("f", "x_"), ("g", "x")

    def data(count):
        return peer.build(("List", *(("f", str(i)) for i in range(1, count + 1))))

    one_rule, small_data = data(elements), data(replace_all_elements)
    first_match = peer.one_to_one(lhs, rhs)
    made["replace"].references["MatchPy match, one pass"] = lambda: peer.one_pass(
        one_rule, first_match
    )
    made["replace_all"] = _one_rule_task(
        replace_all_elements,
        {"MatchPy replace_all": lambda: peer.replace_all(small_data, lhs, rhs)},
    )
    rules = rewriting.many_rules()
    subject_terms = rewriting.subjects(subjects, rules)
    many, subject_expr = peer.many_to_one(rules), peer.build(subject_terms)
    made["many_rules"] = Task(
        label=f"{len(rules)} rules over {subjects} subjects",
        setup=f"rules = {rewriting.rules_text(rules)}; subjects = {rewriting.text(subject_terms)};",
        warm="subjects /. rules;",
        timed="result = subjects /. rules;",
        check="result",
        references={"MatchPy ManyToOneMatcher": lambda: peer.one_pass(subject_expr, many)},
        expected=rewriting.result_text,
    )


def tasks(tiny: bool = False, matchpy: bool = True) -> dict:
    """The work of every row, at the sizes of the targets or, `tiny`, at a few elements; with
    `matchpy` false, without the rows and references that need MatchPy."""
    fib = 8 if tiny else 18
    steps = 100 if tiny else 10**5
    range_size = 100 if tiny else 10**6
    memo_sizes = (10, 20) if tiny else MEMO_SIZES
    data = list(range(1, steps + 1))
    made = {
        "fib": Task(
            label=f"fib[{fib}]",
            setup=FIB_DEFINITIONS,
            warm="fib[5];",
            timed=f"result = fib[{fib}];",
            check="result",
            references={"plain Python recursion": lambda: python_fib(fib)},
        ),
    }
    for n in memo_sizes:
        made[f"memo {n}"] = Task(
            label=f"memoised fib[{n}]",
            setup="$RecursionLimit = 10^4;",
            fresh=MEMO_DEFINITIONS,
            warm="fib[5];",
            timed=f"result = fib[{n}];",
            check="result",
            references={"dict memo": lambda n=n: python_memo_fib(n)},
        )
    made |= {
        "table": Task(
            label=f"Table[i^2, {{i, {power(steps)}}}]",
            warm="Table[i^2, {i, 10}];",
            timed=f"result = Table[i^2, {{i, {power(steps)}}}];",
            check=LENGTH_AND_TOTAL,
            references={"list comprehension": lambda: [i**2 for i in range(1, steps + 1)]},
            expected=_length_and_total,
        ),
        "do": Task(
            label=f"Do[s = s + i, {{i, {power(steps)}}}]",
            fresh="s = 0;",
            warm="Do[s = s + i, {i, 10}];",
            timed=f"Do[s = s + i, {{i, {power(steps)}}}];",
            check="s",
            references={"for loop": lambda: python_sum(steps)},
        ),
        "select": Task(
            label=f"Select[data, EvenQ], {power(steps)} integers",
            setup=f"data = Range[{power(steps)}];",
            warm="Select[{1, 2}, EvenQ];",
            timed="result = Select[data, EvenQ];",
            check=LENGTH_AND_TOTAL,
            references={"filter": lambda: list(filter(lambda x: x % 2 == 0, data))},
            expected=_length_and_total,
        ),
        "range": Task(
            label=f"Range[{power(range_size)}]",
            warm="Range[10];",
            timed=f"result = Range[{power(range_size)}];",
            check=LENGTH_AND_TOTAL,
            references={"list(range(...))": lambda: list(range(1, range_size + 1))},
            expected=_length_and_total,
        ),
    }
    made["replace"] = _replace_task(100 if tiny else 10**4)
    if matchpy:
        if tiny:
            _add_matchpy(made, elements=100, replace_all_elements=20, subjects=20)
        else:
            _add_matchpy(made, elements=10**4, replace_all_elements=10**3, subjects=1000)
    return made


def run_task(task: Task) -> dict:
    """{"norvex": seconds, reference: seconds, ...}, or {"error": text} when a reference's
    result differs from norvex's."""
    from norvex.session import Session

    session = Session()
    for text in (task.setup, task.fresh, task.warm):
        if text:
            session.evaluate(text)
    samplers = {
        "norvex": sampler(
            lambda: session.evaluate(task.timed),
            fresh=(lambda: session.evaluate(task.fresh)) if task.fresh else None,
        )
    }
    results = {}

    def keep(name, call):
        def run():
            results[name] = call()

        return run

    for name, call in task.references.items():
        samplers[name] = sampler(keep(name, call))
    times = interleaved_best(samplers, task.rounds, task.budget)
    if session.messages:
        return {"error": f"norvex says {_clip('; '.join(session.messages))}"}
    ours = session.run(task.check, "InputForm")
    for name, result in results.items():
        theirs = task.expected(result)
        if ours != theirs:
            return {"error": f"{name} gives {_clip(theirs)}, norvex {_clip(ours)}"}
    return times


def _clip(text: str | None, keep: int = 80) -> str:
    text = str(text)
    return text if len(text) <= keep else text[:keep] + " ..."


def child(tiny: bool) -> int:
    # the Python references recurse as deep as fib's argument
    sys.setrecursionlimit(max(sys.getrecursionlimit(), 20_000))
    measured = {}
    for key, task in tasks(tiny).items():
        try:
            measured[key] = run_task(task)
        except Exception as error:  # one broken row must not take the others with it
            measured[key] = {"error": f"{type(error).__name__}: {_clip(error)}"}
    print(json.dumps(measured))
    return 0


# The parent: the children, the startup, the memory, and the table.

ENGINES = {"engine": False, "pure": True}


def engine_environment(pure: bool) -> dict:
    env = dict(os.environ)
    env.pop(PURE, None)
    if pure:
        env[PURE] = "1"
    return env


def run_child(arguments: list, pure: bool) -> dict:
    """The JSON a bench module prints in a child process with the engine chosen by `pure`;
    {"error": ...} when the child fails (a crash of the engine is a result too)."""
    done = subprocess.run(
        [sys.executable, *arguments],
        capture_output=True,
        text=True,
        cwd=ROOT,
        env=engine_environment(pure),
    )
    if done.returncode != 0:
        lines = done.stderr.strip().splitlines() or [f"exit code {done.returncode}"]
        return {"error": f"{' '.join(arguments)} failed: {_clip(lines[-1])}"}
    return json.loads(done.stdout.strip().splitlines()[-1])


def child_times(tiny: bool = False) -> dict:
    """{"engine": times, "pure": times}, each from `python -m bench.targets` in a child."""
    arguments = ["-m", "bench.targets", "--child", *(["--tiny"] if tiny else [])]
    return {name: run_child(arguments, pure) for name, pure in ENGINES.items()}


# the command of the tree, as a user of it starts norvex (it checks the build first)
STARTUP = [str(ROOT / "norvex"), "-e", "1"]
IMPORT_SYMPY = [sys.executable, "-c", "import sympy"]


def startup_times(rounds: int = 5) -> dict:
    """The best time of `./norvex -e 1` in a fresh process with each engine, and of
    `python -c 'import sympy'`, the three taking turns (NaN for a command that fails)."""
    commands = {
        "engine": (STARTUP, engine_environment(False)),
        "pure": (STARTUP, engine_environment(True)),
        "reference": (IMPORT_SYMPY, engine_environment(False)),
    }
    best = dict.fromkeys(commands, math.inf)
    for _ in range(rounds):
        for name, (command, env) in commands.items():
            start = time.perf_counter()
            done = subprocess.run(command, env=env, cwd=ROOT, stdout=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
            best[name] = min(best[name], elapsed) if done.returncode == 0 else math.nan
    return best


def imports_sympy(pure: bool) -> bool | None:
    """Whether `norvex -e 1` imports sympy, read from the child's own record of its imports,
    -X importtime (None when the command fails)."""
    done = subprocess.run(
        [sys.executable, "-X", "importtime", "-m", "norvex", *STARTUP[1:]],
        capture_output=True,
        text=True,
        env=engine_environment(pure),
        cwd=ROOT,
    )
    if done.returncode != 0:
        return None
    return re.search(r"\|\s+sympy\s*$", done.stderr, re.MULTILINE) is not None


@dataclass(frozen=True)
class Target:
    """A goal for the engine's time on a task against one reference: norvex at most `ratio`
    times the reference's time, or, with `seconds`, under that many seconds."""

    task: str
    reference: str
    ratio: float | None = None
    seconds: float | None = None

    def text(self) -> str:
        if self.seconds is not None:
            return f"under {self.seconds * 1000:g} ms"
        if self.ratio < 1:
            return f"at most {self.ratio:g}x ({1 / self.ratio:g}x faster)"
        return f"at most {self.ratio:g}x"

    def met(self, engine: float, reference: float) -> bool:
        if self.seconds is not None:
            return engine < self.seconds
        return engine <= self.ratio * reference


TARGETS = [
    Target("fib", "plain Python recursion", ratio=50),
    Target("memo 200", "dict memo", ratio=100),
    Target("table", "list comprehension", ratio=30),
    Target("do", "for loop", ratio=30),
    Target("select", "filter", ratio=30),
    Target("range", "list(range(...))", seconds=0.1),
    Target("replace", "SymPy replace, Wild", ratio=1 / 20),
    Target("replace", "MatchPy match, one pass", ratio=1 / 10),
    Target("replace_all", "MatchPy replace_all", ratio=1 / 10),
    Target("many_rules", "MatchPy ManyToOneMatcher", ratio=1 / 2),
]


def times(a: float | None, b: float | None) -> str:
    """a/b, to three figures (whole above 100): the ratios here span from 0.001x to 1000x."""
    if not (a and b and math.isfinite(a / b)):
        return "-"
    return f"{a / b:.0f}x" if a / b >= 100 else f"{a / b:.3g}x"


def mark(met: bool | None) -> str:
    return "-" if met is None else "met" if met else "NOT MET"


def _time(measured: dict, engine: str, task: str, side: str = "norvex") -> float | None:
    return measured[engine].get(task, {}).get(side)


def _errors(measured: dict, task: str) -> list:
    found = []
    for engine in ENGINES:
        error = measured[engine].get("error") or measured[engine].get(task, {}).get("error")
        if error:
            found.append(f"{engine}: {error}")
    return found


def table() -> dict:
    """Measure every target, print the table, and give what results.json keeps of it."""
    peers.ensure_installed("matchpy", "matchpy")
    print("\ncomputing the targets in child processes ...", file=sys.stderr, flush=True)
    measured = child_times()
    labels = {key: task.label for key, task in tasks().items()}
    print(
        "\ntargets | engine | pure | reference | engine/reference | pure/reference | target | mark"
    )
    rows = []
    for target in TARGETS:
        engine, pure = _time(measured, "engine", target.task), _time(measured, "pure", target.task)
        reference = _time(measured, "engine", target.task, target.reference)
        pure_reference = _time(measured, "pure", target.task, target.reference)
        met = None if engine is None or reference is None else target.met(engine, reference)
        row = {
            "operation": f"{labels[target.task]} vs {target.reference}",
            **{"engine": engine, "pure": pure},
            **{"reference": reference, "pure reference": pure_reference},
            **{"target": target.text(), "met": met},
        }
        errors = _errors(measured, target.task)
        if errors:
            row["errors"] = errors
        rows.append(row)
        print(
            f"{row['operation']} | {format_time(engine)} | {format_time(pure)}"
            f" | {format_time(reference)} | {times(engine, reference)}"
            f" | {times(pure, pure_reference)} | {target.text()} | {mark(met)}"
            + "".join(f" | {error}" for error in errors)
        )
    rows.append(_linear_row(measured))
    rows.append(_startup_row())
    sympy_loaded = {name: imports_sympy(pure) for name, pure in ENGINES.items()}
    said = {True: "yes", False: "no", None: "failed"}
    print(
        "sympy imported by norvex -e 1"
        + "".join(f" | {said[loaded]} ({name})" for name, loaded in sympy_loaded.items())
        + " | target: not imported"
        + f" | {mark(None if sympy_loaded['engine'] is None else not sympy_loaded['engine'])}"
    )
    _memo_table(measured)
    memory = {name: run_child(["-m", "bench.memory"], pure) for name, pure in ENGINES.items()}
    _memory_table(memory)
    return {"rows": rows, "sympy_imported": sympy_loaded, "memory_per_node": memory}


def _per_n(measured: dict, engine: str, n: int, side: str = "norvex") -> float | None:
    spent = _time(measured, engine, f"memo {n}", side)
    return None if spent is None else spent / n


def _growth(measured: dict, engine: str, side: str = "norvex") -> float | None:
    least, most = (_per_n(measured, engine, n, side) for n in (MEMO_SIZES[0], MEMO_SIZES[-1]))
    return None if least is None or most is None else most / least


def _linear_row(measured: dict) -> dict:
    """Memoised fib is linear when its time per n barely grows from the least n to the largest."""
    growth = {name: _growth(measured, name) for name in ENGINES}
    growth["reference"] = _growth(measured, "engine", "dict memo")
    met = None if growth["engine"] is None else growth["engine"] <= LINEAR_GROWTH
    name = f"memoised fib, time per n at {MEMO_SIZES[-1]} over at {MEMO_SIZES[0]}"
    shown = (f"{value:.2f}x" if value is not None else "-" for value in growth.values())
    print(
        f"{name} | {' | '.join(shown)} | - | - | at most {LINEAR_GROWTH:g}x (linear) | {mark(met)}"
    )
    return {"operation": name, **growth, "target": f"at most {LINEAR_GROWTH:g}x", "met": met}


def _startup_row() -> dict:
    spent = {name: None if math.isnan(t) else t for name, t in startup_times().items()}
    name = "./norvex -e 1 vs python -c 'import sympy'"
    engine, pure, reference = spent["engine"], spent["pure"], spent["reference"]
    met = None if engine is None or reference is None else engine <= reference
    print(
        f"{name} | {format_time(engine)} | {format_time(pure)} | {format_time(reference)}"
        f" | {times(engine, reference)} | {times(pure, reference)} | at most 1x (no slower)"
        f" | {mark(met)}"
    )
    return {"operation": name, **spent, "target": "at most 1x", "met": met}


def _memo_table(measured: dict) -> None:
    print("\nmemoised fib, time per n | engine | pure | dict memo")
    for n in MEMO_SIZES:
        row = (_per_n(measured, "engine", n), _per_n(measured, "pure", n))
        reference = _per_n(measured, "engine", n, "dict memo")
        print(f"fib[{n}] | {' | '.join(format_time(t) for t in (*row, reference))}")


def _memory_table(memory: dict) -> None:
    nodes = memory["engine"].get("nodes") or memory["pure"].get("nodes")
    print(f"\nmemory per node of a {nodes}-node expression | engine | pure")
    for key, what in (("tracemalloc", "kept, by tracemalloc"), ("rss", "resident set growth")):
        shown = (
            f"{memory[name][key]:.0f} B" if key in memory[name] else memory[name].get("error")
            for name in ENGINES
        )
        print(f"{what} | {' | '.join(shown)}")


def main(argv: list) -> int:
    if "--child" in argv:
        return child("--tiny" in argv)
    table()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
