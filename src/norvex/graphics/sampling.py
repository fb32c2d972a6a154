"""Numeric values of a function for plotting: the function compiled once to a NumPy function
through SymPy where it converts (most elementary and special functions), else evaluated point by
point by the evaluator; and the adaptive sampling of curves, which bisects where the curve bends
or ends until it looks smooth at the picture's scale."""

from collections.abc import Callable

from norvex.core.atoms import Complex, Integer, Rational, Real
from norvex.core.evaluation.scoping import dynamic_scoping
from norvex.core.expression import Expression
from norvex.core.libraries import numpy as np

NumericFunction = Callable[..., np.ndarray]

# Imaginary parts below this fraction of the value are rounding noise of a real result.
_IMAGINARY_NOISE = 1e-9


def _real_parts(values) -> np.ndarray:
    values = np.asarray(values, dtype=complex)
    real = values.real.copy()
    noisy = np.abs(values.imag) > _IMAGINARY_NOISE * np.maximum(np.abs(values.real), 1.0)
    real[noisy | ~np.isfinite(values)] = np.nan
    return real


def _compiled(expr, names: list[str]) -> NumericFunction | None:
    from norvex.core.convert.sympy import sympy_symbol_prefix
    from norvex.core.libraries import sympy

    try:
        converted = expr.to_sympy()
    except Exception:  # noqa: BLE001 - a form SymPy refuses is evaluated point by point
        return None
    if converted is None:
        return None
    symbols = [sympy.Symbol(sympy_symbol_prefix + name) for name in names]
    if not converted.free_symbols <= set(symbols) or converted.atoms(
        sympy.core.function.AppliedUndef
    ):
        return None
    try:
        function = sympy.lambdify(symbols, converted, modules="numpy")
    except Exception:  # noqa: BLE001 - as above
        return None

    def values(*arguments: np.ndarray) -> np.ndarray:
        with np.errstate(all="ignore"):
            result = function(*(np.asarray(a, dtype=complex) for a in arguments))
        return _real_parts(np.broadcast_to(result, np.shape(arguments[0])))

    return values


def _number_value(element) -> float:
    if isinstance(element, (Integer, Rational, Real)):
        return float(element.value)
    if isinstance(element, Complex):
        return float(_real_parts([element.value])[0])
    return np.nan


def numeric_function(expr, names: list[str], evaluation) -> NumericFunction:
    """The real values of `expr` as a function of the variables `names` (full names), taking
    arrays of equal shape and giving an array (NaN where the value is not a real number)."""
    compiled = _compiled(expr, names)
    if compiled is not None:
        try:
            compiled(*(np.zeros(1) for _ in names))
            return compiled
        except Exception:  # noqa: BLE001 - a function NumPy lacks: the evaluator takes over
            pass
    numeric = Expression("System`N", expr)

    def pointwise(*arguments: np.ndarray) -> np.ndarray:
        flat = [np.asarray(a, dtype=float).ravel() for a in arguments]
        out = np.empty(flat[0].shape)
        for i in range(out.size):
            bound = {name: Real(float(a[i])) for name, a in zip(names, flat, strict=True)}
            value = dynamic_scoping(lambda ev: numeric.evaluate(ev), bound, evaluation)
            out[i] = _number_value(value)
        return out.reshape(np.shape(arguments[0]))

    return pointwise


# A bend sharper than this (in radians, at the picture's scale) is bisected.
_BEND = 0.1


def _scaled(points: np.ndarray) -> np.ndarray:
    finite = points[np.all(np.isfinite(points), axis=1)]
    if len(finite) < 2:
        return points
    low, high = np.percentile(finite, [5, 95], axis=0)
    span = np.where(high - low > 0, high - low, 1.0)
    return (points - low) / span


def _to_refine(parameters: np.ndarray, points: np.ndarray) -> np.ndarray:
    """The midpoints of the intervals where the curve bends sharply or stops being real."""
    finite = np.all(np.isfinite(points), axis=1)
    scaled = _scaled(points)
    marked = np.zeros(len(parameters) - 1, dtype=bool)
    marked |= finite[:-1] != finite[1:]
    first = scaled[1:-1] - scaled[:-2]
    second = scaled[2:] - scaled[1:-1]
    with np.errstate(all="ignore"):
        angle = np.abs(
            np.arctan2(
                first[:, 0] * second[:, 1] - first[:, 1] * second[:, 0],
                np.einsum("ij,ij->i", first, second),
            )
        )
    bends = np.nan_to_num(angle, nan=0.0) > _BEND
    bends &= finite[:-2] & finite[1:-1] & finite[2:]
    marked[:-1] |= bends
    marked[1:] |= bends
    return (parameters[:-1][marked] + parameters[1:][marked]) / 2


def sample_curve(
    curve: Callable[[np.ndarray], np.ndarray], start: float, end: float, points: int, depth: int
) -> tuple[np.ndarray, np.ndarray]:
    """Parameters from `start` to `end` and the points `curve` gives there (rows of x, y):
    `points` evenly spaced, then up to `depth` rounds of bisection where the curve bends."""
    parameters = np.linspace(start, end, points)
    values = curve(parameters)
    for _ in range(depth):
        extra = _to_refine(parameters, values)
        if not len(extra):
            break
        parameters = np.concatenate([parameters, extra])
        values = np.concatenate([values, curve(extra)])
        order = np.argsort(parameters, kind="stable")
        parameters, values = parameters[order], values[order]
    return parameters, values


def pieces(points: np.ndarray, exclude_jumps: bool) -> list[np.ndarray]:
    """The runs of real points of a sampled curve, also split, when `exclude_jumps`, where it
    jumps across a pole (a step far larger than the curve's usual extent, changing sign)."""
    finite = np.all(np.isfinite(points), axis=1)
    breaks = ~finite[:-1] | ~finite[1:]
    if exclude_jumps and finite.sum() > 4:
        y = points[:, 1]
        low, high = np.percentile(y[finite], [10, 90])
        extent = max(high - low, 1e-12)
        with np.errstate(all="ignore"):
            jump = np.abs(np.diff(y)) > 10 * extent
            crossing = np.sign(y[:-1]) != np.sign(y[1:])
        breaks |= np.nan_to_num(jump, nan=False) & crossing
    runs, begin = [], 0
    for index in np.flatnonzero(breaks):
        runs.append(points[begin : index + 1])
        begin = index + 1
    runs.append(points[begin:])
    return [
        run[np.all(np.isfinite(run), axis=1)] for run in runs if np.isfinite(run).all(1).sum() > 1
    ]


def value_range(values: np.ndarray) -> tuple[float, float] | None:
    """The extent of `values` a picture should show: all of it, unless a few values (near a
    pole) lie far outside where most are; None when there are no real values."""
    finite = values[np.isfinite(values)]
    if not len(finite):
        return None
    low, high = float(finite.min()), float(finite.max())
    q_low, q_high = np.percentile(finite, [5, 95])
    spread = max(q_high - q_low, 1e-12)
    if high - low > 8 * spread:
        low = max(low, q_low - spread)
        high = min(high, q_high + spread)
    if high == low:
        low, high = low - 1, high + 1
    return low, high
