"""What the plots share: reading a plot range `{x, xmin, xmax}`, the default colours, styles
from `PlotStyle`, and graphics expressions made from arrays of points."""

from __future__ import annotations

from typing import TYPE_CHECKING

from norvex.core.atoms import Integer, Rational, Real
from norvex.core.evaluation.scoping import dynamic_scoping
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, strip_context

if TYPE_CHECKING:
    import numpy as np

# The colours of successive curves or data sets.
PALETTE = (
    (0.368, 0.507, 0.71),
    (0.881, 0.611, 0.142),
    (0.56, 0.692, 0.195),
    (0.923, 0.386, 0.209),
    (0.528, 0.471, 0.701),
    (0.772, 0.432, 0.102),
    (0.364, 0.619, 0.782),
    (1.0, 0.75, 0.0),
)

PLOT_MESSAGES = {
    "pllim": "Range specification `1` is not of the form {x, xmin, xmax}.",
    "lpn": "`1` is not a list of numbers or pairs of numbers.",
}

# Options every plot takes and passes on to the picture.
PICTURE_OPTIONS = ("AxesLabel", "PlotLabel", "ImageSize", "AspectRatio", "Frame", "GridLines")


def colour(index: int) -> Expression:
    r, g, b = PALETTE[index % len(PALETTE)]
    return Expression("System`RGBColor", Real(r), Real(g), Real(b))


def number(element, evaluation) -> float | None:
    """The real value of `element` after numeric evaluation, None when it has none."""
    value = Expression("System`N", element).evaluate(evaluation)
    if isinstance(value, (Integer, Rational, Real)):
        return float(value.value)
    return None


def plot_range(range_expr, evaluation, name: str) -> tuple[str, float, float] | None:
    """(variable, start, end) of `{x, xmin, xmax}`; None, with `name::pllim`, otherwise."""
    if range_expr.has_form("List", 3) and type(range_expr.elements[0]) is Symbol:
        start = number(range_expr.elements[1], evaluation)
        end = number(range_expr.elements[2], evaluation)
        if start is not None and end is not None and start < end:
            return range_expr.elements[0].name, start, end
    evaluation.message(name, "pllim", range_expr)
    return None


def held_value(expr, variables: list[str], evaluation):
    """What a plot draws: its held first argument evaluated while the variables have no value."""
    return dynamic_scoping(lambda ev: expr.evaluate(ev), dict.fromkeys(variables), evaluation)


def held_functions(expr, variables: list[str], evaluation) -> list:
    """The functions a plot draws: `held_value`, split when it is a list."""
    value = held_value(expr, variables, evaluation)
    return list(value.elements) if value.has_form("List", None) else [value]


def styles(setting, count: int) -> list[list]:
    """The directives of each of `count` curves: the default colours, with `PlotStyle`'s
    setting (one style for all, or a list of them in turn) added."""
    given = None
    if setting is not None and not setting.sameQ(Symbol("System`Automatic")):
        given = list(setting.elements) if setting.has_form("List", None) else [setting]
    result = []
    for index in range(count):
        directives = [colour(index)]
        if given:
            directives.append(given[index % len(given)])
        result.append(directives)
    return result


def point_list(points: np.ndarray) -> ListExpression:
    return ListExpression(*(ListExpression(*(Real(float(c)) for c in row)) for row in points))


def lines(runs: list[np.ndarray]) -> list[Expression]:
    return [Expression("System`Line", point_list(run)) for run in runs]


def real_pair(low: float, high: float) -> ListExpression:
    return ListExpression(Real(low), Real(high))


def passed_options(builtin, options, evaluation) -> list[Expression]:
    """The picture options a plot was given, as rules for its `Graphics`."""
    given = {strip_context(key) for key in (options or {})}
    return [
        Expression(
            "System`Rule", Symbol("System`" + name), builtin.get_option(options, name, evaluation)
        )
        for name in PICTURE_OPTIONS
        if name in given
    ]


def legended(graphics, setting, functions: list, curve_styles: list, evaluation):
    """`graphics` with the legend `PlotLegends` asks for: a list of labels, or "Expressions"
    for the functions themselves; `graphics` itself when there is none."""
    if setting is None or setting.sameQ(Symbol("System`None")):
        return graphics
    if setting.get_string_value() == "Expressions":
        labels = functions
    elif setting.has_form("List", None):
        labels = list(setting.elements)
    else:
        return graphics
    labels = labels[: len(curve_styles)]
    legend = Expression(
        "System`LineLegend",
        ListExpression(*(Expression("System`Directive", *s) for s in curve_styles[: len(labels)])),
        ListExpression(*labels),
    )
    return Expression("System`Legended", graphics, legend)
