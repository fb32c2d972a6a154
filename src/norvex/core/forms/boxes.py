"""Building the boxes of an expression in a form (FullForm, InputForm, OutputForm ...).

Boxes are expressions themselves: strings, RowBox[{...}] and the script boxes, which
`norvex.core.forms.render` turns into text.
"""

from collections.abc import Callable
from fractions import Fraction

from norvex.core.atoms import Complex, Integer, Number, Rational, Real, String
from norvex.core.expression import Expression, subexpressions
from norvex.core.forms.layout import layout_boxes, styled_number
from norvex.core.forms.numbers import precise_real_text, real_output_text, real_text
from norvex.core.forms.render import escape_box_text
from norvex.core.list import ListExpression
from norvex.core.nesting import bottom_up
from norvex.core.parser import precedence as prec
from norvex.core.parser.parser import POSTFIX_OPERATORS, PREFIX_OPERATORS
from norvex.core.symbols import BaseElement, Symbol, strip_context
from norvex.core.systemsymbols import SymbolI, SymbolRowBox, SymbolSqrt

FORMS = (
    "FullForm",
    "InputForm",
    "OutputForm",
    "StandardForm",
    "TraditionalForm",
    "TeXForm",
    "MathMLForm",
)
# Forms whose boxes keep the two-dimensional structure (fractions, scripts, arrays) for a
# renderer of mathematical notation; the others are laid out as a line of text.
MATH_FORMS = ("TeXForm", "MathMLForm")

# The two hooks through which a session's definitions take part in the display; they are
# attributes of the definitions (`format_hook`, `display_hook`), so that what one session defines
# shows in its own output only.
#
# The format hook, `hook(expr, form, evaluation)`, is called first for every sub-expression being
# displayed, in every form except FullForm, with `form` the short form name ("OutputForm" ...).
# It returns the expression to display instead of `expr` (for DirectedInfinity[1] the builtin
# format gives HoldForm[Infinity]), or None to keep `expr`. The returned expression is displayed
# in place of `expr`, through both hooks again, with its own operator precedence deciding the
# parentheses around it.
#
# The display hook is called after it, the same way, and returns the boxes for `expr` (a String
# such as "_" for Blank[], or RowBox[{...}] and the other box expressions), or None to let the
# default construction build them. Boxes from the hook are placed as they are, never put in
# parentheses. To build boxes for a sub-expression the hook calls `make_boxes(sub, form,
# evaluation)`; to fall back to the default for `expr` itself it calls `default_boxes(expr, form,
# evaluation)` (never `make_boxes(expr, ...)`, which would call the hook again).
FormatHook = Callable[[BaseElement, str, object], BaseElement | None]
DisplayHook = Callable[[BaseElement, str, object], BaseElement | None]

# A display form that keeps rewriting itself (Format[f[x_]] := f[x + 1]) stops here.
_MAX_FORMAT_DEPTH = 64

# A deep expression is shown from boxes of its parts built ahead, one part in so many levels.
_DEEP_STEP = 64

_LEVEL_ONE = ListExpression(Integer(1))


def form_name(form) -> str:
    """The short name of a form given as a string or a symbol."""
    name = strip_context(form.get_name() if isinstance(form, Symbol) else str(form))
    if name not in FORMS:
        raise ValueError(f"unknown form {name!r}; the forms are {', '.join(FORMS)}")
    return name


def make_boxes(expr: BaseElement, form="OutputForm", evaluation=None) -> BaseElement:
    """The boxes of `expr` in `form`, the registered hooks tried first on every part."""
    return _builder(form, evaluation).boxes(expr)


def default_boxes(expr: BaseElement, form="OutputForm", evaluation=None) -> BaseElement:
    """The boxes of `expr` by the default construction; its parts still go through the hooks."""
    return _builder(form, evaluation).default(expr)[0]


def _builder(form, evaluation) -> "BoxBuilder":
    # A hook that calls back into make_boxes or default_boxes reaches the builder of the display
    # in progress (on the definitions' stack of builders), which remembers the precedence of
    # what it built.
    name = form_name(form)
    definitions = getattr(evaluation, "definitions", None)
    if definitions is not None:
        for builder in reversed(definitions.box_builders):
            if builder.form == name and builder.evaluation is evaluation:
                return builder
    return new_builder(name, evaluation)


def new_builder(form: str, evaluation=None) -> "BoxBuilder":
    """A builder for the form of short name `form`."""
    if form in MATH_FORMS:
        from norvex.core.forms.mathboxes import MathBoxBuilder

        return MathBoxBuilder(form, evaluation)
    return BoxBuilder(form, evaluation)


def _row(*parts) -> Expression:
    items = [String(part) if isinstance(part, str) else part for part in parts]
    return Expression(SymbolRowBox, ListExpression(*items))


def _symbol_text(symbol: Symbol) -> str:
    name = symbol.name
    if name.startswith(("System`", "Global`")) and name.count("`") == 1:
        return strip_context(name)
    return name


def _string_literal(text: str) -> str:
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return f'"{escaped}"'


def _is_negative_number(element: BaseElement) -> bool:
    if type(element) in (Integer, Real, Rational):
        return element.value < 0
    if type(element) is Complex:
        real = element.real
        return type(real) in (Integer, Rational) and real.value == 0 and element.imag.value < 0
    return False


def _negated_number(number: Number) -> Number:
    if type(number) is Complex:
        return Complex(number.real, _negated_number(number.imag))
    if type(number) is Rational:
        return Rational(-number.value)
    return type(number)(-number.value)


def _exact_zero(element: BaseElement) -> bool:
    return type(element) in (Integer, Rational) and element.value == 0


def _complex_as_sum(number: Complex) -> BaseElement:
    """re + im I, the shape in which a complex number is displayed."""
    real, imag = number.real, number.imag
    if type(imag) in (Integer, Rational) and imag.value == 1:
        imaginary = SymbolI
    else:
        imaginary = Expression("System`Times", imag, SymbolI)
    if _exact_zero(real):
        return imaginary
    return Expression("System`Plus", real, imaginary)


# Operators shown between their operands: head -> (text, precedence, grouping).
_INFIX = {
    "System`Rule": (" -> ", prec.RULE, "right"),
    "System`RuleDelayed": (" :> ", prec.RULE, "right"),
    "System`Set": (" = ", prec.SET, "right"),
    "System`SetDelayed": (" := ", prec.SET, "right"),
    "System`UpSet": (" ^= ", prec.SET, "right"),
    "System`UpSetDelayed": (" ^:= ", prec.SET, "right"),
    "System`ReplaceAll": (" /. ", prec.REPLACE_ALL, "left"),
    "System`ReplaceRepeated": (" //. ", prec.REPLACE_ALL, "left"),
    "System`Condition": (" /; ", prec.CONDITION, "left"),
    "System`Alternatives": (" | ", prec.ALTERNATIVES, "flat"),
    "System`Or": (" || ", prec.OR, "flat"),
    "System`And": (" && ", prec.AND, "flat"),
    "System`StringJoin": (" <> ", prec.STRING_JOIN, "flat"),
    "System`Equal": (" == ", prec.EQUAL, "flat"),
    "System`Unequal": (" != ", prec.EQUAL, "flat"),
    "System`Less": (" < ", prec.EQUAL, "flat"),
    "System`Greater": (" > ", prec.EQUAL, "flat"),
    "System`LessEqual": (" <= ", prec.EQUAL, "flat"),
    "System`GreaterEqual": (" >= ", prec.EQUAL, "flat"),
    "System`SameQ": (" === ", prec.EQUAL, "flat"),
    "System`UnsameQ": (" =!= ", prec.EQUAL, "flat"),
    "System`Dot": (" . ", prec.DOT, "flat"),
    "System`NonCommutativeMultiply": (" ** ", prec.NON_COMMUTATIVE_MULTIPLY, "flat"),
    "System`Apply": (" @@ ", prec.APPLY, "right"),
    "System`Map": (" /@ ", prec.APPLY, "right"),
    "System`PatternTest": ("?", prec.PATTERN_TEST, "left"),
    "System`AddTo": (" += ", prec.ADD_TO, "right"),
    "System`SubtractFrom": (" -= ", prec.ADD_TO, "right"),
    "System`TimesBy": (" *= ", prec.ADD_TO, "right"),
    "System`DivideBy": (" /= ", prec.ADD_TO, "right"),
    "System`MapAll": (" //@ ", prec.APPLY, "right"),
}
# Operators shown after their one operand, and before it: head -> (text, precedence), as the
# parser reads them.
_POSTFIX = {head: (text, binding) for text, (head, binding) in POSTFIX_OPERATORS.items()}
_POSTFIX["System`Function"] = (" &", prec.FUNCTION)
_PREFIX = {head: (text, binding) for text, (head, binding) in PREFIX_OPERATORS.items()}
_TAG_ASSIGNMENTS = {"System`TagSet": " = ", "System`TagSetDelayed": " := "}
_INEQUALITY_TEXTS = {
    "System`Equal": " == ",
    "System`Unequal": " != ",
    "System`Less": " < ",
    "System`Greater": " > ",
    "System`LessEqual": " <= ",
    "System`GreaterEqual": " >= ",
}
_SLOT_MARKS = {"System`Slot": "#", "System`SlotSequence": "##"}
_BLANK_TEXTS = {
    "System`Blank": "_",
    "System`BlankSequence": "__",
    "System`BlankNullSequence": "___",
}


class BoxBuilder:
    """Builds boxes in one form. `boxes_with_precedence` also tells how tightly the display
    of an expression binds, so that the operator around it adds parentheses where needed."""

    # whether MatrixForm puts its array in parentheses
    bracket_matrices = False

    def __init__(self, form: str, evaluation=None):
        self.form = form
        self.evaluation = evaluation
        self.text_form = form != "FullForm"
        self.input_form = form == "InputForm"
        # NumberForm and ScientificForm: (style, digits, decimals) for real numbers
        self.number_style: tuple | None = None
        self._format_depth = 0
        definitions = getattr(evaluation, "definitions", None)
        self._format_hook = getattr(definitions, "format_hook", None)
        self._display_hook = getattr(definitions, "display_hook", None)
        self._active = definitions.box_builders if definitions is not None else []
        # Boxes this builder made by default, with their precedence, by identity.
        self._built: dict[int, tuple[BaseElement, int]] = {}
        # The boxes of parts of a deep expression, built ahead of it (see `_build_deep_parts`)
        self._ready: dict[int, tuple[BaseElement, tuple[BaseElement, int]]] = {}
        self._entered = 0
        self._lookup_names: dict[int, tuple[Expression, str]] = {}

    def derived(self) -> "BoxBuilder":
        """A builder of the same form and settings, for a part shown differently."""
        builder = type(self)(self.form, self.evaluation)
        builder.number_style = self.number_style
        return builder

    def text_of(self, expr: BaseElement) -> str:
        """The text of `expr` as a line of OutputForm, to measure it."""
        from norvex.core.forms.render import render_boxes

        return render_boxes(BoxBuilder("OutputForm", self.evaluation).boxes(expr))

    # -- entry points ------------------------------------------------------------------------
    def boxes(self, expr: BaseElement) -> BaseElement:
        return self.boxes_with_precedence(expr)[0]

    def boxes_with_precedence(self, expr: BaseElement) -> tuple[BaseElement, int]:
        if not self.text_form:
            return self.full_form(expr), prec.ATOM
        ready = self._ready.get(id(expr))
        if ready is not None and ready[0] is expr:
            return ready[1]
        if self._entered == 0 and isinstance(expr, Expression):
            self._entered += 1
            try:
                self._build_deep_parts(expr)
            finally:
                self._entered -= 1
        self._entered += 1
        self._active.append(self)
        try:
            if self._format_hook is not None and self._format_depth < _MAX_FORMAT_DEPTH:
                shown = self._format_hook(expr, self.form, self.evaluation)
                if shown is not None and not shown.sameQ(expr):
                    self._format_depth += 1
                    try:
                        return self.boxes_with_precedence(shown)
                    finally:
                        self._format_depth -= 1
            if self._display_hook is not None:
                boxes = self._display_hook(expr, self.form, self.evaluation)
                if boxes is not None:
                    known = self._built.get(id(boxes))
                    if known is not None and known[0] is boxes:
                        return known
                    return boxes, prec.ATOM
            return self.default(expr)
        finally:
            self._active.pop()
            self._entered -= 1

    def lookup_name(self, expr: Expression) -> str:
        """`expr.get_lookup_name()`, kept for every head on the way: the hooks ask it of each
        part, and a long chain of heads (f[1][2]...[n]) is then walked once, not once a part."""
        chain = []
        head: BaseElement = expr
        while isinstance(head, Expression):
            known = self._lookup_names.get(id(head))
            if known is not None and known[0] is head:
                name = known[1]
                break
            chain.append(head)
            head = head.head
        else:
            name = head.get_lookup_name()
        for part in chain:
            self._lookup_names[id(part)] = (part, name)
        return name

    def _build_deep_parts(self, expr: Expression) -> None:
        """Build the boxes of every part of `expr` whose nesting height is a multiple of
        `_DEEP_STEP`, the deepest first, and keep them: building `expr` then recurses at most
        that many levels before it meets boxes already built, however deep `expr` is. The
        builder's methods recurse on the parts they show; this keeps that bounded."""
        heights: dict[int, int] = {}
        for part in bottom_up(expr, subexpressions):
            height = 1 + max((heights[id(sub)] for sub in subexpressions(part)), default=0)
            heights[id(part)] = height
            if height % _DEEP_STEP == 0 and part is not expr:
                self._ready[id(part)] = (part, self.boxes_with_precedence(part))

    def default(self, expr: BaseElement) -> tuple[BaseElement, int]:
        if not self.text_form:
            return self.full_form(expr), prec.ATOM
        result = self.text_boxes(expr)
        self._built[id(result[0])] = result
        return result

    def enclosed(self, expr: BaseElement, needs_parentheses: Callable[[int], bool]) -> BaseElement:
        boxes, binding = self.boxes_with_precedence(expr)
        return _row("(", boxes, ")") if needs_parentheses(binding) else boxes

    # -- FullForm ----------------------------------------------------------------------------
    def full_form(self, expr: BaseElement) -> BaseElement:
        if isinstance(expr, Expression):
            built: dict[int, BaseElement] = {}
            for part in bottom_up(expr, subexpressions):
                head = part.head
                parts: list = [
                    built[id(head)] if isinstance(head, Expression) else self.full_form(head),
                    "[",
                ]
                for index, element in enumerate(part.elements):
                    if index:
                        parts.append(", ")
                    parts.append(
                        built[id(element)]
                        if isinstance(element, Expression)
                        else self.full_form(element)
                    )
                parts.append("]")
                built[id(part)] = _row(*parts)
            return built[id(expr)]
        if isinstance(expr, Symbol):
            return String(_symbol_text(expr))
        if isinstance(expr, String):
            return String(escape_box_text(_string_literal(expr.value)))
        if type(expr) is Integer:
            return String(str(expr.value))
        if type(expr) is Real:
            if expr.precision is not None:
                return String(precise_real_text(expr.value, expr.precision, marked=True))
            return String(real_text(expr.value))
        if type(expr) is Rational:
            value = expr.value
            return String(f"Rational[{value.numerator}, {value.denominator}]")
        if type(expr) is Complex:
            return _row("Complex[", self.full_form(expr.real), ", ", self.full_form(expr.imag), "]")
        return String(str(expr))

    # -- text forms --------------------------------------------------------------------------
    def text_boxes(self, expr: BaseElement) -> tuple[BaseElement, int]:
        if isinstance(expr, Symbol):
            return String(_symbol_text(expr)), prec.ATOM
        if isinstance(expr, String):
            if self.input_form:
                return String(escape_box_text(_string_literal(expr.value))), prec.ATOM
            return String(escape_box_text(expr.value)), prec.ATOM
        if isinstance(expr, Number):
            return self.number(expr)
        if not isinstance(expr, Expression):
            return String(str(expr)), prec.ATOM
        head_name = expr.get_head_name()
        elements = expr.elements
        special = self.special_form(expr, head_name, elements)
        if special is not None:
            return special
        return self.function_call(expr), prec.APPLICATION

    def number(self, number: Number) -> tuple[BaseElement, int]:
        negative = _is_negative_number(number)
        if self.number_style is not None:
            styled = styled_number(number, self.number_style)
            if styled is not None:
                return styled, prec.TIMES if negative else prec.ATOM
        if type(number) is Integer:
            return String(str(number.value)), prec.TIMES if negative else prec.ATOM
        if type(number) is Real and number.precision is not None:
            text = precise_real_text(number.value, number.precision, marked=self.input_form)
            binding = prec.TIMES if negative or "×" in text else prec.ATOM
            return String(text), binding
        if type(number) is Real:
            text = real_text(number.value) if self.input_form else real_output_text(number.value)
            binding = prec.TIMES if negative or "×" in text else prec.ATOM
            return String(text), binding
        if type(number) is Rational:
            value: Fraction = number.value
            divide = "/" if self.input_form else " / "
            text = f"{value.numerator}{divide}{value.denominator}"
            return String(text), prec.TIMES if negative else prec.DIVIDE
        if type(number) is Complex:
            return self.text_boxes(_complex_as_sum(number))
        return String(str(number)), prec.ATOM

    def function_call(self, expr: Expression) -> BaseElement:
        head = self.enclosed(expr.head, lambda binding: binding < prec.APPLICATION)
        return _row(head, "[", *self.comma_separated(expr.elements), "]")

    def comma_separated(self, elements) -> list:
        parts: list = []
        for index, element in enumerate(elements):
            if index:
                parts.append(", ")
            parts.append(self.boxes(element))
        return parts

    def special_form(self, expr, head_name: str, elements) -> tuple[BaseElement, int] | None:
        """The display of an expression whose head has a notation of its own (see
        `_SPECIAL_FORMS`), or None for the plain f[a, b] form."""
        layout = layout_boxes(self, head_name, elements)
        if layout is not None:
            return layout
        shape = _SPECIAL_FORMS.get(head_name)
        return None if shape is None else shape(self, expr, head_name, elements)

    def list_form(self, expr, head_name, elements):
        return _row("{", *self.comma_separated(elements), "}"), prec.ATOM

    def association_form(self, expr, head_name, elements):
        return _row("<|", *self.comma_separated(elements), "|>"), prec.ATOM

    def span_form(self, expr, head_name, elements):
        if len(elements) not in (2, 3):
            return None
        return self.joined(elements, " ;; ", prec.SPAN, "none"), prec.SPAN

    def sum_form(self, expr, head_name, elements):
        if len(elements) == 1:
            return self.boxes_with_precedence(elements[0])
        return self.plus(elements) if elements else None

    def product_form(self, expr, head_name, elements):
        if len(elements) == 1:
            return self.boxes_with_precedence(elements[0])
        return self.times(elements) if elements else None

    def power_form(self, expr, head_name, elements):
        return self.power(expr, *elements) if len(elements) == 2 else None

    def infix_form(self, expr, head_name, elements):
        count = len(elements)
        flat = _INFIX[head_name][2] == "flat"
        if count == 1 and flat:
            # An operator written between operands shows a single operand alone: a | b with
            # b gone is a.
            return self.boxes_with_precedence(elements[0])
        if count == 2 or (count > 2 and flat):
            return self.infix(head_name, elements)
        return None

    def apply_form(self, expr, head_name, elements):
        if len(elements) == 3 and elements[2].sameQ(_LEVEL_ONE):
            return self.joined(elements[:2], " @@@ ", prec.APPLY, "right"), prec.APPLY
        return self.infix_form(expr, head_name, elements)

    def held_form(self, expr, head_name, elements):
        return self.boxes_with_precedence(elements[0]) if len(elements) == 1 else None

    def form_form(self, expr, head_name, elements):
        """FullForm[e], InputForm[e] ...: e shown in that form."""
        if len(elements) != 1:
            return None
        return self.in_form(strip_context(head_name), elements[0])

    def in_form(self, form: str, expr: BaseElement) -> tuple[BaseElement, int]:
        """The boxes of `expr` wrapped in the form `form`: a TeX or MathML form inside a text
        form shows its text."""
        inner = new_builder(form, self.evaluation)
        if form in MATH_FORMS and self.form not in MATH_FORMS:
            from norvex.core.forms.render import render_in_form

            return String(escape_box_text(render_in_form(inner.boxes(expr), form))), prec.ATOM
        return inner.boxes_with_precedence(expr)

    def infix_display_form(self, expr, head_name, elements):
        return self.infix_display(expr, elements) if len(elements) in (2, 3, 4) else None

    def blank_form(self, expr, head_name, elements):
        if not elements:
            return String(_BLANK_TEXTS[head_name]), prec.ATOM
        if len(elements) == 1 and isinstance(elements[0], Symbol):
            return _row(_BLANK_TEXTS[head_name], self.boxes(elements[0])), prec.ATOM
        return None

    def pattern_form(self, expr, head_name, elements):
        if len(elements) == 2 and isinstance(elements[0], Symbol):
            return self.pattern(*elements)
        return None

    def optional_form(self, expr, head_name, elements):
        return self.optional(elements)

    def postfix_form(self, expr, head_name, elements):
        if len(elements) != 1:
            return None
        text, binds = _POSTFIX[head_name]
        operand = self.enclosed(elements[0], lambda binding: binding <= binds)
        return _row(operand, text), binds

    def prefix_form(self, expr, head_name, elements):
        if len(elements) != 1:
            return None
        text, binds = _PREFIX[head_name]
        operand = self.enclosed(elements[0], lambda binding: binding < binds)
        return _row(text, operand), binds

    def tag_assignment_form(self, expr, head_name, elements):
        """f /: lhs = rhs, f /: lhs := rhs and f /: lhs =."""
        unset = head_name == "System`TagUnset"
        if len(elements) != (2 if unset else 3):
            return None
        tag = self.enclosed(elements[0], lambda binding: binding <= prec.SET)
        lhs = self.enclosed(elements[1], lambda binding: binding <= prec.SET)
        if unset:
            return _row(tag, " /: ", lhs, "=."), prec.SET
        rhs = self.enclosed(elements[2], lambda binding: binding < prec.SET)
        return _row(tag, " /: ", lhs, _TAG_ASSIGNMENTS[head_name], rhs), prec.SET

    def compound_form(self, expr, head_name, elements):
        return self.compound(elements) if elements else None

    def inequality_form(self, expr, head_name, elements):
        count = len(elements)
        return self.inequality(elements) if count >= 3 and count % 2 == 1 else None

    def message_name_form(self, expr, head_name, elements):
        if len(elements) < 2 or not isinstance(elements[0], Symbol):
            return None
        if not all(isinstance(e, String) for e in elements[1:]):
            return None
        tags = "".join("::" + tag.value for tag in elements[1:])
        return _row(self.boxes(elements[0]), tags), prec.MESSAGE_NAME

    def slot_form(self, expr, head_name, elements):
        if len(elements) == 1 and type(elements[0]) is Integer:
            return String(f"{_SLOT_MARKS[head_name]}{elements[0].value}"), prec.ATOM
        return None

    def part_form(self, expr, head_name, elements):
        if len(elements) < 2:
            return None
        whole = self.enclosed(elements[0], lambda binding: binding < prec.APPLICATION)
        return _row(whole, "[[", *self.comma_separated(elements[1:]), "]]"), prec.APPLICATION

    # -- arithmetic --------------------------------------------------------------------------
    def plus(self, terms) -> tuple[BaseElement, int]:
        parts: list = []
        for index, term in enumerate(terms):
            # The sign shows in the display form: DirectedInfinity[-1] shows as -Infinity.
            negated = self.negated_term(self.shown_form(term)) if index else None
            if negated is not None:
                parts.append(" - ")
                parts.append(self.enclosed(negated, lambda binding: binding <= prec.PLUS))
                continue
            if index:
                parts.append(" + ")
            if index == 0:
                parts.append(self.enclosed(term, lambda binding: binding < prec.PLUS))
            else:
                parts.append(self.enclosed(term, lambda binding: binding <= prec.PLUS))
        return _row(*parts), prec.PLUS

    def shown_form(self, expr: BaseElement) -> BaseElement:
        """`expr` as the format hook shows it, without its HoldForm."""
        for _ in range(_MAX_FORMAT_DEPTH):
            if isinstance(expr, Expression) and expr.has_form("HoldForm", 1):
                expr = expr.elements[0]
                continue
            if self._format_hook is None:
                break
            shown = self._format_hook(expr, self.form, self.evaluation)
            if shown is None or shown.sameQ(expr):
                break
            expr = shown
        return expr

    @staticmethod
    def negated_term(term: BaseElement) -> BaseElement | None:
        """-term when `term` shows with a leading minus sign, else None."""
        if isinstance(term, Number):
            return _negated_number(term) if _is_negative_number(term) else None
        if isinstance(term, Expression) and term.get_head_name() == "System`Times":
            factors = term.elements
            if factors and isinstance(factors[0], Number) and _is_negative_number(factors[0]):
                coefficient = _negated_number(factors[0])
                rest = factors[1:]
                if type(coefficient) is Integer and coefficient.value == 1:
                    if len(rest) == 1:
                        return rest[0]
                    return Expression("System`Times", *rest)
                return Expression("System`Times", coefficient, *rest)
        return None

    def times(self, factors) -> tuple[BaseElement, int]:
        flat: list[BaseElement] = []
        for factor in factors:
            if isinstance(factor, Expression) and factor.get_head_name() == "System`Times":
                flat.extend(factor.elements)
            else:
                flat.append(factor)
        negative = False
        numerator: list[BaseElement] = []
        denominator: list[BaseElement] = []
        first = flat[0]
        if isinstance(first, Number):
            rest = flat[1:]
            if _is_negative_number(first):
                negative, first = True, _negated_number(first)
            if type(first) is Complex and _exact_zero(first.real):
                # A purely imaginary coefficient shows as its factor times I: 2 I x / 3.
                rest = [SymbolI, *rest]
                first = first.imag
            if type(first) is Rational:
                if first.value.numerator != 1:
                    numerator.append(Integer(first.value.numerator))
                denominator.append(Integer(first.value.denominator))
            elif not (type(first) is Integer and first.value == 1 and rest):
                numerator.append(first)
            flat = rest
        for factor in flat:
            reciprocal = self.reciprocal(factor)
            if reciprocal is not None:
                denominator.append(reciprocal)
            else:
                numerator.append(factor)
        return self.quotient(numerator, denominator, negative)

    @staticmethod
    def reciprocal(factor: BaseElement) -> BaseElement | None:
        """b ^ -e for a factor b ^ e with a negative number e (b for e = -1), else None."""
        if not (isinstance(factor, Expression) and factor.get_head_name() == "System`Power"):
            return None
        if len(factor.elements) != 2:
            return None
        base, exponent = factor.elements
        if type(exponent) not in (Integer, Rational, Real) or exponent.value >= 0:
            return None
        positive = _negated_number(exponent)
        if type(positive) is Integer and positive.value == 1:
            return base
        return Expression("System`Power", base, positive)

    def product_boxes(self, factors: list[BaseElement]) -> tuple[BaseElement, int]:
        if len(factors) == 1:
            return self.boxes_with_precedence(factors[0])
        separator = "*" if self.input_form else " "
        parts: list = []
        for index, factor in enumerate(factors):
            if index:
                parts.append(separator)
                parts.append(self.enclosed(factor, lambda binding: binding <= prec.DIVIDE))
            else:
                parts.append(self.enclosed(factor, lambda binding: binding < prec.TIMES))
        return _row(*parts), prec.TIMES

    def quotient(self, numerator, denominator, negative: bool) -> tuple[BaseElement, int]:
        if not numerator:
            numerator = [Integer(1)]
        boxes, binding = self.product_boxes(numerator)
        if denominator:
            # OutputForm writes a product over the bar unbracketed (`n (1 + n) / 2`), a sum not.
            if binding < (prec.DIVIDE if self.input_form else prec.TIMES):
                boxes = _row("(", boxes, ")")
            lower, lower_binding = self.product_boxes(denominator)
            if lower_binding <= prec.DIVIDE:
                lower = _row("(", lower, ")")
            divide = "/" if self.input_form else " / "
            boxes, binding = _row(boxes, divide, lower), prec.DIVIDE
        if negative:
            if binding < prec.TIMES:
                boxes = _row("(", boxes, ")")
            return _row("-", boxes), prec.TIMES
        return boxes, binding

    def power(self, expr, base, exponent) -> tuple[BaseElement, int]:
        if type(exponent) is Rational and exponent.value == Fraction(1, 2):
            return self.function_call(Expression(SymbolSqrt, base)), prec.APPLICATION
        if self.reciprocal(expr) is not None:
            return self.times([expr])
        lower = self.enclosed(base, lambda binding: binding <= prec.POWER)
        upper = self.enclosed(exponent, lambda binding: binding < prec.POWER)
        caret = "^" if self.input_form else " ^ "
        return _row(lower, caret, upper), prec.POWER

    # -- other operators ---------------------------------------------------------------------
    def infix(self, head_name: str, operands) -> tuple[BaseElement, int]:
        text, binding, grouping = _INFIX[head_name]
        return self.joined(operands, text, binding, grouping), binding

    def joined(self, operands, text: str, binding: int, grouping: str) -> BaseElement:
        last = len(operands) - 1
        parts: list = []
        for index, operand in enumerate(operands):
            if index:
                parts.append(text)
            loose = (grouping == "left" and index == 0) or (grouping == "right" and index == last)
            if loose:
                parts.append(self.enclosed(operand, lambda b: b < binding))
            else:
                parts.append(self.enclosed(operand, lambda b: b <= binding))
        return _row(*parts)

    def infix_display(self, expr, elements) -> tuple[BaseElement, int] | None:
        """Infix[{a, b, ...}, op, precedence, grouping]: the items joined by the operator."""
        items = elements[0]
        if not items.has_form("List", None) or len(items.elements) < 2:
            return None
        operator = elements[1] if len(elements) > 1 else String("~")
        if not isinstance(operator, String):
            return None
        binding = prec.ATOM - 1
        if len(elements) > 2:
            if type(elements[2]) is not Integer:
                return None
            binding = elements[2].value
        grouping = "none"
        if len(elements) > 3:
            grouping = strip_context(elements[3].get_name()).lower() or "none"
        text = escape_box_text(operator.value)
        return self.joined(items.elements, text, binding, grouping), binding

    def pattern(self, symbol: Symbol, body: BaseElement) -> tuple[BaseElement, int]:
        name = self.boxes(symbol)
        body_head = body.get_head_name() if isinstance(body, Expression) else ""
        if body_head in _BLANK_TEXTS and len(body.elements) <= 1:
            if not body.elements or isinstance(body.elements[0], Symbol):
                return _row(name, self.boxes(body)), prec.ATOM
        return _row(name, ":", self.enclosed(body, lambda b: b <= prec.PATTERN)), prec.PATTERN

    def optional(self, elements) -> tuple[BaseElement, int] | None:
        if len(elements) == 1:
            inner = elements[0]
            if inner.has_form("Blank", 0):
                return String("_."), prec.ATOM
            if (
                inner.has_form("Pattern", 2)
                and isinstance(inner.elements[0], Symbol)
                and inner.elements[1].has_form("Blank", 0)
            ):
                return _row(self.boxes(inner.elements[0]), "_."), prec.ATOM
            return None
        if len(elements) == 2:
            return self.joined(elements, ":", prec.OPTIONAL, "right"), prec.OPTIONAL
        return None

    def compound(self, elements) -> tuple[BaseElement, int]:
        parts: list = []
        for index, element in enumerate(elements):
            if index:
                parts.append(";")
                if element is Symbol("System`Null") and index == len(elements) - 1:
                    break
                parts.append(" ")
            parts.append(self.enclosed(element, lambda b: b <= prec.COMPOUND_EXPRESSION))
        return _row(*parts), prec.COMPOUND_EXPRESSION

    def inequality(self, elements) -> tuple[BaseElement, int] | None:
        texts = []
        for relation in elements[1::2]:
            text = _INEQUALITY_TEXTS.get(relation.get_name())
            if text is None:
                return None
            texts.append(text)
        parts: list = [self.enclosed(elements[0], lambda b: b <= prec.EQUAL)]
        for text, operand in zip(texts, elements[2::2], strict=True):
            parts.append(text)
            parts.append(self.enclosed(operand, lambda b: b <= prec.EQUAL))
        return _row(*parts), prec.EQUAL


# Heads with a notation of their own -> the builder method that shows them (None: f[a, b]).
_SPECIAL_FORMS: dict[str, Callable] = {
    **dict.fromkeys(_INFIX, BoxBuilder.infix_form),
    **dict.fromkeys(_BLANK_TEXTS, BoxBuilder.blank_form),
    **dict.fromkeys(_POSTFIX, BoxBuilder.postfix_form),
    **dict.fromkeys(_PREFIX, BoxBuilder.prefix_form),
    **dict.fromkeys(_SLOT_MARKS, BoxBuilder.slot_form),
    **dict.fromkeys((*_TAG_ASSIGNMENTS, "System`TagUnset"), BoxBuilder.tag_assignment_form),
    **dict.fromkeys(("System`" + form for form in FORMS), BoxBuilder.form_form),
    "System`List": BoxBuilder.list_form,
    "System`Association": BoxBuilder.association_form,
    "System`Span": BoxBuilder.span_form,
    "System`Plus": BoxBuilder.sum_form,
    "System`Times": BoxBuilder.product_form,
    "System`Power": BoxBuilder.power_form,
    "System`Apply": BoxBuilder.apply_form,
    "System`HoldForm": BoxBuilder.held_form,
    "System`Infix": BoxBuilder.infix_display_form,
    "System`Pattern": BoxBuilder.pattern_form,
    "System`Optional": BoxBuilder.optional_form,
    "System`CompoundExpression": BoxBuilder.compound_form,
    "System`Inequality": BoxBuilder.inequality_form,
    "System`MessageName": BoxBuilder.message_name_form,
    "System`Part": BoxBuilder.part_form,
}
