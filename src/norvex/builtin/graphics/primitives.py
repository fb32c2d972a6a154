"""`Graphics`, `Graphics3D` and `Show`, the primitives they hold and the directives that style
them. They are inert: a graphics expression stays as it is until it is rendered."""

from norvex.core.attributes import A_PROTECTED, A_READ_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression

# What the output forms other than FullForm and InputForm show for a picture.
_PICTURE_FORMS = ("OutputForm", "StandardForm", "TraditionalForm")


class Graphics(Builtin):
    """`Graphics[primitives, options]`: a two-dimensional picture of `primitives` (`Line`,
    `Point`, `Circle`, `Disk`, `Polygon`, `Rectangle`, `Text`, `Arrow`) styled by the directives
    before them (`RGBColor`, `Thickness`, `PointSize`, `Opacity` …) inside each list.

    >> Graphics[{Red, Disk[{0, 0}, 1]}]
    -Graphics-
    """

    attributes = A_PROTECTED | A_READ_PROTECTED
    summary_text = "two-dimensional graphics"
    options = {
        "Axes": "False",
        "AxesLabel": "None",
        "PlotLabel": "None",
        "PlotRange": "Automatic",
        "AspectRatio": "Automatic",
        "ImageSize": "Automatic",
        "Frame": "False",
        "GridLines": "None",
        "Background": "None",
    }
    formats = {(_PICTURE_FORMS, "Graphics[___]"): '"-Graphics-"'}


class Graphics3D(Builtin):
    """`Graphics3D[primitives, options]`: a three-dimensional picture of `Polygon`, `Line`,
    `Point` and `GraphicsComplex` primitives.

    >> Graphics3D[Polygon[{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}]]
    -Graphics3D-
    """

    attributes = A_PROTECTED | A_READ_PROTECTED
    summary_text = "three-dimensional graphics"
    options = {"Axes": "True", "AxesLabel": "None", "PlotLabel": "None", "PlotRange": "Automatic"}
    formats = {(_PICTURE_FORMS, "Graphics3D[___]"): '"-Graphics3D-"'}


class Legended(Builtin):
    """`Legended[graphics, legend]`: `graphics` shown with `legend` beside it."""

    summary_text = "a picture with a legend"
    formats = {(_PICTURE_FORMS, "Legended[g_, ___]"): "g"}


class LineLegend(Builtin):
    """`LineLegend[styles, labels]`: a legend naming each line style."""

    summary_text = "legend of line styles"


def _is_picture(element) -> bool:
    return element.has_form("Graphics", None) and bool(element.elements)


def _options_of(graphics) -> dict:
    """Option name (full) -> rule, in the order given."""
    rules = {}
    for element in graphics.elements[1:]:
        if element.has_form(("Rule", "RuleDelayed"), 2):
            rules[element.elements[0].get_name()] = element
    return rules


class Show(Builtin):
    """`Show[g1, g2, …, options]`: the pictures drawn on top of each other, with the options
    of the first (overridden by those given to `Show`).

    >> Show[Graphics[Point[{0, 0}]], Graphics[Line[{{0, 0}, {1, 1}}]]]
    -Graphics-
    """

    attributes = A_PROTECTED
    summary_text = "display graphics objects together"

    def eval(self, items, evaluation):
        "Show[items__]"
        items = items.get_sequence()
        pictures = [item for item in items if _is_picture(_unlegended(item))]
        rules = [item for item in items if item.has_form(("Rule", "RuleDelayed"), 2)]
        if not pictures or len(pictures) + len(rules) != len(items):
            return None
        primitives = [_unlegended(picture).elements[0] for picture in pictures]
        options = _options_of(_unlegended(pictures[0]))
        for rule in rules:
            options[rule.elements[0].get_name()] = rule
        return Expression("System`Graphics", ListExpression(*primitives), *options.values())


def _unlegended(element):
    return element.elements[0] if element.has_form("Legended", 2) else element


# Primitives and directives: inert heads with a summary each.
_INERT = {
    "Line": "line through a list of points",
    "Point": "point or points",
    "Circle": "circle, or ellipse, of given centre and radius",
    "Disk": "filled disk of given centre and radius",
    "Polygon": "filled polygon",
    "Rectangle": "filled rectangle between two corners",
    "Text": "text placed at a point",
    "Arrow": "arrow along a list of points",
    "GraphicsComplex": "primitives whose points are indices into a list of coordinates",
    "Raster": "array of grey levels or colours filling a rectangle",
    "Thickness": "line thickness as a fraction of the picture's width",
    "AbsoluteThickness": "line thickness in printer's points",
    "PointSize": "point size as a fraction of the picture's width",
    "AbsolutePointSize": "point size in printer's points",
    "Opacity": "opacity of what follows",
    "Dashing": "dashed lines",
    "Directive": "several directives taken together",
    "EdgeForm": "style of the edges of filled primitives",
    "FaceForm": "style of the faces of filled primitives",
}


def _inert_builtin(name: str, summary: str) -> type:
    return type(name, (Builtin,), {"__doc__": f"`{name}[…]`: {summary}.", "summary_text": summary})


globals().update({name: _inert_builtin(name, text) for name, text in _INERT.items()})


class RGBColor(Builtin):
    """`RGBColor[r, g, b]`, `RGBColor[r, g, b, a]`: the colour of red, green and blue parts
    from 0 to 1 (and an opacity)."""

    summary_text = "colour given by its red, green and blue parts"
    rules = {"RGBColor[{r_, g_, b_}]": "RGBColor[r, g, b]"}


class GrayLevel(Builtin):
    """`GrayLevel[g]`: the grey from 0 (black) to 1 (white)."""

    summary_text = "shade of grey"


class Hue(Builtin):
    """`Hue[h]`, `Hue[h, s, b]`: the colour of hue `h` (0 to 1 around the colour circle)."""

    summary_text = "colour given by its hue, saturation and brightness"


# The named colours, as the language names them.
_COLOURS = {
    "Red": "RGBColor[1, 0, 0]",
    "Green": "RGBColor[0, 1, 0]",
    "Blue": "RGBColor[0, 0, 1]",
    "Black": "GrayLevel[0]",
    "White": "GrayLevel[1]",
    "Gray": "GrayLevel[1/2]",
    "LightGray": "GrayLevel[17/20]",
    "Yellow": "RGBColor[1, 1, 0]",
    "Cyan": "RGBColor[0, 1, 1]",
    "Magenta": "RGBColor[1, 0, 1]",
    "Orange": "RGBColor[1, 1/2, 0]",
    "Purple": "RGBColor[1/2, 0, 1/2]",
    "Brown": "RGBColor[3/5, 2/5, 1/5]",
    "Pink": "RGBColor[1, 1/2, 1/2]",
}


def _colour_builtin(name: str, value: str) -> type:
    return type(
        name,
        (Builtin,),
        {
            "__doc__": f"`{name}`: the colour {value}.",
            "summary_text": f"the colour {name.lower()}",
            "rules": {name: value},
            "attributes": A_PROTECTED,
        },
    )


globals().update({name: _colour_builtin(name, value) for name, value in _COLOURS.items()})
