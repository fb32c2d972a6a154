"""Pictures as a user sees them: what graphics and plots print, their messages, and the data
the plots compute."""

import math

import pytest

from norvex.session import Session
from tests.language.table import language_test

PLLIM = "Plot::pllim: Range specification {x, 1} is not of the form {x, xmin, xmax}."

test_graphics_output = language_test(
    [
        ("Graphics[{Red, Disk[{0, 0}, 1]}]", "-Graphics-"),
        ("Graphics3D[Polygon[{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}]]", "-Graphics3D-"),
        (
            "InputForm[Graphics[{Blue, Point[{1, 2}]}]]",
            "Graphics[{RGBColor[0, 0, 1], Point[{1, 2}]}]",
        ),
        ("Plot[Sin[x], {x, 0, 2 Pi}]", "-Graphics-"),
        ('Plot[{Sin[x], Cos[x]}, {x, 0, 1}, PlotLegends -> {"s", "c"}]', "-Graphics-"),
        ("Plot3D[x y, {x, 0, 1}, {y, 0, 1}]", "-Graphics3D-"),
        ("Head[Plot[x, {x, 0, 1}]]", "Graphics"),
        # more samples than a picture can show are not taken
        ("Plot[Sin[x], {x, 0, 1}, PlotPoints -> 10^12]", "-Graphics-"),
        ("Plot[x, {x, 1}]", "Plot[x, {x, 1}]", [PLLIM]),
        (
            "Plot[x, {x, 2, 1}]",
            "Plot[x, {x, 2, 1}]",
            ["Plot::pllim: Range specification {x, 2, 1} is not of the form {x, xmin, xmax}."],
        ),
        (
            "ListPlot[x]",
            "ListPlot[x]",
            ["ListPlot::lpn: x is not a list of numbers or pairs of numbers."],
        ),
        (
            "InputForm[ListPlot[{1, 4, 9}]]",
            "Graphics[{{RGBColor[0.368, 0.507, 0.71], PointSize[0.012], Point[{{1., 1.}, {2., 4.}, "
            "{3., 9.}}]}}, Axes -> True, PlotRange -> {{1., 3.}, {1., 9.}}]",
        ),
        (
            "InputForm[Show[Graphics[Point[{0, 0}]], Graphics[Line[{{0, 0}, {1, 1}}]], "
            "Axes -> True]]",
            "Graphics[{Point[{0, 0}], Line[{{0, 0}, {1, 1}}]}, Axes -> True]",
        ),
        ("Show[Graphics[Point[{0, 0}]], x]", "Show[-Graphics-, x]"),
        (
            "Histogram[{a, b}]",
            "Histogram[{a, b}]",
            ["Histogram::ldata: {a, b} is not a valid dataset or list of datasets."],
        ),
        ("Red", "RGBColor[1, 0, 0]"),
    ]
)


def _lines(session: Session, text: str) -> list:
    """The runs of points of the lines a plot draws, as lists of (x, y) floats."""
    picture = session.evaluate(text)
    found = []

    def walk(element):
        if element.has_form("Line", 1):
            found.append(
                [tuple(p.elements[i].value for i in range(2)) for p in element.elements[0].elements]
            )
        elif element.has_form("List", None):
            for item in element.elements:
                walk(item)

    walk(picture.elements[0])
    return found


def test_a_plot_is_broken_at_poles_and_samples_densely_where_it_bends():
    session = Session()
    runs = _lines(session, "Plot[Tan[x], {x, 0, 6}]")
    assert len(runs) == 3  # poles at Pi/2 and 3 Pi/2
    assert all(abs(y - math.tan(x)) < 1e-9 for run in runs for x, y in run)
    (steep,) = [run for run in runs if run[0][0] < 1]
    near_pole = [x for x, _ in steep if x > 1.4]
    middle = [x for x, _ in steep if 0.4 < x < 0.6]
    assert len(near_pole) > 2 * len(middle)


def test_a_plot_leaves_out_where_the_function_is_not_real():
    session = Session()
    runs = _lines(session, "Plot[Sqrt[x], {x, -1, 1}]")
    assert len(runs) == 1
    xs = [x for x, _ in runs[0]]
    assert min(xs) >= 0 and max(xs) == pytest.approx(1.0)


def test_a_plot_of_a_function_defined_by_the_user_is_sampled_through_the_evaluator():
    session = Session()
    session.evaluate("g[x_?NumericQ] := If[x < 0, -x, x^2]")
    (run,) = _lines(session, "Plot[g[x], {x, -1, 1}]")
    assert all(y == pytest.approx(-x if x < 0 else x * x) for x, y in run)
    assert session.messages == []


def test_the_curve_of_an_equation_lies_where_it_holds():
    session = Session()
    runs = _lines(session, "ContourPlot[x^2 + y^2 == 1, {x, -2, 2}, {y, -2, 2}]")
    points = [p for run in runs for p in run]
    assert len(points) > 40
    assert all(abs((x * x + y * y) ** 0.5 - 1) < 0.02 for x, y in points)


def test_a_parametric_plot_follows_its_curve():
    session = Session()
    runs = _lines(session, "ParametricPlot[{Cos[t], Sin[t]}, {t, 0, 2 Pi}]")
    assert all(abs(x * x + y * y - 1) < 1e-9 for run in runs for x, y in run)


def _rectangles(session: Session, text: str) -> list:
    picture = session.evaluate(text)
    return [
        tuple(tuple(c.value for c in corner.elements) for corner in element.elements)
        for element in picture.elements[0].elements
        if element.has_form("Rectangle", 2)
    ]


def test_histogram_bars_count_the_values_in_each_bin():
    heights = [top[1] for _, top in _rectangles(Session(), "Histogram[{1, 2, 2, 3, 3, 3}, {1}]")]
    assert heights == [1.0, 2.0, 3.0]


def test_bar_chart_bars_stand_on_the_axis_one_apart():
    bars = _rectangles(Session(), "BarChart[{3, 1}]")
    assert bars == [((0.6, 0.0), (1.4, 3.0)), ((1.6, 0.0), (2.4, 1.0))]
