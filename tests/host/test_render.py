"""Rendering pictures with matplotlib, and Export writing them: each picture is a valid,
non-empty image of its format."""

import pytest

from norvex.session import Session

pytest.importorskip("matplotlib")

from norvex.graphics.render import render, to_png, to_svg  # noqa: E402

PICTURES = [
    'Plot[{Sin[x], Tan[x]}, {x, 0, 6}, PlotLegends -> "Expressions", AxesLabel -> {"x", "y"}]',
    "Graphics[{Red, Disk[{0, 0}, 1], Blue, Thickness[0.01], Circle[{1, 1}, 0.5], Green, "
    'Polygon[{{2, 0}, {3, 0}, {2.5, 1}}], Black, Text["hi", {0, 1.3}], Arrow[{{-1, -1}, {0, 0}}], '
    "PointSize[0.03], Point[{{1, -1}, {2, -1}}], Opacity[0.5], Rectangle[{-2, -2}, {-1, -1}]}]",
    "ParametricPlot[{Cos[3 t], Sin[2 t]}, {t, 0, 2 Pi}]",
    "PolarPlot[Sin[3 t], {t, 0, Pi}]",
    "ListLinePlot[{1, 3, 2, 4}]",
    "Plot3D[Sin[x y], {x, 0, 3}, {y, 0, 3}]",
    "ContourPlot[Sin[x] Cos[y], {x, 0, 6}, {y, 0, 6}]",
    "DensityPlot[x y, {x, 0, 1}, {y, 0, 1}]",
    "Histogram[{1, 2, 2, 3, 3, 3}]",
    'BarChart[{3, 1, 2}, ChartLabels -> {"a", "b", "c"}]',
    # a malformed primitive is passed over; the rest is drawn
    "Graphics[{Line[x], Disk[{0, 0}]}]",
]


@pytest.mark.parametrize("text", PICTURES)
def test_each_picture_renders_to_png_svg_and_pdf(text):
    picture = Session().evaluate(text)
    png = to_png(picture)
    assert png.startswith(b"\x89PNG\r\n\x1a\n") and len(png) > 2000
    assert to_svg(picture).lstrip().startswith("<?xml") and "<svg" in to_svg(picture)
    assert render(picture, "pdf").startswith(b"%PDF")


def test_what_is_no_picture_is_refused():
    with pytest.raises(ValueError):
        to_png(Session().evaluate("x + 1"))


@pytest.mark.parametrize(
    "ending, magic", [("png", b"\x89PNG"), ("svg", b"<?xml"), ("pdf", b"%PDF")]
)
def test_export_writes_a_picture_and_gives_the_file_name(tmp_path, ending, magic):
    session = Session()
    path = tmp_path / f"plot.{ending}"
    assert session.run(f'Export["{path}", Plot[x^2, {{x, -1, 1}}]]') == str(path)
    assert path.read_bytes().startswith(magic)


def test_export_of_an_expression_as_text(tmp_path):
    session = Session()
    session.run(f'Export["{tmp_path / "a.txt"}", x^2 + 1]')
    session.run(f'Export["{tmp_path / "a.m"}", x^2 + 1]')
    assert (tmp_path / "a.txt").read_text() == "1 + x ^ 2\n"
    assert (tmp_path / "a.m").read_text() == "1 + x^2\n"


@pytest.mark.parametrize(
    "text, message",
    [
        (
            'Export["/nonexistent/dir/a.png", Graphics[Disk[]]]',
            "Export::noopen: Cannot open /nonexistent/dir/a.png.",
        ),
        ('Export["a.png", x]', "Export::type: x cannot be exported to the PNG format."),
        ('Export["a.xyz", x]', "Export::infer: Cannot infer format of file a.xyz."),
        ("Export[3, x]", "Export::chtype: First argument 3 is not a valid file specification."),
        ('Export["a", x, "Nope"]', "Export::fmtnosup: Nope is not a supported Export format."),
    ],
)
def test_export_failures_give_a_message_and_failed(text, message):
    session = Session()
    assert session.run(text) == "$Failed"
    assert session.messages == [message]
