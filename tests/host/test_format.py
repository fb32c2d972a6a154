"""Output forms: expressions built by hand, shown in OutputForm, InputForm and FullForm."""

import pytest

from norvex.core.atoms import Complex, Integer, Rational, Real, String
from norvex.core.evaluation import Definitions, Evaluation
from norvex.core.expression import Expression
from norvex.core.forms import (
    default_boxes,
    format_expr,
    make_boxes,
    render_boxes,
)
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol


def S(name: str) -> Symbol:
    if "`" in name:
        return Symbol(name)
    return Symbol(("System`" if name[0].isupper() or name[0] == "$" else "Global`") + name)


def E(head: str, *elements) -> Expression:
    return Expression(S(head), *elements)


n, k, x, y, i, a, b = (S(name) for name in "nkxyiab")
I1, I2, IM1 = Integer(1), Integer(2), Integer(-1)


def times(*factors):
    return E("Times", *factors)


def plus(*terms):
    return E("Plus", *terms)


def power(base, exponent):
    return E("Power", base, exponent)


OUTPUT_FORM = [
    (times(Rational(1, 2), n, plus(I1, n)), "n (1 + n) / 2"),
    (times(Rational(3, 2), n, plus(I1, n)), "3 n (1 + n) / 2"),
    # a sum over the bar keeps its brackets: without them it would read a + (b / c)
    (times(plus(a, b), power(x, IM1)), "(a + b) / x"),
    (times(plus(a, b), power(plus(x, y), IM1)), "(a + b) / (x + y)"),
    (times(IM1, plus(a, b), power(x, IM1)), "-(a + b) / x"),
    (plus(I1, times(IM1, power(I2, times(IM1, k)))), "1 - 2 ^ (-k)"),
    (times(power(x, I2), y), "x ^ 2 y"),
    (power(x, I2), "x ^ 2"),
    (power(x, Integer(110)), "x ^ 110"),
    (Complex(I1, Rational(2, 3)), "1 + 2 I / 3"),
    (Complex(Integer(3), Integer(-4)), "3 - 4 I"),
    (Complex(Real(1.5), Real(-2.5)), "1.5 - 2.5 I"),
    (Complex(Integer(0), IM1), "-I"),
    (Complex(Integer(0), I1), "I"),
    (Complex(I1, I2), "1 + 2 I"),
    (Complex(I2, Integer(-4)), "2 - 4 I"),
    (
        plus(E("Conjugate", a), times(Complex(Integer(0), IM1), E("Conjugate", b))),
        "Conjugate[a] - I Conjugate[b]",
    ),  # fmt: skip
    (times(E("Factorial", n), power(E("Factorial", plus(IM1, i)), IM1)), "n! / (-1 + i)!"),
    (times(Rational(1, 2), E("Factorial", n)), "n! / 2"),
    (E("Factorial", n), "n!"),
    (
        power(I2, plus(times(Rational(1, 2), n), times(Rational(1, 2), power(n, I2)))),
        "2 ^ (n / 2 + n ^ 2 / 2)",
    ),  # fmt: skip
    (
        times(Complex(Rational(1, 2), Rational(1, 2)), power(I2, Rational(1, 2)), S("Infinity")),
        "(1 / 2 + I / 2) Sqrt[2] Infinity",
    ),  # fmt: skip
    (ListExpression(*(Integer(v) for v in (0, 1, 9, 36, 100))), "{0, 1, 9, 36, 100}"),
    (times(Rational(-1, 4), S("Pi")), "-Pi / 4"),
    (times(Rational(1, 4), S("Pi")), "Pi / 4"),
    (plus(E("f", I1), E("f", I2)), "f[1] + f[2]"),
    (times(E("f", I1), E("f", I2), E("f", Integer(3))), "f[1] f[2] f[3]"),
    (E("Greater", x, Integer(0)), "x > 0"),
    (ListExpression(E("Greater", x, Integer(0))), "{x > 0}"),
    (E("And", a, b), "a && b"),
    (E("Or", a, E("And", a, b)), "a || a && b"),
    (E("And", a, E("Or", a, b)), "a && (a || b)"),
    (E("Equal", a, Integer(7)), "a == 7"),
    (E("Boole", E("Equal", a, Integer(7))), "Boole[a == 7]"),
    (plus(times(IM1, S("Infinity")), S("Infinity")), "-Infinity + Infinity"),
    (E("HarmonicNumber", n, I2), "HarmonicNumber[n, 2]"),
    (
        E("ConditionalExpression", times(power(x, I2), y), E("Greater", y, Integer(0))),
        "ConditionalExpression[x ^ 2 y, y > 0]",
    ),  # fmt: skip
    (E("Sequence", I1, I2, Integer(3)), "Sequence[1, 2, 3]"),
    (Rational(1, 2), "1 / 2"),
    (Rational(-1, 2), "-1 / 2"),
    (Real(3.2), "3.2"),
    (Real(1.0), "1."),
    (Real(3.0**-20), "2.86797 × 10 ^ -10"),
    (Real(-2.5), "-2.5"),
    (Integer(7420738134810), "7420738134810"),
    (String("integer"), "integer"),
    (power(x, Rational(1, 2)), "Sqrt[x]"),
    (power(x, Rational(-1, 2)), "1 / Sqrt[x]"),
    (power(x, IM1), "1 / x"),
    (power(x, Integer(-2)), "1 / x ^ 2"),
    (power(x, Rational(2, 3)), "x ^ (2 / 3)"),
    (power(IM1, k), "(-1) ^ k"),
    (power(Rational(1, 2), k), "(1 / 2) ^ k"),
    (power(power(a, b), x), "(a ^ b) ^ x"),
    (power(a, power(b, x)), "a ^ b ^ x"),
    (power(plus(a, b), I2), "(a + b) ^ 2"),
    (power(times(IM1, x), I2), "(-x) ^ 2"),
    (times(a, power(times(b, x), IM1)), "a / (b x)"),
    (times(a, power(b, IM1), power(x, IM1)), "a / (b x)"),
    (times(Integer(-2), x), "-2 x"),
    (times(IM1, plus(a, b)), "-(a + b)"),
    (times(I2, plus(a, b)), "2 (a + b)"),
    (times(Complex(Integer(0), Rational(2, 3)), x), "2 I x / 3"),
    (plus(x, Integer(-3)), "x - 3"),
    (plus(x, Rational(-1, 2)), "x - 1 / 2"),
    (plus(a, times(IM1, plus(a, b))), "a - (a + b)"),
    (plus(a, plus(b, x)), "a + (b + x)"),
    (E("Rule", a, E("Rule", b, x)), "a -> b -> x"),
    (E("Rule", E("Rule", a, b), x), "(a -> b) -> x"),
    (E("RuleDelayed", a, b), "a :> b"),
    (E("Condition", a, b), "a /; b"),
    (E("ReplaceAll", a, E("Rule", b, x)), "a /. b -> x"),
    (E("Alternatives", a, b, x), "a | b | x"),
    (E("Element", E("Alternatives", a), S("Integers")), "Element[a, Integers]"),
    (times(E("And", a), plus(b)), "a b"),
    (E("StringJoin", String("a"), x), "a <> x"),
    (E("Apply", S("f"), x), "f @@ x"),
    (E("Apply", S("f"), x, ListExpression(I1)), "f @@@ x"),
    (E("Apply", S("f"), x, ListExpression(I2)), "Apply[f, x, {2}]"),
    (E("Rule", a, b, x), "Rule[a, b, x]"),
    (E("Not", a), "!a"),
    (E("Not", E("And", a, b)), "!(a && b)"),
    (E("SameQ", a, b), "a === b"),
    (E("Unequal", a, b), "a != b"),
    (E("LessEqual", a, b), "a <= b"),
    (E("Inequality", a, S("Less"), b, S("LessEqual"), x), "a < b <= x"),
    (E("Set", a, I1), "a = 1"),
    (E("SetDelayed", E("f", E("Pattern", x, E("Blank"))), power(x, I2)), "f[x_] := x ^ 2"),
    (E("CompoundExpression", a, b), "a; b"),
    (E("CompoundExpression", a, S("Null")), "a;"),
    (E("MessageName", S("Infinity"), String("indet")), "Infinity::indet"),
    (E("f", plus(a, b)), "f[a + b]"),
    (Expression(plus(a, b), x), "(a + b)[x]"),
    (E("Pattern", x, E("Blank")), "x_"),
    (E("Pattern", x, E("Blank", S("Integer"))), "x_Integer"),
    (E("Pattern", x, E("BlankSequence")), "x__"),
    (E("BlankNullSequence", S("Integer")), "___Integer"),
    (E("Blank"), "_"),
    (E("Optional", E("Blank")), "_."),
    (E("Optional", E("Pattern", S("s"), E("Blank"))), "s_."),
    (E("Optional", E("Pattern", x, E("Blank")), I1), "x_:1"),
    (E("PatternTest", E("Pattern", a, E("Blank")), S("NumericQ")), "a_?NumericQ"),
    (E("Function", power(E("Slot", I1), I2)), "#1 ^ 2 &"),
    (E("Infix", ListExpression(a, b), String(":"), Integer(140), S("Right")), "a:b"),
    (
        E("Infix", ListExpression(a, plus(a, b), x), String(" ~ "), Integer(400), S("None")),
        "a ~ (a + b) ~ x",
    ),  # fmt: skip
    (E("HoldForm", plus(I1, I1)), "1 + 1"),
    (times(a, E("HoldForm", plus(a, b))), "a (a + b)"),
    (E("HoldForm", times(IM1, S("Infinity"))), "-Infinity"),
    (S("Global`x"), "x"),
    (S("Other`x"), "Other`x"),
    (S("Global`sub`x"), "Global`sub`x"),
    (E("FullForm", E("Pattern", x, E("Blank"))), "Pattern[x, Blank[]]"),
    (
        E("InputForm", ListExpression(String("integer"), String("real"), x)),
        '{"integer", "real", x}',
    ),  # fmt: skip
]


@pytest.mark.parametrize("expr, expected", OUTPUT_FORM)
def test_output_form(expr, expected):
    assert format_expr(expr) == expected


@pytest.mark.parametrize("form", ["StandardForm", "TraditionalForm", S("OutputForm")])
def test_standard_and_traditional_forms_show_as_output_form_text(form):
    assert format_expr(times(Rational(1, 2), n, plus(I1, n)), form) == "n (1 + n) / 2"


INPUT_FORM = [
    (ListExpression(String("integer"), String("real"), x), '{"integer", "real", x}'),
    (Real(3.0**-20), "2.8679719907924413*^-10"),
    (Real(1.0), "1."),
    (times(Rational(1, 2), n, plus(I1, n)), "(n*(1 + n))/2"),
    (times(power(x, I2), y), "x^2*y"),
    (Complex(I1, Rational(2, 3)), "1 + (2*I)/3"),
    (Complex(Integer(3), Integer(-4)), "3 - 4*I"),
    (Rational(1, 2), "1/2"),
    (plus(I1, times(IM1, power(I2, times(IM1, k)))), "1 - 2^(-k)"),
    (String('say "hi"\\'), '"say \\"hi\\"\\\\"'),
    (E("Rule", a, String("s")), 'a -> "s"'),
]


@pytest.mark.parametrize("expr, expected", INPUT_FORM)
def test_input_form(expr, expected):
    assert format_expr(expr, "InputForm") == expected


FULL_FORM = [
    (E("Pattern", x, E("Blank")), "Pattern[x, Blank[]]"),
    (times(Rational(1, 2), n), "Times[Rational[1, 2], n]"),
    (Complex(Integer(3), Integer(-4)), "Complex[3, -4]"),
    (ListExpression(String("a"), Real(2.5)), 'List["a", 2.5]'),
    (E("HoldForm", plus(a, b)), "HoldForm[Plus[a, b]]"),
    (S("Other`x"), "Other`x"),
]


@pytest.mark.parametrize("expr, expected", FULL_FORM)
def test_full_form(expr, expected):
    assert format_expr(expr, "FullForm") == expected


def test_unknown_form_is_refused():
    with pytest.raises(ValueError, match="unknown form"):
        format_expr(x, "NoSuchForm")


def test_boxes_render_with_named_characters():
    boxes = E(
        "RowBox",
        ListExpression(
            E(
                "SubsuperscriptBox",
                String("\\[Sum]"),
                E("RowBox", ListExpression(String("k"), String("="), String("1"))),
                String("n"),
            ),
            String("k"),
        ),
    )
    assert render_boxes(boxes) == "\u2211_(k=1)^n k"
    assert render_boxes(String("\u220f")) == "\u220f"


def test_strings_show_exactly_with_backslashes_and_brackets():
    text = "\\[Sum] and \\\\"
    assert format_expr(String(text)) == text
    assert format_expr(String(text), "InputForm") == '"\\\\[Sum] and \\\\\\\\"'


def with_hooks(format_hook=None, display_hook=None) -> Evaluation:
    """An evaluation whose definitions show expressions through the given hooks."""
    definitions = Definitions()
    definitions.format_hook = format_hook
    definitions.display_hook = display_hook
    return Evaluation(definitions)


def test_format_hook_replaces_what_is_shown_with_its_precedence():
    infinity = E("DirectedInfinity", I1)
    direction = times(Complex(Rational(1, 2), Rational(1, 2)), power(I2, Rational(1, 2)))

    def display_form(expr, form, evaluation):
        if expr.sameQ(infinity):
            return E("HoldForm", S("Infinity"))
        if expr.has_form("DirectedInfinity", 1) and not expr.sameQ(infinity):
            return E("HoldForm", times(expr.elements[0], S("Infinity")))
        return None

    ev = with_hooks(format_hook=display_form)
    assert format_expr(plus(I1, infinity), evaluation=ev) == "1 + Infinity"
    shown = format_expr(E("DirectedInfinity", direction), evaluation=ev)
    assert shown == "(1 / 2 + I / 2) Sqrt[2] Infinity"
    shown = format_expr(power(E("DirectedInfinity", plus(a, b)), I2), evaluation=ev)
    assert shown == "((a + b) Infinity) ^ 2"
    assert format_expr(infinity, "FullForm", evaluation=ev) == "DirectedInfinity[1]"
    negative = E("DirectedInfinity", IM1)
    assert format_expr(plus(infinity, negative), evaluation=ev) == "Infinity - Infinity"
    assert format_expr(plus(negative, infinity), evaluation=ev) == "-Infinity + Infinity"


def test_display_hook_gives_boxes_and_can_fall_back():
    seen_forms = []

    def make_boxes_rules(expr, form, evaluation):
        seen_forms.append(form)
        if expr.has_form("Blank", 0):
            return String("<any>")
        if expr.has_form("Pair", 2):
            inner = default_boxes(expr, form, evaluation)
            return E("RowBox", ListExpression(String("<"), inner, String(">")))
        return None

    ev = with_hooks(display_hook=make_boxes_rules)
    shown = format_expr(E("f", E("Blank"), E("Pair", E("Blank"), x)), evaluation=ev)
    assert shown == "f[<any>, <Pair[<any>, x]>]"
    assert set(seen_forms) == {"OutputForm"}
    assert format_expr(E("Blank"), "InputForm", evaluation=ev) == "<any>"
    assert format_expr(E("Blank"), "FullForm", evaluation=ev) == "Blank[]"


def test_display_hook_result_from_the_default_keeps_its_precedence():
    def pass_through(expr, form, evaluation):
        return default_boxes(expr, form, evaluation)

    ev = with_hooks(display_hook=pass_through)
    assert format_expr(power(plus(a, b), I2), evaluation=ev) == "(a + b) ^ 2"


def test_format_hook_that_keeps_rewriting_stops():
    def grow(expr, form, evaluation):
        if isinstance(expr, Expression) and expr.head is S("f"):
            return E("f", plus(expr.elements[0], I1))
        return None

    ev = with_hooks(format_hook=grow)
    assert format_expr(E("f", x), evaluation=ev).startswith("f[x + 1 + 1")


def test_make_boxes_gives_box_expressions():
    boxes = make_boxes(plus(a, b), "OutputForm")
    assert boxes.has_form("RowBox", 1)
    assert render_boxes(boxes) == "a + b"


def test_deep_expression_is_shown_in_the_text_forms():
    expr = x
    for _ in range(50_000):
        expr = E("f", expr)
    for form in ("OutputForm", "InputForm", "FullForm"):
        assert format_expr(expr, form) == "f[" * 50_000 + "x" + "]" * 50_000
