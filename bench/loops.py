"""A loop of the language beside the same loop in plain Python: what one step of `Do` costs.

`python -m bench.loops` prints the times as JSON; `make bench` shows them as one table.
"""

import json
import sys
from fractions import Fraction

from bench.timing import best_of

STEPS = 10**5
LOOPS = {
    "Do[s = s + i, {i, 10^5}]": "s = 0; Do[s = s + i, {i, 10^5}]",
    "Do[Null, {i, 10^5}]": "Do[Null, {i, 10^5}]",
    "Do[s = s + 1.5*i, {i, 10^5}]": "s = 0; Do[s = s + 1.5*i, {i, 10^5}]",
    "Do[s = s + i/2, {i, 10^5}]": "s = 0; Do[s = s + i/2, {i, 10^5}]",
}


def _plain_python_sum() -> int:
    s = 0
    for i in range(1, STEPS + 1):
        s = s + i
    return s


def _plain_python_empty() -> None:
    for _ in range(1, STEPS + 1):
        pass


def _plain_python_real_sum() -> float:
    s = 0.0
    for i in range(1, STEPS + 1):
        s = s + 1.5 * i
    return s


def _plain_python_fraction_sum() -> Fraction:
    s = Fraction(0)
    for i in range(1, STEPS + 1):
        s = s + Fraction(i, 2)
    return s


PLAIN = {
    "Do[s = s + i, {i, 10^5}]": _plain_python_sum,
    "Do[Null, {i, 10^5}]": _plain_python_empty,
    "Do[s = s + 1.5*i, {i, 10^5}]": _plain_python_real_sum,
    "Do[s = s + i/2, {i, 10^5}]": _plain_python_fraction_sum,
}


def measure(rounds: int = 2) -> dict:
    """{loop: {"norvex": seconds, "Python": seconds}}, the best of `rounds` runs of each."""
    from norvex.session import Session

    session = Session()
    session.evaluate("Do[s = s + i, {i, 100}]")  # warm: builtins loaded, caches filled
    times = {}
    for name, text in LOOPS.items():
        times[name] = {
            "norvex": best_of(lambda text=text: session.evaluate(text), rounds),
            "Python": best_of(PLAIN[name], rounds * 5),
        }
    return times


def main() -> int:
    print(json.dumps(measure()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
