"""Functions of two variables: `Plot3D` (a surface), `ContourPlot` (contour lines, or the curve
where an equation holds) and `DensityPlot` (shades of the value)."""

from __future__ import annotations

from typing import TYPE_CHECKING

from norvex.builtin.graphics import building
from norvex.core.atoms import Integer, Real
from norvex.core.attributes import A_HOLD_ALL, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol

if TYPE_CHECKING:
    import numpy as np

_SURFACE_OPTIONS = {
    "PlotRange": "Automatic",
    "PlotPoints": "Automatic",
    "PlotStyle": "Automatic",
    "AxesLabel": "None",
    "PlotLabel": "None",
    "ImageSize": "Automatic",
    "Contours": "Automatic",
    "AspectRatio": "Automatic",
    "Frame": "True",
    "GridLines": "None",
}


def _grid(builtin, function, xlimits, ylimits, evaluation, options, default_points: int):
    """The variables' names, the grid's coordinates and the values there (NaN where not
    real); None when a range is not of the right form."""
    from norvex.core.libraries import numpy as np
    from norvex.graphics.sampling import numeric_function

    x_span = building.plot_range(xlimits, evaluation, builtin.get_name())
    y_span = building.plot_range(ylimits, evaluation, builtin.get_name()) if x_span else None
    if y_span is None:
        return None
    setting = builtin.get_option(options, "PlotPoints", evaluation)
    count = (
        setting.value if type(setting) is Integer and 2 < setting.value <= 400 else default_points
    )
    names = [x_span[0], y_span[0]]
    xs = np.linspace(x_span[1], x_span[2], count)
    ys = np.linspace(y_span[1], y_span[2], count)
    gx, gy = np.meshgrid(xs, ys)
    held = building.held_value(function, names, evaluation)
    return names, held, xs, ys, gx, gy, numeric_function(held, names, evaluation)(gx, gy)


def _rule(name: str, value) -> Expression:
    return Expression("System`Rule", Symbol("System`" + name), value)


class Plot3D(Builtin):
    """`Plot3D[f, {x, xmin, xmax}, {y, ymin, ymax}]`: the surface of height `f` over the
    rectangle of `x` and `y`.

    >> Plot3D[Sin[x y], {x, 0, 3}, {y, 0, 3}]
    -Graphics3D-
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "surface of a function of two variables"
    messages = building.PLOT_MESSAGES
    options = _SURFACE_OPTIONS

    def eval(self, function, xlimits, ylimits, evaluation, options=None):
        "Plot3D[function_, xlimits_, ylimits_, OptionsPattern[Plot3D]]"
        from norvex.core.libraries import numpy as np
        from norvex.graphics.sampling import value_range

        grid = _grid(self, function, xlimits, ylimits, evaluation, options, 30)
        if grid is None:
            return None
        _, _, xs, ys, gx, gy, values = grid
        rows, columns = values.shape
        points = np.column_stack([gx.ravel(), gy.ravel(), values.ravel()])
        finite = np.isfinite(points[:, 2])
        quads = []
        for i in range(rows - 1):
            for j in range(columns - 1):
                corners = [i * columns + j, i * columns + j + 1, (i + 1) * columns + j + 1]
                corners.append((i + 1) * columns + j)
                if finite[corners].all():
                    quads.append(ListExpression(*(Integer(c + 1) for c in corners)))
        shown = np.where(finite, points[:, 2], 0.0)
        coordinates = building.point_list(np.column_stack([points[:, :2], shown]))
        surface = Expression(
            "System`GraphicsComplex",
            coordinates,
            Expression("System`Polygon", ListExpression(*quads)),
        )
        style = [building.colour(0)]
        extent = value_range(values.ravel()) or (0.0, 1.0)
        rules = [
            _rule(
                "PlotRange",
                ListExpression(
                    building.real_pair(xs[0], xs[-1]),
                    building.real_pair(ys[0], ys[-1]),
                    building.real_pair(*extent),
                ),
            )
        ]
        rules += building.passed_options(self, options, evaluation)
        return Expression("System`Graphics3D", ListExpression(*style, surface), *rules)


def _shades(values: np.ndarray) -> ListExpression:
    """The values scaled to grey levels from 0 to 1 (0 where not real)."""
    from norvex.core.libraries import numpy as np
    from norvex.graphics.sampling import value_range

    extent = value_range(values.ravel()) or (0.0, 1.0)
    low, high = extent
    scaled = np.clip((values - low) / (high - low), 0.0, 1.0)
    scaled = np.where(np.isfinite(scaled), scaled, 0.0)
    return ListExpression(
        *(ListExpression(*(Real(round(float(v), 4)) for v in row)) for row in scaled)
    )


def _raster(values, xs, ys) -> Expression:
    corners = ListExpression(building.real_pair(xs[0], ys[0]), building.real_pair(xs[-1], ys[-1]))
    return Expression("System`Raster", _shades(values), corners)


def _frame_rules(builtin, options, evaluation, xs, ys) -> list:
    rules = [
        _rule("Frame", Symbol("System`True")),
        _rule("AspectRatio", Integer(1)),
        _rule(
            "PlotRange",
            ListExpression(building.real_pair(xs[0], xs[-1]), building.real_pair(ys[0], ys[-1])),
        ),
    ]
    given = building.passed_options(builtin, options, evaluation)
    names = {rule.elements[0].get_name() for rule in given}
    return [r for r in rules if r.elements[0].get_name() not in names] + given


class DensityPlot(Builtin):
    """`DensityPlot[f, {x, xmin, xmax}, {y, ymin, ymax}]`: the values of `f` over the rectangle
    as shades of colour.

    >> DensityPlot[x y, {x, 0, 1}, {y, 0, 1}]
    -Graphics-
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "shades of the values of a function of two variables"
    messages = building.PLOT_MESSAGES
    options = _SURFACE_OPTIONS

    def eval(self, function, xlimits, ylimits, evaluation, options=None):
        "DensityPlot[function_, xlimits_, ylimits_, OptionsPattern[DensityPlot]]"
        grid = _grid(self, function, xlimits, ylimits, evaluation, options, 60)
        if grid is None:
            return None
        _, _, xs, ys, _, _, values = grid
        return Expression(
            "System`Graphics",
            _raster(values, xs, ys),
            *_frame_rules(self, options, evaluation, xs, ys),
        )


def _contour_levels(setting, values: np.ndarray, evaluation) -> list[float]:
    """The heights of the contour lines: `Contours -> n` evenly spaced ones, or those listed."""
    from norvex.core.libraries import numpy as np
    from norvex.graphics.sampling import value_range

    extent = value_range(values.ravel())
    if extent is None:
        return []
    if setting is not None and setting.has_form("List", None):
        return [
            v for v in (building.number(e, evaluation) for e in setting.elements) if v is not None
        ]
    count = setting.value if type(setting) is Integer and 0 < setting.value <= 100 else 10
    low, high = extent
    return list(np.linspace(low, high, count + 2)[1:-1])


class ContourPlot(Builtin):
    """`ContourPlot[f, {x, xmin, xmax}, {y, ymin, ymax}]`: lines along which `f` is constant,
    over its shades; `ContourPlot[lhs == rhs, …]` the curve where the equation holds.
    `Contours -> n` or a list of heights.

    >> ContourPlot[x^2 + y^2 == 1, {x, -1, 1}, {y, -1, 1}]
    -Graphics-
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    summary_text = "contour lines of a function of two variables"
    messages = building.PLOT_MESSAGES
    options = _SURFACE_OPTIONS

    def eval(self, function, xlimits, ylimits, evaluation, options=None):
        "ContourPlot[function_, xlimits_, ylimits_, OptionsPattern[ContourPlot]]"
        from norvex.core.libraries import imported
        from norvex.core.libraries import numpy as np

        contourpy = imported("contourpy")

        equation = function.has_form("Equal", 2)
        if equation:
            function = Expression("System`Subtract", *function.elements)
        grid = _grid(self, function, xlimits, ylimits, evaluation, options, 60)
        if grid is None:
            return None
        _, _, xs, ys, gx, gy, values = grid
        levels = (
            [0.0]
            if equation
            else _contour_levels(
                self.get_option(options, "Contours", evaluation), values, evaluation
            )
        )
        generator = contourpy.contour_generator(gx, gy, np.ma.masked_invalid(values))
        primitives = [] if equation else [_raster(values, xs, ys)]
        line_colour = building.colour(0) if equation else Expression("System`GrayLevel", Real(0.2))
        primitives.append(line_colour)
        for level in levels:
            primitives += building.lines([run for run in generator.lines(level) if len(run) > 1])
        return Expression(
            "System`Graphics",
            ListExpression(*primitives),
            *_frame_rules(self, options, evaluation, xs, ys),
        )
