"""Mathematics through SymPy: each norvex input against the same SymPy call made directly, so
that norvex/SymPy is the overhead of converting, evaluating and converting back.

SymPy's cache is cleared before every timed call on both sides, so neither is served results
the other side worked out.
"""

import time

import sympy
from sympy.core.cache import clear_cache

x, y = sympy.symbols("x y")


def _big_sum():
    return sum(sympy.sin(k * x) * x**k for k in range(1, 201))


_HILBERT_ROWS = [[sympy.Rational(1, i + j + 1) for j in range(10)] for i in range(10)]


# name: (norvex setup, norvex input, the direct SymPy call)
CASES = {
    "Expand[(1 + x + y)^20]": (
        "",
        "Expand[(1 + x + y)^20];",
        lambda: sympy.expand((1 + x + y) ** 20),
    ),
    "D of a sum of 200 terms": (
        "big = Sum[Sin[k x] x^k, {k, 1, 200}];",
        "D[big, x];",
        lambda: sympy.diff(_big_sum(), x),
    ),
    "Integrate a rational function": (
        "",
        "Integrate[(x^3 + 2 x + 1)/((x - 1) (x^2 + 1)^2), x];",
        lambda: sympy.integrate((x**3 + 2 * x + 1) / ((x - 1) * (x**2 + 1) ** 2), x),
    ),
    "Solve a quartic": (
        "",
        "Solve[x^4 - 10 x^2 + 1 == 0, x];",
        lambda: sympy.solve(x**4 - 10 * x**2 + 1, x, dict=True),
    ),
    "Det of a 10 x 10 matrix": (
        "m = Table[1/(i + j - 1), {i, 10}, {j, 10}];",
        "Det[m];",
        lambda: sympy.Matrix(_HILBERT_ROWS).det(method="bareiss"),
    ),
}


def _best(call, rounds: int = 5) -> float:
    best = float("inf")
    for _ in range(rounds):
        clear_cache()
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def table(format_time, ratio) -> list:
    """The rows, printed as they are measured: the best of a few rounds of each side."""
    from norvex.session import Session

    print("\nmathematics | norvex | SymPy | norvex/SymPy")
    rows = []
    for name, (setup, text, direct) in CASES.items():
        session = Session()
        if setup:
            session.evaluate(setup)
        session.evaluate(text)  # warm: builtins loaded
        norvex_time = _best(lambda session=session, text=text: session.evaluate(text))
        sympy_time = _best(direct)
        rows.append({"operation": name, "norvex": norvex_time, "SymPy": sympy_time})
        print(
            f"{name} | {format_time(norvex_time)} | {format_time(sympy_time)}"
            f" | {ratio(norvex_time, sympy_time)}",
            flush=True,
        )
    return rows
