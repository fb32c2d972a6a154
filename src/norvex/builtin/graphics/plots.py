"""Curves: `Plot`, `ParametricPlot`, `PolarPlot`, and the plots of data `ListPlot` and
`ListLinePlot`. Each gives a `Graphics` expression of styled lines or points."""

from __future__ import annotations

from typing import TYPE_CHECKING

from norvex.builtin.graphics import building
from norvex.core.atoms import Integer, Rational, Real
from norvex.core.attributes import A_HOLD_ALL, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol

if TYPE_CHECKING:
    import numpy as np

_CURVE_OPTIONS = {
    "PlotRange": "Automatic",
    "PlotStyle": "Automatic",
    "PlotLegends": "None",
    "PlotPoints": "Automatic",
    "MaxRecursion": "Automatic",
    "Exclusions": "Automatic",
    "AxesLabel": "None",
    "PlotLabel": "None",
    "ImageSize": "Automatic",
    "AspectRatio": "Automatic",
    "Frame": "False",
    "GridLines": "None",
}

_DEFAULT_POINTS = 60
# More initial samples than a picture can show are not taken.
_MOST_POINTS = 10_000
# Curves are drawn 1/GoldenRatio as high as they are wide.
_GOLDEN_RATIO_INVERSE = 0.6180339887498948
_DEFAULT_RECURSION = 6


def _sampling(builtin, options, evaluation) -> tuple[int, int]:
    points = builtin.get_option(options, "PlotPoints", evaluation)
    depth = builtin.get_option(options, "MaxRecursion", evaluation)
    fits = type(points) is Integer and 2 < points.value <= _MOST_POINTS
    points = points.value if fits else _DEFAULT_POINTS
    depth = depth.value if type(depth) is Integer and 0 <= depth.value <= 15 else _DEFAULT_RECURSION
    return points, depth


def _explicit_range(setting, evaluation) -> tuple | None:
    """The `{ymin, ymax}` or `{{xmin, xmax}, {ymin, ymax}}` of a PlotRange setting."""
    if setting is None or not setting.has_form("List", 2):
        return None
    first, second = setting.elements
    if first.has_form("List", 2) and second.has_form("List", 2):
        values = [building.number(e, evaluation) for e in (*first.elements, *second.elements)]
        return None if None in values else ((values[0], values[1]), (values[2], values[3]))
    values = [building.number(e, evaluation) for e in setting.elements]
    return None if None in values else (None, tuple(values))


def _curves_graphics(
    builtin, curve_runs, functions, options, evaluation, x_range, y_values, graph=True
):
    """The Graphics of the sampled curves (a list of runs of points per function); a `graph`
    of a function is drawn in the golden ratio, other curves in their true proportions."""
    from norvex.core.libraries import numpy as np
    from norvex.graphics.sampling import value_range

    curve_styles = building.styles(
        builtin.get_option(options, "PlotStyle", evaluation), len(curve_runs)
    )
    primitives = [
        ListExpression(*style, *building.lines(runs))
        for style, runs in zip(curve_styles, curve_runs, strict=True)
    ]
    setting = builtin.get_option(options, "PlotRange", evaluation)
    explicit = _explicit_range(setting, evaluation)
    rules = [Expression("System`Rule", Symbol("System`Axes"), Symbol("System`True"))]
    if graph:
        ratio = Real(_GOLDEN_RATIO_INVERSE)
        rules.append(Expression("System`Rule", Symbol("System`AspectRatio"), ratio))
    if setting is not None and setting.sameQ(Symbol("System`All")):
        y_extent = value_range(y_values) if not explicit else None
        if len(y_values) and np.isfinite(y_values).any():
            finite = y_values[np.isfinite(y_values)]
            y_extent = (float(finite.min()), float(finite.max()))
    elif explicit:
        x_range = explicit[0] or x_range
        y_extent = explicit[1]
    else:
        y_extent = value_range(y_values)
    if x_range is not None and y_extent is not None:
        rules.append(
            Expression(
                "System`Rule",
                Symbol("System`PlotRange"),
                ListExpression(building.real_pair(*x_range), building.real_pair(*y_extent)),
            )
        )
    rules += building.passed_options(builtin, options, evaluation)
    graphics = Expression("System`Graphics", ListExpression(*primitives), *rules)
    legends = builtin.get_option(options, "PlotLegends", evaluation)
    return building.legended(graphics, legends, functions, curve_styles, evaluation)


class Plot(Builtin):
    """`Plot[f, {x, xmin, xmax}]`: the graph of `f` as `x` runs from `xmin` to `xmax`;
    `Plot[{f1, f2, …}, {x, xmin, xmax}]` draws several. Sampling adapts to where the curve
    bends, and the curve is broken at poles and where `f` is not real.

    Options: `PlotRange`, `PlotStyle`, `PlotLegends`, `PlotPoints`, `MaxRecursion`,
    `Exclusions` (`None` to join across poles), `AxesLabel`, `PlotLabel`, `ImageSize`.

    >> Plot[Sin[x], {x, 0, 2 Pi}]
    -Graphics-
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "curves of functions of one variable"
    messages = building.PLOT_MESSAGES
    options = _CURVE_OPTIONS

    def eval(self, functions, limits, evaluation, options=None):
        "Plot[functions_, limits_, OptionsPattern[Plot]]"
        from norvex.core.libraries import numpy as np
        from norvex.graphics.sampling import numeric_function, pieces, sample_curve

        span = building.plot_range(limits, evaluation, "Plot")
        if span is None:
            return None
        name, start, end = span
        functions = building.held_functions(functions, [name], evaluation)
        points, depth = _sampling(self, options, evaluation)
        exclusions = self.get_option(options, "Exclusions", evaluation)
        exclude = exclusions is None or not exclusions.sameQ(Symbol("System`None"))
        all_runs, all_y = [], []
        for function in functions:
            values = numeric_function(function, [name], evaluation)

            def curve(xs, values=values):
                return np.column_stack([xs, values(xs)])

            _, sampled = sample_curve(curve, start, end, points, depth)
            all_runs.append(pieces(sampled, exclude))
            # the extent comes from even samples: the bisection crowds samples near poles
            all_y.append(values(np.linspace(start, end, 4 * points)))
        y_values = np.concatenate(all_y) if all_y else np.array([])
        return _curves_graphics(
            self, all_runs, functions, options, evaluation, (start, end), y_values
        )


def _curve_plot(builtin, functions, range_expr, evaluation, options, to_points, name_of_plot):
    """Shared by the parametric and polar plots: `to_points(values, ts)` gives the rows of
    x, y of one function's values at the parameters `ts`."""
    from norvex.core.libraries import numpy as np
    from norvex.graphics.sampling import pieces, sample_curve

    limits = building.plot_range(range_expr, evaluation, name_of_plot)
    if limits is None:
        return None
    name, start, end = limits
    points, depth = _sampling(builtin, options, evaluation)
    all_runs, all_y = [], []
    for function in functions:

        def curve(ts, function=function):
            return to_points(function, ts)

        _, sampled = sample_curve(curve, start, end, points, depth)
        all_runs.append(pieces(sampled, False))
        all_y.append(sampled[:, 1])
    xs = np.concatenate([np.concatenate(runs)[:, 0] for runs in all_runs if runs] or [[]])
    x_range = (float(xs.min()), float(xs.max())) if len(xs) else None
    y_values = np.concatenate(all_y)
    return _curves_graphics(builtin, all_runs, [], options, evaluation, x_range, y_values, False)


class ParametricPlot(Builtin):
    """`ParametricPlot[{fx, fy}, {t, tmin, tmax}]`: the curve through the points `{fx, fy}`
    as `t` runs from `tmin` to `tmax`; a list of such pairs draws several.

    >> ParametricPlot[{Cos[t], Sin[2 t]}, {t, 0, 2 Pi}]
    -Graphics-
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "curves given by their coordinates as functions of a parameter"
    messages = {**building.PLOT_MESSAGES, "pffn": "`1` is not a pair of functions."}
    options = _CURVE_OPTIONS

    def eval(self, functions, limits, evaluation, options=None):
        "ParametricPlot[functions_, limits_, OptionsPattern[ParametricPlot]]"
        from norvex.core.libraries import numpy as np
        from norvex.graphics.sampling import numeric_function

        if not limits.has_form("List", 3) or type(limits.elements[0]) is not Symbol:
            evaluation.message("ParametricPlot", "pllim", limits)
            return None
        name = limits.elements[0].name
        value = building.held_value(functions, [name], evaluation)
        single = value.has_form("List", 2) and not value.elements[0].has_form("List", None)
        pairs = [value] if single else list(value.elements) if value.has_form("List", None) else []
        if not pairs or not all(pair.has_form("List", 2) for pair in pairs):
            evaluation.message("ParametricPlot", "pffn", functions)
            return None
        compiled = [
            [numeric_function(e, [name], evaluation) for e in pair.elements] for pair in pairs
        ]

        def to_points(pair, ts):
            return np.column_stack([pair[0](ts), pair[1](ts)])

        return _curve_plot(self, compiled, limits, evaluation, options, to_points, "ParametricPlot")


class PolarPlot(Builtin):
    """`PolarPlot[r, {t, tmin, tmax}]`: the curve at distance `r` from the origin in the
    direction of the angle `t`.

    >> PolarPlot[1 + Cos[t], {t, 0, 2 Pi}]
    -Graphics-
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "curves given by the radius as a function of the angle"
    messages = building.PLOT_MESSAGES
    options = _CURVE_OPTIONS

    def eval(self, functions, limits, evaluation, options=None):
        "PolarPlot[functions_, limits_, OptionsPattern[PolarPlot]]"
        from norvex.core.libraries import numpy as np
        from norvex.graphics.sampling import numeric_function

        if not limits.has_form("List", 3) or type(limits.elements[0]) is not Symbol:
            evaluation.message("PolarPlot", "pllim", limits)
            return None
        name = limits.elements[0].name
        radii = [
            numeric_function(f, [name], evaluation)
            for f in building.held_functions(functions, [name], evaluation)
        ]

        def to_points(radius, ts):
            r = radius(ts)
            return np.column_stack([r * np.cos(ts), r * np.sin(ts)])

        return _curve_plot(self, radii, limits, evaluation, options, to_points, "PolarPlot")


def _real(element) -> float | None:
    if isinstance(element, (Integer, Rational, Real)):
        return float(element.value)
    return None


def _data_points(data) -> np.ndarray | None:
    """Rows of x, y of a list of numbers (at x = 1, 2, …) or of pairs; None for anything
    else. Entries that are not numbers are left out, as gaps."""
    from norvex.core.libraries import numpy as np

    if not data.has_form("List", None):
        return None
    rows = []
    for index, element in enumerate(data.elements, 1):
        if element.has_form("List", 2):
            x, y = (_real(e) for e in element.elements)
        else:
            x, y = float(index), _real(element)
        rows.append((np.nan if x is None else x, np.nan if y is None else y))
    return np.array(rows, dtype=float).reshape(-1, 2)


def _data_sets(data) -> list[np.ndarray] | None:
    """One data set, or a list of data sets, as arrays of rows of x, y."""
    if (
        data.has_form("List", None)
        and data.elements
        and all(
            e.has_form("List", None)
            and not (len(e.elements) == 2 and _real(e.elements[0]) is not None)
            for e in data.elements
        )
    ):
        sets = [_data_points(e) for e in data.elements]
    else:
        sets = [_data_points(data)]
    return None if any(s is None for s in sets) else sets


class _ListPlot(Builtin):
    attributes = A_PROTECTED
    messages = building.PLOT_MESSAGES
    options = {**_CURVE_OPTIONS, "Joined": "False"}
    joined = False

    def plot(self, data, evaluation, options):
        from norvex.core.libraries import numpy as np
        from norvex.graphics.sampling import pieces, value_range

        sets = _data_sets(data)
        if sets is None:
            evaluation.message(self.get_name(), "lpn", data)
            return None
        setting = self.get_option(options, "Joined", evaluation)
        joined = self.joined or (setting is not None and setting.sameQ(Symbol("System`True")))
        set_styles = building.styles(self.get_option(options, "PlotStyle", evaluation), len(sets))
        primitives = []
        for style, points in zip(set_styles, sets, strict=True):
            if joined:
                shapes = building.lines(pieces(points, False))
            else:
                finite = points[np.all(np.isfinite(points), axis=1)]
                shapes = [Expression("System`Point", building.point_list(finite))]
            primitives.append(
                ListExpression(*style, Expression("System`PointSize", Real(0.012)), *shapes)
            )
        every = np.concatenate(sets)
        rules = [Expression("System`Rule", Symbol("System`Axes"), Symbol("System`True"))]
        x_extent, y_extent = value_range(every[:, 0]), value_range(every[:, 1])
        explicit = _explicit_range(self.get_option(options, "PlotRange", evaluation), evaluation)
        if explicit:
            x_extent, y_extent = explicit[0] or x_extent, explicit[1]
        if x_extent and y_extent:
            plot_range = ListExpression(
                building.real_pair(*x_extent), building.real_pair(*y_extent)
            )
            rules.append(Expression("System`Rule", Symbol("System`PlotRange"), plot_range))
        rules += building.passed_options(self, options, evaluation)
        graphics = Expression("System`Graphics", ListExpression(*primitives), *rules)
        legends = self.get_option(options, "PlotLegends", evaluation)
        return building.legended(graphics, legends, [], set_styles, evaluation)


class ListPlot(_ListPlot):
    """`ListPlot[{y1, y2, …}]`: the points `{1, y1}`, `{2, y2}` …; `ListPlot[{{x1, y1}, …}]`
    the points given; a list of such lists plots several data sets. `Joined -> True` joins
    them.

    >> ListPlot[{1, 4, 9, 16}]
    -Graphics-
    """

    summary_text = "points of data"

    def eval(self, data, evaluation, options=None):
        "ListPlot[data_, OptionsPattern[ListPlot]]"
        return self.plot(data, evaluation, options)


class ListLinePlot(_ListPlot):
    """`ListLinePlot[data]`: the data of `ListPlot` joined by lines.

    >> ListLinePlot[{{0, 0}, {1, 2}, {2, 1}}]
    -Graphics-
    """

    summary_text = "lines through points of data"
    joined = True

    def eval(self, data, evaluation, options=None):
        "ListLinePlot[data_, OptionsPattern[ListLinePlot]]"
        return self.plot(data, evaluation, options)
