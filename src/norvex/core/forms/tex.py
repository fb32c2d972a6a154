"""Rendering boxes as TeX, the text of TeXForm: `\\frac{x^2}{3}`, `\\sin (x)`, Greek
letters as their macros, matrices as `\\left( \\begin{array}{cc} ... \\end{array} \\right)`."""

import re

from norvex.core.atoms import String
from norvex.core.expression import Expression
from norvex.core.forms.render import TRANSPARENT_BOXES, box_text, function_call_parts
from norvex.core.symbols import BaseElement

_GREEK = {
    "α": "alpha", "β": "beta", "γ": "gamma", "δ": "delta", "ε": "epsilon", "ζ": "zeta",
    "η": "eta", "θ": "theta", "ι": "iota", "κ": "kappa", "λ": "lambda", "μ": "mu", "ν": "nu",
    "ξ": "xi", "π": "pi", "ρ": "rho", "σ": "sigma", "τ": "tau", "υ": "upsilon", "φ": "phi",
    "ϕ": "phi", "χ": "chi", "ψ": "psi", "ω": "omega", "Γ": "Gamma", "Δ": "Delta",
    "Θ": "Theta", "Λ": "Lambda", "Ξ": "Xi", "Π": "Pi", "Σ": "Sigma", "Υ": "Upsilon",
    "Φ": "Phi", "Ψ": "Psi", "Ω": "Omega",
}  # fmt: skip
_SYMBOLS = {"Pi": "\\pi", "E": "e", "I": "i", "Infinity": "\\infty", "Degree": "{}^{\\circ}"}
_FUNCTIONS = {
    name: "\\" + name.lower()
    for name in (
        "Sin", "Cos", "Tan", "Cot", "Sec", "Csc", "Sinh", "Cosh", "Tanh", "Coth", "Log",
        "Exp", "Max", "Min", "Det", "Gcd", "ArcSin", "ArcCos", "ArcTan", "Lim", "Sup", "Inf",
    )
}  # fmt: skip
_OPERATORS = {
    "+": "+", "-": "-", "->": "\\to ", ":>": ":\\to ", "==": "=", "!=": "\\neq ",
    "<=": "\\leq ", ">=": "\\geq ", "<": "<", ">": ">", "&&": "\\land ", "||": "\\lor ",
    "!": "!", ",": ",", "=": "=", ":=": ":=", "/": "/", "^": "\\wedge ", "{": "\\{",
    "}": "\\}", "×": "\\times ", ";": ";", "===": "\\equiv ", "=!=": "\\not\\equiv ",
    "<>": "\\diamond ", "/.": "/.", "|": "|", "&": "\\&", "@@": "@@", "/@": "/@",
    "_": "\\_", "__": "\\_\\_", "___": "\\_\\_\\_", "_.": "\\_.", "*": "*",
}  # fmt: skip
# a number as InputForm (2.5*^20) or OutputForm (2.5 × 10 ^ 20) writes it
_NUMBER = re.compile(r"^(-?\d+\.?\d*)(?:(?:\*\^| × 10 \^ )(-?\d+))?$")
_NAME = re.compile(r"^[A-Za-z$\u0370-\u03ff][A-Za-z0-9$`\u0370-\u03ff]*$")
_TEXT_SPECIALS = {
    "\\": "\\textbackslash{}", "{": "\\{", "}": "\\}", "$": "\\$", "&": "\\&", "#": "\\#",
    "^": "\\textasciicircum{}", "_": "\\_", "%": "\\%", "~": "\\textasciitilde{}",
}  # fmt: skip


def _text(text: str) -> str:
    return "\\text{" + "".join(_TEXT_SPECIALS.get(char, char) for char in text) + "}"


def _name(text: str) -> str:
    if text in _SYMBOLS:
        return _SYMBOLS[text]
    if len(text) == 1:
        return "\\" + _GREEK[text] if text in _GREEK else text
    if all(char in _GREEK for char in text):
        return " ".join("\\" + _GREEK[char] for char in text)
    return _text(text)


def _string(text: str) -> str:
    text = box_text(text)
    if text.strip() == "" and text:
        return " "
    stripped = text.strip()
    if stripped in _OPERATORS:
        return _OPERATORS[stripped]
    number = _NUMBER.match(stripped)
    if number:
        mantissa, exponent = number.groups()
        return mantissa if exponent is None else f"{mantissa}\\times 10^{{{exponent}}}"
    if _NAME.match(stripped):
        return _name(stripped)
    return _text(text)


def _braced(boxes: BaseElement) -> str:
    return "{" + render_tex(boxes) + "}"


def _script(boxes: BaseElement) -> str:
    """A sub- or superscript: one character as it is, more in braces."""
    text = render_tex(boxes)
    return text if len(text) == 1 else "{" + text + "}"


def _grid(rows) -> str:
    width = max((len(row.elements) for row in rows), default=0)
    lines = " \\\\\n ".join(" & ".join(render_tex(cell) for cell in row.elements) for row in rows)
    return f"\\begin{{array}}{{{'c' * width}}}\n {lines}\n\\end{{array}}"


def _named_function(children) -> tuple[str, str] | None:
    """(macro, argument text) when the children of a RowBox call a function TeX names,
    such as `\\sin`."""
    call = function_call_parts(children)
    if call is None or not isinstance(call[0], String):
        return None
    shown = _FUNCTIONS.get(box_text(call[0].value))
    if shown is None:
        return None
    inner = "".join(render_tex(child) for child in call[1])
    return shown, f"\\left({inner}\\right)" if "frac" in inner else f"({inner})"


def _power(base: BaseElement, exponent: BaseElement) -> str:
    """A power; a named function's power goes on its name: `\\sin ^2(x)`."""
    if base.has_form("RowBox", 1) and base.elements[0].has_form("List", None):
        named = _named_function(base.elements[0].elements)
        if named is not None:
            return f"{named[0]} ^{_script(exponent)}{named[1]}"
    return f"{render_tex(base)}^{_script(exponent)}"


def _arguments(boxes: tuple) -> list[BaseElement]:
    """The argument boxes of a call, without the comma boxes between them."""
    return [box for box in boxes if box.get_string_value() != ", "]


def _bounds(boxes: BaseElement) -> tuple[str, str, str] | None:
    """(variable, lower, upper) of an iterator's boxes {x, a, b}; None for another shape."""
    if not boxes.has_form("RowBox", 1) or not boxes.elements[0].has_form("List", None):
        return None
    children = boxes.elements[0].elements
    if not children or children[0].get_string_value() != "{":
        return None
    parts = _arguments(children[1:-1])
    if len(parts) != 3:
        return None
    variable, lower, upper = (render_tex(part) for part in parts)
    return variable, lower, upper


def _big_operator(name: str, arguments: list[BaseElement]) -> str | None:
    """Integrals, sums and products in their notation: `\\int f \\, dx`, `\\sum_{k=1}^{n} f`."""
    if len(arguments) != 2:
        return None
    body, iterator = render_tex(arguments[0]), arguments[1]
    bounds = _bounds(iterator)
    if name == "Integrate":
        if bounds is None:
            return f"\\int {body} \\, d{render_tex(iterator)}"
        variable, lower, upper = bounds
        return f"\\int_{{{lower}}}^{{{upper}}} {body} \\, d{variable}"
    if name in ("Sum", "Product") and bounds is not None:
        variable, lower, upper = bounds
        symbol = "\\sum" if name == "Sum" else "\\prod"
        return f"{symbol}_{{{variable}={lower}}}^{{{upper}}} {body}"
    return None


def _children(boxes: BaseElement) -> tuple | None:
    if boxes.has_form("RowBox", 1) and boxes.elements[0].has_form("List", None):
        return boxes.elements[0].elements
    return None


def _derivative(children) -> str | None:
    """f' for the children of the boxes of Derivative[n][f]: primes up to three, else the
    order in parentheses."""
    outer = function_call_parts(children)
    if outer is None or not outer[0].has_form("RowBox", 1):
        return None
    inner = function_call_parts(outer[0].elements[0].elements)
    if inner is None or inner[0].get_string_value() != "Derivative" or len(inner[1]) != 1:
        return None
    order = inner[1][0].get_string_value()
    if order is None or not order.isdigit() or len(outer[1]) != 1:
        return None
    function = render_tex(outer[1][0])
    count = int(order)
    return function + ("'" * count if count <= 3 else f"^{{({count})}}")


def _row(children) -> str:
    named = _named_function(children)
    if named is not None:
        return f"{named[0]} {named[1]}"
    call = function_call_parts(children)
    if call is not None and isinstance(call[0], String):
        name = box_text(call[0].value)
        if name == "Abs" and len(call[1]) == 1:
            return f"\\left| {render_tex(call[1][0])}\\right|"
        shown = _big_operator(name, _arguments(call[1]))
        if shown is not None:
            return shown
    head_children = _children(call[0]) if call is not None else None
    primed = _derivative(head_children) if head_children is not None else None
    if call is not None and primed is not None:
        return f"{primed}({''.join(render_tex(child) for child in call[1])})"
    derivative = _derivative(children)
    if derivative is not None:
        return derivative
    if call is not None:
        inner = "".join(render_tex(child) for child in call[1])
        return f"{render_tex(call[0])}({inner})"
    if (
        len(children) == 3
        and children[0].get_string_value() == "("
        and children[2].get_string_value() == ")"
    ):
        inner = render_tex(children[1])
        if children[1].get_head_name() == "System`GridBox":
            return f"\\left(\n{inner}\n\\right)"
        if "\\frac" in inner or "array" in inner:
            return f"\\left({inner}\\right)"
        return f"({inner})"
    return "".join(render_tex(child) for child in children)


def render_tex(boxes: BaseElement) -> str:
    """The TeX of `boxes`."""
    if isinstance(boxes, String):
        return _string(boxes.value)
    if not isinstance(boxes, Expression):
        return _text(str(boxes))
    name = boxes.get_head_name()
    elements = boxes.elements
    if name == "System`List":
        return "".join(render_tex(element) for element in elements)
    if name == "System`RowBox" and len(elements) == 1:
        children = elements[0].elements if elements[0].has_form("List", None) else elements
        return _row(children)
    if name == "System`FractionBox" and len(elements) == 2:
        return f"\\frac{_braced(elements[0])}{_braced(elements[1])}"
    if name == "System`SuperscriptBox" and len(elements) == 2:
        return _power(*elements)
    if name == "System`SubscriptBox" and len(elements) == 2:
        return f"{render_tex(elements[0])}_{_script(elements[1])}"
    if name in ("System`SubsuperscriptBox", "System`UnderoverscriptBox") and len(elements) == 3:
        base, lower, upper = elements
        return f"{render_tex(base)}_{_script(lower)}^{_script(upper)}"
    if name == "System`SqrtBox" and len(elements) == 1:
        return f"\\sqrt{_braced(elements[0])}"
    if name == "System`GridBox" and elements and elements[0].has_form("List", None):
        return _grid(elements[0].elements)
    if name in TRANSPARENT_BOXES and elements:
        return render_tex(elements[0])
    return _text(str(boxes))
