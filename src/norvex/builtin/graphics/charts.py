"""Charts of data: `Histogram` and `BarChart`, drawn as rectangles."""

from norvex.builtin.graphics import building
from norvex.core.atoms import Integer, Rational, Real
from norvex.core.attributes import A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol

_CHART_OPTIONS = {
    "ChartStyle": "Automatic",
    "ChartLabels": "None",
    "AxesLabel": "None",
    "PlotLabel": "None",
    "ImageSize": "Automatic",
    "Frame": "False",
    "GridLines": "None",
    "AspectRatio": "Automatic",
}
_MESSAGES = {"ldata": "`1` is not a valid dataset or list of datasets."}


def _reals(data, evaluation) -> list[float] | None:
    """The real values of the list `data`; None when it is not a list of numeric values."""
    if not data.has_form("List", None):
        return None
    values = [
        float(e.value)
        if isinstance(e, (Integer, Rational, Real))
        else building.number(e, evaluation)
        for e in data.elements
    ]
    return None if None in values else values


def _bars(builtin, edges_and_heights, options, evaluation, labels=None, ticks=True):
    """A Graphics of bars: `(left, right, height)` each, in the chart's style."""
    setting = builtin.get_option(options, "ChartStyle", evaluation)
    style = building.styles(setting, 1)[0]
    edge = Expression("System`EdgeForm", Expression("System`GrayLevel", Real(0.35)))
    rectangles = [
        Expression(
            "System`Rectangle",
            building.real_pair(left, 0.0),
            building.real_pair(right, height),
        )
        for left, right, height in edges_and_heights
    ]
    primitives = [*style, edge, *rectangles]
    if labels:
        primitives.append(Expression("System`GrayLevel", Integer(0)))
        heights = [h for _, _, h in edges_and_heights] or [1.0]
        below = -0.05 * (max(heights) - min(0.0, min(heights)) or 1.0)
        for (left, right, _), label in zip(edges_and_heights, labels, strict=False):
            position = building.real_pair((left + right) / 2, below)
            primitives.append(Expression("System`Text", label, position))
    rules = [
        Expression("System`Rule", Symbol("System`Axes"), Symbol("System`True")),
        Expression("System`Rule", Symbol("System`AspectRatio"), Real(0.6180339887498948)),
    ]
    if not ticks:
        none_automatic = ListExpression(Symbol("System`None"), Symbol("System`Automatic"))
        rules.append(Expression("System`Rule", Symbol("System`Ticks"), none_automatic))
    rules += building.passed_options(builtin, options, evaluation)
    return Expression("System`Graphics", ListExpression(*primitives), *rules)


class Histogram(Builtin):
    """`Histogram[data]`: bars counting how many values fall in each bin (bins chosen from the
    data); `Histogram[data, n]` about `n` bins, `Histogram[data, {dx}]` bins of width `dx`.

    >> Histogram[{1, 2, 2, 3, 3, 3}]
    -Graphics-
    """

    attributes = A_PROTECTED
    summary_text = "histogram of values"
    messages = _MESSAGES
    options = _CHART_OPTIONS

    def eval(self, data, evaluation, options=None):
        "Histogram[data_, OptionsPattern[Histogram]]"
        return self._histogram(data, "auto", evaluation, options)

    def eval_bins(self, data, bins, evaluation, options=None):
        "Histogram[data_, bins_, OptionsPattern[Histogram]]"
        from norvex.core.libraries import numpy as np

        if type(bins) is Integer and bins.value > 0:
            return self._histogram(data, bins.value, evaluation, options)
        if bins.has_form("List", 1):
            width = building.number(bins.elements[0], evaluation)
            values = _reals(data, evaluation)
            if width and width > 0 and values:
                start = np.floor(min(values) / width) * width
                # bins are half open, [a, a + dx): the largest value starts the last one
                stop = np.floor(max(values) / width) * width + width
                edges = np.arange(start, stop + width / 2, width)
                return self._histogram(data, edges, evaluation, options)
        return None

    def _histogram(self, data, bins, evaluation, options):
        from norvex.core.libraries import numpy as np

        values = _reals(data, evaluation)
        if not values:
            evaluation.message("Histogram", "ldata", data)
            return None
        counts, edges = np.histogram(values, bins=bins)
        bars = [
            (float(a), float(b), float(c))
            for a, b, c in zip(edges, edges[1:], counts, strict=False)
        ]
        return _bars(self, bars, options, evaluation)


class BarChart(Builtin):
    """`BarChart[{y1, y2, …}]`: a bar of height `yi` for each value; `ChartLabels -> {…}`
    names them.

    >> BarChart[{3, 1, 2}]
    -Graphics-
    """

    attributes = A_PROTECTED
    summary_text = "bar chart of values"
    messages = _MESSAGES
    options = _CHART_OPTIONS

    def eval(self, data, evaluation, options=None):
        "BarChart[data_, OptionsPattern[BarChart]]"
        values = _reals(data, evaluation)
        if values is None:
            evaluation.message("BarChart", "ldata", data)
            return None
        labels = self.get_option(options, "ChartLabels", evaluation)
        labels = (
            list(labels.elements) if labels is not None and labels.has_form("List", None) else None
        )
        bars = [(i + 0.6, i + 1.4, v) for i, v in enumerate(values)]
        return _bars(self, bars, options, evaluation, labels, ticks=False)
