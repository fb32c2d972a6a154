"""The list builtins against the same work written in plain Python, side by side: the ratio is
the interpretive overhead of the language for that work.

Each row is an input of a warm session and a Python function doing what it does; the two take
turns for a few rounds and the best time of each is kept.
"""

import functools

from bench.timing import best_of

# 10^5 integers in no order, the same for both sides.
SHUFFLED = [7919 * i % 100003 for i in range(1, 10**5 + 1)]

# label: (setup input, timed input, the same in plain Python)
ROWS = {
    "Table[i^2, {i, 10^5}]": (
        "",
        "Table[i^2, {i, 10^5}];",
        lambda: [i**2 for i in range(1, 10**5 + 1)],
    ),
    "Range[10^6]": ("", "Range[10^6];", lambda: list(range(1, 10**6 + 1))),
    "Select 10^5 elements, # > 50000 &": (
        "data = Range[10^5];",
        "Select[data, # > 50000 &];",
        lambda data=list(range(1, 10**5 + 1)): [x for x in data if x > 50000],
    ),
    "Sort 10^5 integers": (
        "shuffled = {" + ", ".join(map(str, SHUFFLED)) + "};",
        "Sort[shuffled];",
        lambda: sorted(SHUFFLED),
    ),
}


def list_table(rounds: int = 2) -> list:
    """One row per input: its time in the language, the time of the plain Python, the ratio."""
    from norvex.session import Session

    rows = []
    for label, (setup, timed, python) in ROWS.items():
        session = Session()
        if setup:
            session.evaluate(setup)
        language = best_of(functools.partial(session.evaluate, timed), rounds)
        plain = best_of(python, max(rounds, 5))
        rows.append({"operation": label, "norvex": language, "Python": plain})
    return rows
