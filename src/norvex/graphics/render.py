"""Drawing graphics expressions with matplotlib.

A `Graphics` expression is walked as the language defines it: a list opens a scope in which
directives (colours, thickness, point size, opacity, dashing, edge and face forms) apply to the
primitives after them; `GraphicsComplex` gives its primitives' indices coordinates. Anything
that is not a primitive or directive is passed over, so a malformed picture still draws what it
can. Figures are made without pyplot, so drawing keeps no state between pictures.
"""

import colorsys
import io
from dataclasses import dataclass, replace

from norvex.core.atoms import Integer, Rational, Real
from norvex.core.expression import Expression
from norvex.core.libraries import imported
from norvex.core.symbols import Symbol

# The picture's width in inches and its resolution; ImageSize -> n asks for n pixels.
WIDTH_INCHES = 6.0
DPI = 100
FORMATS = ("png", "svg", "pdf", "jpg")

_DEFAULT_COLOUR = (0.0, 0.0, 0.0)


@dataclass(frozen=True)
class _Style:
    colour: tuple = _DEFAULT_COLOUR
    opacity: float = 1.0
    thickness: float = 1.5  # points
    point_size: float = 5.0  # points
    dashes: tuple | None = None
    edge: tuple | None = None
    face: tuple | None = None


def _number(element) -> float | None:
    if isinstance(element, (Integer, Rational, Real)):
        return float(element.value)
    return None


def _numbers(element) -> list | None:
    """A nested list of numbers as nested Python lists; None when anything else is inside."""
    if element.has_form("List", None):
        items = [_numbers(e) for e in element.elements]
        return None if any(i is None for i in items) else items
    return _number(element)


def colour_of(element) -> tuple | None:
    """(r, g, b, a) of a colour directive, None for anything else."""
    values = [_number(e) for e in element.elements] if isinstance(element, Expression) else []
    if None in values:
        return None
    if element.has_form("RGBColor", 3, 4):
        r, g, b, *a = values
        return (r, g, b, a[0] if a else 1.0)
    if element.has_form("GrayLevel", 1, 2):
        g, *a = values
        return (g, g, g, a[0] if a else 1.0)
    if element.has_form("Hue", 1, 4):
        h, s, b, *a = values + [1.0, 1.0][len(values) - 1 :]
        r, g, b = colorsys.hsv_to_rgb(h % 1.0, s, b)
        return (r, g, b, a[0] if a else 1.0)
    return None


def _styled(style: _Style, directive, width_points: float) -> _Style | None:
    """`style` changed by `directive`; None when `directive` is none."""
    found = colour_of(directive)
    if found is not None:
        return replace(style, colour=found[:3], opacity=found[3] if len(found) > 3 else 1.0)
    if not isinstance(directive, Expression) or not directive.elements:
        return None
    head = directive.get_head_name()[len("System`") :]
    value = _number(directive.elements[0])
    if head == "Directive":
        for inner in directive.elements:
            style = _styled(style, inner, width_points) or style
        return style
    if head in ("EdgeForm", "FaceForm"):
        inner = colour_of(directive.elements[0])
        key = "edge" if head == "EdgeForm" else "face"
        return replace(style, **{key: inner[:3] if inner else None})
    if value is None:
        dashes = _numbers(directive.elements[0]) if head == "Dashing" else None
        if isinstance(dashes, list):
            return replace(style, dashes=tuple(max(d * width_points, 0.5) for d in dashes))
        return None
    if head == "Thickness":
        return replace(style, thickness=value * width_points)
    if head == "AbsoluteThickness":
        return replace(style, thickness=value)
    if head == "PointSize":
        return replace(style, point_size=value * width_points)
    if head == "AbsolutePointSize":
        return replace(style, point_size=value)
    if head == "Opacity":
        return replace(style, opacity=value)
    if head == "Dashing":
        return replace(style, dashes=(value * width_points, value * width_points))
    return None


def _text(element) -> str:
    from norvex.core.forms import format_expr

    text = element.get_string_value()
    return text if text is not None else format_expr(element, "OutputForm")


class _Drawer:
    """Draws the primitives of one picture onto matplotlib axes (2D or 3D)."""

    def __init__(self, axes, three_d: bool, width_points: float):
        self.axes = axes
        self.three_d = three_d
        self.width_points = width_points

    def draw(self, element, style: _Style, coordinates=None) -> None:
        if element.has_form("List", None):
            for item in element.elements:
                changed = _styled(style, item, self.width_points)
                if changed is None:
                    self.draw(item, style, coordinates)
                else:
                    style = changed
            return None
        if element.has_form("GraphicsComplex", 2):
            points = _numbers(element.elements[0])
            if isinstance(points, list):
                self.draw(element.elements[1], style, points)
            return None
        if isinstance(element, Expression) and element.elements:
            method = getattr(self, "_" + element.get_head_name()[len("System`") :].lower(), None)
            if method is not None:
                try:
                    method(element, style, coordinates)
                except (TypeError, ValueError, IndexError):
                    pass  # a malformed primitive is passed over
        return None

    @staticmethod
    def _points(element, coordinates) -> list | None:
        """The coordinates in `element`; inside a GraphicsComplex its indices resolved."""
        values = _numbers(element)
        if coordinates is None or values is None:
            return values

        def resolve(value):
            if isinstance(value, list):
                return [resolve(item) for item in value]
            return coordinates[int(value) - 1]

        return resolve(values)

    @staticmethod
    def _runs(points) -> list:
        """A list of points, or a list of such lists, as a list of runs."""
        if points and isinstance(points[0], list) and points[0] and isinstance(points[0][0], list):
            return points
        return [points]

    def _colour(self, style: _Style, colour=None) -> tuple:
        return (*(colour or style.colour), style.opacity)

    def _line(self, element, style, coordinates) -> None:
        for run in self._runs(self._points(element.elements[0], coordinates)):
            columns = list(zip(*run, strict=True))
            self.axes.plot(
                *columns,
                color=self._colour(style),
                linewidth=style.thickness,
                dashes=style.dashes or (None, None),
                solid_capstyle="round",
            )

    def _arrow(self, element, style, coordinates) -> None:
        self._line(element, style, coordinates)
        run = self._runs(self._points(element.elements[0], coordinates))[-1]
        if len(run) >= 2 and not self.three_d:
            (x0, y0), (x1, y1) = run[-2], run[-1]
            self.axes.annotate(
                "",
                xy=(x1, y1),
                xytext=(x0, y0),
                arrowprops={
                    "arrowstyle": "-|>",
                    "color": self._colour(style),
                    "lw": style.thickness,
                    "mutation_scale": 18,
                },
            )

    def _point(self, element, style, coordinates) -> None:
        points = self._points(element.elements[0], coordinates)
        if points and not isinstance(points[0], list):
            points = [points]
        columns = list(zip(*points, strict=True))
        self.axes.scatter(*columns, s=style.point_size**2, color=self._colour(style), linewidths=0)

    def _polygon(self, element, style, coordinates) -> None:
        face = self._colour(style, style.face)
        edge = self._colour(style, style.edge) if style.edge else "none"
        runs = self._runs(self._points(element.elements[0], coordinates))
        if self.three_d:
            self._surface(runs, face, edge)
            return
        Polygon = imported("matplotlib.patches").Polygon

        for run in runs:
            self.axes.add_patch(Polygon(run, closed=True, facecolor=face, edgecolor=edge))

    def _surface(self, runs: list, face: tuple, edge) -> None:
        """Polygons in space, shaded by their height so that a surface shows its shape."""
        colormaps = imported("matplotlib").colormaps
        Poly3DCollection = imported("mpl_toolkits.mplot3d.art3d").Poly3DCollection

        colours = [face] * len(runs)
        if len(runs) > 1:
            heights = [sum(p[2] for p in run) / len(run) for run in runs]
            low, high = min(heights), max(heights)
            shade = colormaps["viridis"]
            colours = [shade((h - low) / (high - low) if high > low else 0.5) for h in heights]
        self.axes.add_collection3d(
            Poly3DCollection(runs, facecolors=colours, edgecolors=edge, linewidths=0.2)
        )

    def _rectangle(self, element, style, coordinates) -> None:
        Rectangle = imported("matplotlib.patches").Rectangle

        (x0, y0) = _numbers(element.elements[0])
        (x1, y1) = _numbers(element.elements[1]) if len(element.elements) > 1 else (x0 + 1, y0 + 1)
        face = self._colour(style, style.face)
        edge = self._colour(style, style.edge) if style.edge else "none"
        self.axes.add_patch(
            Rectangle((x0, y0), x1 - x0, y1 - y0, facecolor=face, edgecolor=edge, linewidth=0.6)
        )

    def _round(self, element, style, filled: bool) -> None:
        patches = imported("matplotlib.patches")
        Ellipse, Wedge = patches.Ellipse, patches.Wedge

        centre = _numbers(element.elements[0])
        radius = _numbers(element.elements[1]) if len(element.elements) > 1 else 1.0
        rx, ry = radius if isinstance(radius, list) else (radius, radius)
        colour = self._colour(style)
        if len(element.elements) > 2 and rx == ry:
            start, end = (_number(a) * 57.29577951308232 for a in element.elements[2].elements)
            patch = Wedge(centre, rx, start, end, width=None if filled else 0.0)
        else:
            patch = Ellipse(centre, 2 * rx, 2 * ry)
        patch.set_facecolor(self._colour(style, style.face) if filled else "none")
        patch.set_edgecolor(
            colour if not filled else (self._colour(style, style.edge) if style.edge else "none")
        )
        patch.set_linewidth(style.thickness)
        self.axes.add_patch(patch)

    def _circle(self, element, style, coordinates) -> None:
        self._round(element, style, False)

    def _disk(self, element, style, coordinates) -> None:
        self._round(element, style, True)

    def _text(self, element, style, coordinates) -> None:
        position = _numbers(element.elements[1]) if len(element.elements) > 1 else [0, 0]
        self.axes.text(
            *position,
            _text(element.elements[0]),
            color=self._colour(style),
            ha="center",
            va="center",
        )

    def _raster(self, element, style, coordinates) -> None:
        values = _numbers(element.elements[0])
        extent = None
        if len(element.elements) > 1:
            (x0, y0), (x1, y1) = _numbers(element.elements[1])
            extent = (x0, x1, y0, y1)
        self.axes.imshow(
            values,
            origin="lower",
            extent=extent,
            aspect="auto",
            cmap="viridis",
            interpolation="bilinear",
        )


def _options(expr) -> dict:
    options = {}
    for element in expr.elements[1:]:
        if element.has_form(("Rule", "RuleDelayed"), 2):
            options[element.elements[0].get_name()[len("System`") :]] = element.elements[1]
    return options


def _is_true(element) -> bool:
    return element is not None and element.sameQ(Symbol("System`True"))


def _figure(expr):
    """A matplotlib figure of the picture `expr` (Graphics, Graphics3D or Legended)."""
    Figure = imported("matplotlib.figure").Figure

    legend = None
    if expr.has_form("Legended", 2):
        expr, legend = expr.elements
    three_d = expr.has_form("Graphics3D", None)
    if not expr.elements or not (three_d or expr.has_form("Graphics", None)):
        raise ValueError("not a graphics expression")
    options = _options(expr)
    size = _number(options.get("ImageSize", Symbol("System`Automatic")))
    width = size / DPI if size else WIDTH_INCHES
    ratio = _number(options.get("AspectRatio", Symbol("System`Automatic")))
    plot_range = _numbers(options["PlotRange"]) if "PlotRange" in options else None
    figure = Figure(figsize=(width, width * (ratio or 0.75)), dpi=DPI)
    axes = figure.add_subplot(projection="3d" if three_d else None)
    _Drawer(axes, three_d, width * 72).draw(expr.elements[0], _Style())
    _arrange_axes(axes, options, plot_range, three_d, ratio)
    if ratio is None and not three_d:
        # true proportions: the figure takes the shape of what it shows
        (x0, x1), (y0, y1) = axes.get_xlim(), axes.get_ylim()
        shape = (y1 - y0) / (x1 - x0) if x1 > x0 else 1.0
        figure.set_size_inches(width, width * min(max(shape, 0.2), 3.0))
    if legend is not None:
        _draw_legend(axes, legend)
    if not three_d:
        figure.tight_layout()
    return figure


def _padded(low: float, high: float) -> tuple[float, float]:
    """A range with a little room on both sides, so lines at its edges stay whole."""
    pad = (high - low) * 0.02
    return low - pad, high + pad


def _arrange_axes(axes, options: dict, plot_range, three_d: bool, ratio) -> None:
    if isinstance(plot_range, list) and len(plot_range) == 2 and isinstance(plot_range[0], list):
        axes.set_xlim(*_padded(*plot_range[0]))
        axes.set_ylim(*_padded(*plot_range[1]))
    elif isinstance(plot_range, list) and len(plot_range) == 2:
        axes.set_ylim(*_padded(*plot_range))
    else:
        axes.autoscale_view()
        if not three_d:
            axes.margins(0.04)
    if not three_d and ratio is None:
        axes.set_aspect("equal", adjustable="box")
    label = options.get("PlotLabel")
    if label is not None and not label.sameQ(Symbol("System`None")):
        axes.set_title(_text(label))
    labels = options.get("AxesLabel")
    if labels is not None and labels.has_form("List", None):
        setters = (axes.set_xlabel, axes.set_ylabel) + ((axes.set_zlabel,) if three_d else ())
        for setter, text in zip(setters, labels.elements, strict=False):
            if not text.sameQ(Symbol("System`None")):
                setter(_text(text))
    if three_d:
        return
    if _is_true(options.get("GridLines")) or (
        options.get("GridLines") is not None
        and options["GridLines"].sameQ(Symbol("System`Automatic"))
    ):
        axes.grid(True, alpha=0.3)
    ticks = options.get("Ticks")
    if ticks is not None and ticks.has_form("List", 2):
        for setter, setting in zip((axes.set_xticks, axes.set_yticks), ticks.elements, strict=True):
            if setting.sameQ(Symbol("System`None")):
                setter([])
    if _is_true(options.get("Frame")):
        return
    if _is_true(options.get("Axes")):
        for side in ("top", "right"):
            axes.spines[side].set_visible(False)
        # each axis crosses the other at zero when zero is in view, else at the edge
        for side, limits in (("left", axes.get_xlim()), ("bottom", axes.get_ylim())):
            inside = min(limits) <= 0 <= max(limits)
            axes.spines[side].set_position(("data", 0) if inside else ("axes", 0))
            axes.spines[side].set_color("0.4")
    else:
        axes.set_axis_off()


def _draw_legend(axes, legend) -> None:
    Line2D = imported("matplotlib.lines").Line2D

    if not legend.has_form("LineLegend", 2):
        return
    styles, labels = legend.elements
    handles = []
    for directive, label in zip(styles.elements, labels.elements, strict=False):
        style = _styled(_Style(), directive, WIDTH_INCHES * 72) or _Style()
        handles.append(Line2D([], [], color=style.colour, linewidth=2, label=_text(label)))
    axes.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.0, 1.0), frameon=False)


def is_picture(expr) -> bool:
    """Whether `expr` is something this module draws."""
    if expr.has_form("Legended", 2):
        expr = expr.elements[0]
    return expr.has_form(("Graphics", "Graphics3D"), None) and bool(expr.elements)


def render(expr, file_format: str = "png") -> bytes:
    """The picture `expr` as the bytes of a file in `file_format` (one of FORMATS). Raises
    ValueError when `expr` is no picture or the format is unknown."""
    # matplotlib is imported where no Ctrl-C can cut its import short (see libraries.imported)
    FigureCanvasAgg = imported("matplotlib.backends.backend_agg").FigureCanvasAgg

    if file_format not in FORMATS:
        raise ValueError(f"unknown picture format {file_format!r}")
    figure = _figure(expr)
    FigureCanvasAgg(figure)
    buffer = io.BytesIO()
    figure.savefig(buffer, format="jpeg" if file_format == "jpg" else file_format)
    return buffer.getvalue()


def to_png(expr) -> bytes:
    """The picture `expr` as PNG bytes."""
    return render(expr, "png")


def to_svg(expr) -> str:
    """The picture `expr` as SVG text."""
    return render(expr, "svg").decode("utf-8")
