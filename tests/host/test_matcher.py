"""The matcher: what each pattern reports, in order, for an expression, with the C++ blanks and
Optional inside the host's expression and composite patterns."""

from itertools import product

import pytest

from norvex.builtin.patterns import composite
from norvex.core.atoms import Complex, Integer, Rational, Real, String
from norvex.core.attributes import A_FLAT, A_ONE_IDENTITY, A_ORDERLESS
from norvex.core.builtin import PatternObject
from norvex.core.evaluation import Evaluation
from norvex.core.evaluation.definitions import Definitions
from norvex.core.expression import Expression
from norvex.core.pattern import (
    BasePattern,
    ExpressionPattern,
    StopGenerator,
    register_pattern_objects,
    takes_single_element_only,
    unbound_pattern_objects,
)
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue, strip_context

register_pattern_objects()

# -- building expressions ----------------------------------------------------------------------


def S(name: str) -> Symbol:
    return Symbol(name if "`" in name else "System`" + name)


a, b, c, d, x, y, z, f, g, h, hh = (Symbol("Global`" + n) for n in "abcdxyzfghH")


def E(head, *elements) -> Expression:
    return Expression(S(head) if isinstance(head, str) else head, *elements)


def n(value):
    return Real(value) if isinstance(value, float) else Integer(value)


def blank(head=None):
    return E("Blank", *([head] if head is not None else []))


def blank_seq(head=None):
    return E("BlankSequence", *([head] if head is not None else []))


def blank_null_seq(head=None):
    return E("BlankNullSequence", *([head] if head is not None else []))


def pat(var, pattern=None):
    return E("Pattern", var, blank() if pattern is None else pattern)


def plus(*items):
    return E("Plus", *items)


def times(*items):
    return E("Times", *items)


def infinity(*direction):
    return E("DirectedInfinity", *direction)


# -- a small evaluation: the few functions that conditions and tests below call ----------------


def _truth(value: bool):
    return SymbolTrue if value else SymbolFalse


class _Evaluation(Evaluation):
    def __init__(self):
        super().__init__(Definitions())
        # the builtin pattern classes, and the probe these tests add to them
        self.definitions.pattern_objects = unbound_pattern_objects
        flat_orderless = A_FLAT | A_ORDERLESS | A_ONE_IDENTITY
        for name in ("System`Plus", "System`Times"):
            self.definitions.get_definition(name).attributes = flat_orderless
        self.definitions.get_definition("Global`fl").attributes = A_FLAT
        self.definitions.get_definition("Global`or").attributes = A_ORDERLESS
        self.definitions.get_definition("Global`one").attributes = A_ONE_IDENTITY
        self.tested: list[str] = []
        self.reported: list[str] = []

    def message(self, symbol, tag, *args):
        self.reported.append(f"{symbol}::{tag}")

    def evaluate_expression(self, expr):
        name = expr.get_head_name()
        items = expr.elements
        value = getattr(items[0], "value", None) if items else None
        if name == "System`NumberQ" or name == "System`NumericQ":
            self.tested.append(str(items[0]))
            return _truth(items[0].is_numeric())
        if name == "System`EvenQ":
            self.tested.append(str(items[0]))
            return _truth(isinstance(value, int) and value % 2 == 0)
        if name == "System`Greater" and all(isinstance(i, Integer) for i in items):
            return _truth(items[0].value > items[1].value)
        if name == "System`OptionValue":
            result = composite.OptionValue(expression=False).eval(items[0], self)
            return expr if result is None else result
        if name == "System`Raise":
            raise RuntimeError("test raised")
        return expr


class _DefaultIsIndex:
    """Stands for the definition Default[h, k_] := k."""

    def apply(self, form, evaluation, fully=True):
        return form.elements[1] if len(form.elements) == 2 else None


def _show(element) -> str:
    return str(element).replace("Global`", "")


def _bindings(vars_dict) -> dict:
    return {strip_context(name) if "_option_" not in name else name: _show(value)
            for name, value in vars_dict.items()}  # fmt: skip


def _rest(rest):
    if rest is None:
        return None
    return tuple([_show(e) for e in part] for part in rest)


def run(pattern_expr, expression, fully=True, evaluation=None, attributes=None):
    """The matches reported, as (bindings, rest) pairs in order."""
    if evaluation is None:
        evaluation = _Evaluation()
    pattern = BasePattern.create(pattern_expr, attributes=attributes, evaluation=evaluation)
    found = []
    vars_dict = {}

    def record(vars_, rest):
        found.append((_bindings(vars_), _rest(rest)))

    context = {"yield_func": record, "vars_dict": vars_dict, "evaluation": evaluation}
    context["fully"] = fully
    pattern.match(expression, context)
    assert vars_dict == {}  # bindings are handed on in new dicts, never made in place
    return found


def bindings_of(pattern_expr, expression, **kwargs):
    return [found for found, rest in run(pattern_expr, expression, **kwargs)]


# -- sequences, names, literals ----------------------------------------------------------------

ONE, TWO, THREE = n(1), n(2), n(3)

SEQUENCE_CASES = [
    ("f[x_, y_]", E(f, pat(x), pat(y)), E(f, a, b), [{"x": "a", "y": "b"}]),
    ("f[x_, x_] same", E(f, pat(x), pat(x)), E(f, a, a), [{"x": "a"}]),
    ("f[x_, x_] differ", E(f, pat(x), pat(x)), E(f, a, b), []),
    ("f[a, x_]", E(f, a, pat(x)), E(f, a, b), [{"x": "b"}]),
    ("f[a, x_] on f[c, b]", E(f, a, pat(x)), E(f, c, b), []),
    ("f[_] on f[1, 2]", E(f, blank()), E(f, ONE, TWO), []),
    ("f[___] on f[]", E(f, blank_null_seq()), E(f), [{}]),
    ("f[__] on f[]", E(f, blank_seq()), E(f), []),
    (
        "f[x__, y__] shortest first",
        E(f, pat(x, blank_seq()), pat(y, blank_seq())),
        E(f, ONE, TWO, THREE),
        [
            {"x": "Sequence[1]", "y": "Sequence[2, 3]"},
            {"x": "Sequence[1, 2]", "y": "Sequence[3]"},
        ],
    ),
    (
        "f[x___, y__]",
        E(f, pat(x, blank_null_seq()), pat(y, blank_seq())),
        E(f, ONE, TWO),
        [{"x": "Sequence[]", "y": "Sequence[1, 2]"}, {"x": "Sequence[1]", "y": "Sequence[2]"}],
    ),
    (
        "f[x__, x__]",
        E(f, pat(x, blank_seq()), pat(x, blank_seq())),
        E(f, a, b, a, b),
        [{"x": "Sequence[a, b]"}],
    ),
    (
        "f[x__Integer]",
        E(f, pat(x, blank_seq(S("Integer")))),
        E(f, ONE, n(2.0), THREE),
        [],
    ),
    ("f[x_Integer] on f[1]", E(f, pat(x, blank(S("Integer")))), E(f, ONE), [{"x": "1"}]),
    ("f[x_Integer] on f[1.]", E(f, pat(x, blank(S("Integer")))), E(f, n(1.0)), []),
    ("x_ on an atom", pat(x), a, [{"x": "a"}]),
    ("f[x_] on an atom", E(f, pat(x)), a, []),
    ("h_[x_]", E(pat(hh), pat(x)), E(f, a), [{"H": "f", "x": "a"}]),
    (
        "Rational[n_, d_] on 1/2",
        E("Rational", pat(x), pat(y)),
        Rational(1, 2),
        [{"x": "1", "y": "2"}],
    ),
    (
        "Complex[r_, i_] on 3+4I",
        E("Complex", pat(x), pat(y)),
        Complex(3, 4),
        [{"x": "3", "y": "4"}],
    ),
    ("Complex[r_, i_] on 3", E("Complex", pat(x), pat(y)), THREE, []),
    ("Rational[n_, d_] on 3+4I", E("Rational", pat(x), pat(y)), Complex(3, 4), []),
    (
        "f[y_, x:g[y_]]",
        E(f, pat(y), pat(x, E(g, pat(y)))),
        E(f, a, E(g, a)),
        [{"y": "a", "x": "g[a]"}],
    ),
    ("f[y_, g[y_]] differ", E(f, pat(y), E(g, pat(y))), E(f, a, E(g, b)), []),
    ("f[x_, x__] one element", E(f, pat(x), pat(x, blank_seq())), E(f, a, a), [{"x": "a"}]),
    (
        "f[x_, y_:d] given",
        E(f, pat(x), E("Optional", pat(y), d)),
        E(f, a, b),
        [{"x": "a", "y": "b"}],
    ),
    (
        "f[x_, y_:d] omitted",
        E(f, pat(x), E("Optional", pat(y), d)),
        E(f, a),
        [{"x": "a", "y": "d"}],
    ),
    (
        "f[x_:d, y_] takes the argument first",
        E(f, E("Optional", pat(x), d), pat(y)),
        E(f, a),
        [{"x": "d", "y": "a"}],
    ),
    (
        "f[x_., y__] optional greedy",
        E(f, E("Optional", pat(x), d), pat(y, blank_seq())),
        E(f, a, b),
        [{"x": "a", "y": "Sequence[b]"}, {"x": "d", "y": "Sequence[a, b]"}],
    ),
]


@pytest.mark.parametrize(
    "pattern, expression, expected",
    [case[1:] for case in SEQUENCE_CASES],
    ids=[case[0] for case in SEQUENCE_CASES],
)
def test_sequence_matches(pattern, expression, expected):
    assert bindings_of(pattern, expression) == expected


def test_a_bound_sequence_is_the_sequence_object():
    pattern = BasePattern.create(E(f, pat(x, blank_seq())))
    bound = []
    pattern.match(
        E(f, ONE, TWO),
        {"yield_func": lambda v, r: bound.append(v), "vars_dict": {}, "evaluation": None},
    )
    value = bound[0]["Global`x"]
    assert value.get_head_name() == "System`Sequence" and value.pattern_sequence
    assert value.elements == (ONE, TWO)


def test_omitted_argument_takes_the_default_of_its_position():
    # After Default[h, k_] := k, h[a] /. h[x_, y_.] -> {x, y} gives {a, 2}.
    evaluation = _Evaluation()
    evaluation.definitions.get_definition(h.name).defaultvalues.append(_DefaultIsIndex())
    pattern = E(h, pat(x), E("Optional", pat(y)))
    assert bindings_of(pattern, E(h, a), evaluation=evaluation) == [{"x": "a", "y": "2"}]
    pattern = E(h, E("Optional", pat(x)), pat(y), pat(z))
    assert bindings_of(pattern, E(h, a, b), evaluation=evaluation) == [
        {"x": "1", "y": "a", "z": "b"}
    ]


class _Probe(PatternObject):
    """Probe[] matches anything and records the context it was offered."""

    name = "Global`Probe"
    seen: list = []

    def match(self, expression, pattern_context):
        keys = ("head", "element_index", "element_count")
        self.seen.append((_show(expression), *(_show(pattern_context.get(k)) for k in keys)))
        pattern_context["yield_func"](pattern_context["vars_dict"], None)

    def get_match_count(self, vars_dict=None):
        return (0, None)

    @property
    def pattern_precedence(self):
        return (0, 0, ())


unbound_pattern_objects[_Probe.get_name()] = _Probe


def test_elements_are_offered_with_their_position():
    _Probe.seen = []
    probe = E(Symbol("Global`Probe"))
    assert bindings_of(E(f, a, probe), E(f, a, b, c)) == [{}]
    assert bindings_of(E(orl, probe, b), E(orl, a, b)) == [{}]
    assert _Probe.seen == [
        ("Sequence[b, c]", "f", "2", "2"),
        ("Sequence[a]", "or", "1", "2"),
    ]


def test_omitted_argument_without_default_reports_nodef():
    evaluation = _Evaluation()
    assert bindings_of(E(h, pat(x), E("Optional", pat(y))), E(h, a), evaluation=evaluation) == []
    assert evaluation.reported == ["Pattern::nodef"]


# -- the composite patterns --------------------------------------------------------------------

method = S("Method")

COMPOSITE_CASES = [
    ("x:(a|b) on b", E(f, pat(x, E("Alternatives", a, b))), E(f, b), [{"x": "b"}]),
    ("a|b on c", E(f, E("Alternatives", a, b)), E(f, c), []),
    (
        "x_|y_ in order, the other name standing for nothing",
        E("Alternatives", pat(x), pat(y)),
        a,
        [{"x": "a", "y": "Sequence[]"}, {"y": "a", "x": "Sequence[]"}],
    ),
    (
        "f[x_] | g[y_], x bound before",
        E(h, pat(x), E("Alternatives", E(f, pat(x)), E(g, pat(y)))),
        E(h, a, E(f, a)),
        [{"x": "a", "y": "Sequence[]"}],
    ),
    (
        "f[x_] | g[y_], x bound before, g taken",
        E(h, pat(x), E("Alternatives", E(f, pat(x)), E(g, pat(y)))),
        E(h, a, E(g, b)),
        [{"x": "a", "y": "b"}],
    ),
    (
        "x:(_Integer|_Real) on 1.5",
        E(f, pat(x, E("Alternatives", blank(S("Integer")), blank(S("Real"))))),
        E(f, n(1.5)),
        [{"x": "1.5"}],
    ),
    (
        "f[x:(_|__)] gives each alternative its own runs",
        E(f, pat(x, E("Alternatives", blank(), blank_seq()))),
        E(f, a, b),
        [{"x": "Sequence[a, b]"}],
    ),
    (
        "f[x:(_|__)] on one element",
        E(f, pat(x, E("Alternatives", blank(), blank_seq()))),
        E(f, a),
        [{"x": "Sequence[a]"}, {"x": "Sequence[a]"}],
    ),
    (
        "f[x:(a|__), y___]",
        E(f, pat(x, E("Alternatives", a, blank_seq())), pat(y, blank_null_seq())),
        E(f, a, b),
        [
            {"x": "Sequence[a]", "y": "Sequence[b]"},
            {"x": "Sequence[a]", "y": "Sequence[b]"},
            {"x": "Sequence[a, b]", "y": "Sequence[]"},
        ],
    ),
    ("Verbatim[x_] on x_", E(f, E("Verbatim", pat(x))), E(f, pat(x)), [{}]),
    ("Verbatim[x_] on a", E(f, E("Verbatim", pat(x))), E(f, a), []),
    (
        "Verbatim[Blank][h_Symbol]",
        E(E("Verbatim", S("Blank")), pat(hh, blank(S("Symbol")))),
        blank(S("Integer")),
        [{"H": "Integer"}],
    ),
    ("Verbatim[Blank][] on Blank[x]", E(E("Verbatim", S("Blank"))), blank(x), []),
    ("HoldPattern[f[x_]]", E("HoldPattern", E(f, pat(x))), E(f, a), [{"x": "a"}]),
    (
        "OptionsPattern[] with rules",
        E(f, pat(x), E("OptionsPattern", f)),
        E(f, a, E("Rule", method, String("sympy")), E("RuleDelayed", b, TWO)),
        [{"x": "a", "_option_System`Method": '"sympy"', "_option_Global`b": "2"}],
    ),
    (
        "OptionsPattern[] none given",
        E(f, pat(x), E("OptionsPattern", f)),
        E(f, a),
        [{"x": "a"}],
    ),
    (
        "OptionsPattern[] lists, strings, first wins",
        E(f, E("OptionsPattern")),
        E(
            f,
            E("List", E("Rule", String("Method"), ONE)),
            E("Rule", method, TWO),
        ),
        [{"_option_System`Method": "1"}],
    ),
    (
        "OptionsPattern[] refuses a non-option",
        E(f, pat(x), E("OptionsPattern", f)),
        E(f, a, b),
        [],
    ),
    ("Blank[a, b] is literal", E(f, E("Blank", a, b)), E(f, E("Blank", a, b)), [{}]),
    ("Pattern[1, _] is literal", E("Pattern", ONE, blank()), E("Pattern", ONE, blank()), [{}]),
    ("Pattern[1, _] on a", E("Pattern", ONE, blank()), a, []),
]


@pytest.mark.parametrize(
    "pattern, expression, expected",
    [case[1:] for case in COMPOSITE_CASES],
    ids=[case[0] for case in COMPOSITE_CASES],
)
def test_composite_matches(pattern, expression, expected):
    assert bindings_of(pattern, expression) == expected


CONDITION_CASES = [
    ("x_ /; x > 0 on 3", E(f, E("Condition", pat(x), E("Greater", x, n(0)))), E(f, n(3)), 1),
    ("x_ /; x > 0 on -3", E(f, E("Condition", pat(x), E("Greater", x, n(0)))), E(f, n(-3)), 0),
    ("test stays unevaluated", E("Condition", pat(x), E("Greater", x, y)), a, 0),
    ("test True already", E("Condition", pat(x), SymbolTrue), a, 1),
    (
        "condition over the whole pattern",
        E("Condition", E(f, pat(x), pat(y)), E("Greater", x, y)),
        E(f, n(2), n(1)),
        1,
    ),
    ("x_?EvenQ on 2", E(f, E("PatternTest", pat(x), S("EvenQ"))), E(f, n(2)), 1),
    ("x_?EvenQ on 3", E(f, E("PatternTest", pat(x), S("EvenQ"))), E(f, n(3)), 0),
    (
        "x__?EvenQ tests each element",
        E(f, E("PatternTest", pat(x, blank_seq()), S("EvenQ"))),
        E(f, n(2), n(4)),
        1,
    ),
    (
        "x__?EvenQ one fails",
        E(f, E("PatternTest", pat(x, blank_seq()), S("EvenQ"))),
        E(f, n(2), n(3)),
        0,
    ),
]


@pytest.mark.parametrize(
    "pattern, expression, count",
    [case[1:] for case in CONDITION_CASES],
    ids=[case[0] for case in CONDITION_CASES],
)
def test_conditions_and_tests(pattern, expression, count):
    assert len(run(pattern, expression)) == count


@pytest.mark.parametrize(
    "alternatives, count",
    [
        (E("Alternatives", a, blank()), (1, 1)),
        (E("Alternatives", blank(), blank_seq()), (1, None)),
        (E("Alternatives", blank_seq(), E("Optional", pat(x), d)), (0, None)),
        (E("Alternatives", a, E("Optional", pat(x), d)), (0, 1)),
    ],
)
def test_alternatives_count_spans_the_alternatives(alternatives, count):
    assert BasePattern.create(alternatives).get_match_count() == count


def test_condition_sees_the_bindings_of_earlier_elements():
    # f[x_, y_ /; y > x]: the second element is tested with x bound.
    pattern = E(f, pat(x), E("Condition", pat(y), E("Greater", y, x)))
    assert bindings_of(pattern, E(f, n(1), n(2))) == [{"x": "1", "y": "2"}]
    assert bindings_of(pattern, E(f, n(2), n(1))) == []


@pytest.mark.parametrize("setting, count", [(SymbolTrue, 1), (SymbolFalse, 0), (None, 0)])
def test_condition_reads_the_options_matched(setting, count):
    # f[x_, OptionsPattern[]] /; OptionValue[Method]
    pattern = E("Condition", E(f, pat(x), E("OptionsPattern")), E("OptionValue", method))
    options = [E("Rule", method, setting)] if setting is not None else []
    evaluation = _Evaluation()
    assert len(run(pattern, E(f, a, *options), evaluation=evaluation)) == count
    assert getattr(evaluation, "options", None) is None


def test_pattern_test_runs_once_per_candidate():
    evaluation = _Evaluation()
    pattern = E("PatternTest", E("Alternatives", pat(x), pat(y)), S("EvenQ"))
    found = bindings_of(pattern, n(2), evaluation=evaluation)
    assert found == [{"x": "2", "y": "Sequence[]"}, {"y": "2", "x": "Sequence[]"}]
    assert evaluation.tested == ["2"]


# -- Flat and Orderless ------------------------------------------------------------------------

fl, orl, one = Symbol("Global`fl"), Symbol("Global`or"), Symbol("Global`one")


def test_flat_orderless_whole_match_first():
    found = run(plus(pat(x), pat(y)), plus(a, b, c))
    assert found[0] == ({"x": "a", "y": "Plus[b, c]"}, None)
    # every split into two non-empty parts, each once per order
    assert len(found) == 6
    assert all(rest is None for _, rest in found)


_SYMBOLS = [Symbol(f"Global`s{i}") for i in range(24)]

FLAT_CASES = [
    ("a + b on a + b + c, part", plus(a, b), plus(a, b, c), False, [({}, ([], ["c"]))]),
    ("a + b on a + b + c, whole", plus(a, b), plus(a, b, c), True, []),
    ("c + a on a + b + c, part", plus(c, a), plus(a, b, c), False, [({}, ([], ["b"]))]),
    (
        "DirectedInfinity[args___] + _?NumberQ",
        plus(infinity(pat(x, blank_null_seq())), E("PatternTest", blank(), S("NumberQ"))),
        plus(ONE, infinity(ONE)),
        True,
        [({"x": "Sequence[1]"}, None)],
    ),
    (
        "ConditionalExpression[e1_, c_] + e2_",
        plus(E("ConditionalExpression", pat(x), pat(y)), pat(z)),
        plus(E("ConditionalExpression", a, b), c, d),
        True,
        [({"x": "a", "y": "b", "z": "Plus[c, d]"}, None)],
    ),
    (
        "Alternatives[0, 0.] DirectedInfinity[z___]",
        times(E("Alternatives", n(0), n(0.0)), infinity(pat(z, blank_null_seq()))),
        times(n(0.0), infinity()),
        True,
        [({"z": "Sequence[]"}, None)],
    ),
    (
        "a_?NumericQ DirectedInfinity[b_]",
        times(E("PatternTest", pat(a), S("NumericQ")), infinity(pat(b))),
        times(n(2), infinity(ONE)),
        True,
        [({"a": "2", "b": "1"}, None)],
    ),
    (
        "a_?NumericQ DirectedInfinity[b_] on x DirectedInfinity[1]",
        times(E("PatternTest", pat(a), S("NumericQ")), infinity(pat(b))),
        times(x, infinity(ONE)),
        True,
        [],
    ),
    (
        "x_Integer + y_: the integer alone, the rest wrapped",
        plus(pat(x, blank(S("Integer"))), pat(y)),
        plus(ONE, a, b),
        True,
        [({"x": "1", "y": "Plus[a, b]"}, None)],
    ),
    ("or[a, x_]", E(orl, a, pat(x)), E(orl, b, a), True, [({"x": "b"}, None)]),
    (
        "or[x_, y_ /; y > x] in any order",
        E(orl, pat(x), E("Condition", pat(y), E("Greater", y, x))),
        E(orl, n(2), ONE),
        True,
        [({"x": "1", "y": "2"}, None)],
    ),
    (
        "or[x_, g[y_] /; y > x]: the condition waits for x",
        E(orl, pat(x), E("Condition", E(g, pat(y)), E("Greater", y, x))),
        E(orl, E(g, TWO), ONE),
        True,
        [({"x": "1", "y": "2"}, None)],
    ),
    (
        "a_ DirectedInfinity[] among many factors",
        times(pat(a), infinity()),
        times(*(Symbol(f"Global`s{i}") for i in range(14)), infinity()),
        True,
        [({"a": "Times[" + ", ".join(f"s{i}" for i in range(14)) + "]"}, None)],
    ),
    (
        "x_:d + y_ takes an argument before the default",
        plus(E("Optional", pat(x), d), pat(y)),
        plus(a, b),
        True,
        [
            ({"x": "a", "y": "b"}, None),
            ({"x": "b", "y": "a"}, None),
            ({"x": "d", "y": "Plus[a, b]"}, None),
        ],
    ),
    ("x_ + x_ on a + a", plus(pat(x), pat(x)), plus(a, a), True, [({"x": "a"}, None)]),
    ("x_ + x_ on a + b", plus(pat(x), pat(x)), plus(a, b), True, []),
    (
        "a condition over a part keeps the rest",
        E("Condition", plus(a, pat(x)), SymbolTrue),
        plus(a, b, c),
        False,
        [({"x": "Plus[b, c]"}, None), ({"x": "b"}, ([], ["c"])), ({"x": "c"}, ([], ["b"]))],
    ),
    (
        "DirectedInfinity[args___] + _?NumberQ in a long sum, part",
        plus(infinity(pat(x, blank_null_seq())), E("PatternTest", blank(), S("NumberQ"))),
        plus(*_SYMBOLS, TWO, infinity(ONE)),
        False,
        [({"x": "Sequence[1]"}, ([], [_show(s) for s in _SYMBOLS]))],
    ),
    (
        "DirectedInfinity[args___] + _?NumberQ in a long sum without a number",
        plus(infinity(pat(x, blank_null_seq())), E("PatternTest", blank(), S("NumberQ"))),
        plus(*_SYMBOLS, infinity(ONE)),
        False,
        [],
    ),
    (
        "or[g[x_], y_] out of place",
        E(orl, E(g, pat(x)), pat(y)),
        E(orl, b, E(g, a)),
        True,
        [({"x": "a", "y": "b"}, None)],
    ),  # fmt: skip
    ("f[g[x_], y_] out of place", E(f, E(g, pat(x)), pat(y)), E(f, b, E(g, a)), True, []),
    ("or[a, x_] not flat: no runs", E(orl, a, pat(x)), E(orl, b, a, c), True, []),
    ("or[a, b] no part without Flat", E(orl, a, b), E(orl, b, a, c), False, []),
    ("fl[x_, c]", E(fl, pat(x), c), E(fl, a, b, c), True, [({"x": "fl[a, b]"}, None)]),
    ("fl[a, b] on fl[a, b, c]", E(fl, a, b), E(fl, a, b, c), False, [({}, ([], ["c"]))]),
    ("fl[b, c] on fl[a, b, c]", E(fl, b, c), E(fl, a, b, c), False, [({}, (["a"], []))]),
    ("fl[c, b] keeps the order", E(fl, c, b), E(fl, a, b, c), False, []),
    (
        "fl[x_, y_] whole before parts",
        E(fl, pat(x), pat(y)),
        E(fl, a, b, c),
        False,
        [
            ({"x": "a", "y": "fl[b, c]"}, None),
            ({"x": "fl[a, b]", "y": "c"}, None),
            ({"x": "a", "y": "b"}, ([], ["c"])),
            ({"x": "b", "y": "c"}, (["a"], [])),
        ],
    ),
    (
        "x:(a + b) binds the part it matched",
        pat(x, plus(a, b)),
        plus(a, b, c),
        False,
        [({"x": "Plus[a, b]"}, ([], ["c"]))],
    ),
    (
        "one[x_, y_:d] on a lone a",
        E(one, pat(x), E("Optional", pat(y), d)),
        a,
        True,
        [({"x": "a", "y": "d"}, None)],
    ),  # fmt: skip
    ("f[x_, y_:d] without OneIdentity", E(f, pat(x), E("Optional", pat(y), d)), a, True, []),
    ("one[x_, y_] needs an optional", E(one, pat(x), pat(y)), a, True, []),
]


@pytest.mark.parametrize(
    "pattern, expression, fully, expected",
    [case[1:] for case in FLAT_CASES],
    ids=[case[0] for case in FLAT_CASES],
)
def test_flat_and_orderless(pattern, expression, fully, expected):
    assert run(pattern, expression, fully=fully) == expected


@pytest.mark.parametrize(
    "element, single",
    [
        (a, True),
        (E(g, pat(x)), True),
        (plus(pat(x)), False),
        (pat(x), False),
        (pat(x, blank(S("Integer"))), True),
        (E("PatternTest", blank(S("Integer")), S("EvenQ")), True),
        (E("Condition", pat(x, blank(S("Plus"))), SymbolTrue), False),
        (E("Alternatives", n(0), n(0.0)), True),
        (E("Alternatives", n(0), blank()), False),
        (E("Verbatim", pat(x)), True),
        (E("Verbatim", plus(a, b)), False),
        (blank_seq(), False),
    ],
)
def test_which_elements_may_take_a_run_under_a_flat_head(element, single):
    # Under Plus, an element that can never match a sum is offered single elements only.
    assert takes_single_element_only(BasePattern.create(element), S("Plus")) is single


def test_attributes_given_to_create_win_over_definitions():
    # f has no attributes in the definitions; the rule says it is Orderless.
    assert run(E(f, a, pat(x)), E(f, b, a), attributes=A_ORDERLESS) == [({"x": "b"}, None)]
    assert run(E(f, a, pat(x)), E(f, b, a)) == []


def test_attributes_are_read_when_matching():
    evaluation = _Evaluation()
    pattern = BasePattern.create(E(g, a, pat(x)), evaluation=evaluation)
    found = []
    context = {"yield_func": lambda v, r: found.append(v), "vars_dict": {}}
    context["evaluation"] = evaluation
    pattern.match(E(g, b, a), context)
    assert found == []
    evaluation.definitions.get_definition(g.name).attributes = A_ORDERLESS
    pattern.match(E(g, b, a), context)
    assert [_bindings(v) for v in found] == [{"x": "b"}]


# -- errors pass out ---------------------------------------------------------------------------


class _Stop(StopGenerator):
    pass


def _raise_stop(vars_, rest):
    raise _Stop(dict(vars_))


ERROR_CASES = [
    ("sequence", E(f, pat(x, blank_seq()), pat(y, blank_seq())), E(f, a, b, c)),
    ("orderless flat", plus(pat(x), pat(y)), plus(a, b, c)),
    ("flat part", E(fl, a, b), E(fl, a, b, c)),
    ("condition", E("Condition", pat(x), SymbolTrue), a),
    ("pattern test", E("PatternTest", pat(x), S("EvenQ")), n(2)),
    ("alternatives", E("Alternatives", b, pat(x)), a),
    ("options", E(f, E("OptionsPattern")), E(f, E("Rule", a, b))),
    ("head pattern", E(pat(hh), pat(x)), E(f, a)),
]


@pytest.mark.parametrize(
    "pattern, expression", [case[1:] for case in ERROR_CASES], ids=[case[0] for case in ERROR_CASES]
)
def test_an_exception_from_yield_func_passes_out_at_the_first_match(pattern, expression):
    evaluation = _Evaluation()
    matcher = BasePattern.create(pattern, evaluation=evaluation)
    context = {"yield_func": _raise_stop, "vars_dict": {}, "evaluation": evaluation}
    context["fully"] = False
    with pytest.raises(_Stop) as stop:
        matcher.match(expression, context)
    first = run(pattern, expression, fully=False)[0][0]
    assert _bindings(stop.value.value) == first


def test_an_exception_from_a_test_passes_out():
    with pytest.raises(RuntimeError, match="test raised"):
        run(E("Condition", pat(x), E("Raise", x)), a)
    with pytest.raises(RuntimeError, match="test raised"):
        run(E("PatternTest", pat(x), S("Raise")), a)


# -- precedence --------------------------------------------------------------------------------


def _ordered(patterns):
    created = [BasePattern.create(p) for p in patterns]
    return [str(p.expr).replace("Global`", "") for p in sorted(created, key=_precedence)]


def _precedence(pattern):
    return pattern.pattern_precedence


def test_most_specific_first():
    re = S("Re")
    number = Symbol("Global`number")
    rules = [
        E(re, pat(number)),
        E(re, E("PatternTest", pat(number), S("NumberQ"))),
        E(re, pat(number, blank(S("Complex")))),
    ]
    assert _ordered(rules) == [
        "Re[Pattern[number, Blank[Complex]]]",
        "Re[PatternTest[Pattern[number, Blank[]], NumberQ]]",
        "Re[Pattern[number, Blank[]]]",
    ]
    assert _ordered([E(f, pat(x)), E(f, n(0)), E(f, blank_seq()), E(f, E(g, pat(x)))]) == [
        "f[0]",
        "f[g[Pattern[x, Blank[]]]]",
        "f[Pattern[x, Blank[]]]",
        "f[BlankSequence[]]",
    ]
    assert _ordered([E(f, pat(x, blank_seq())), E(f, pat(x), pat(y))]) == [
        "f[Pattern[x, Blank[]], Pattern[y, Blank[]]]",
        "f[Pattern[x, BlankSequence[]]]",
    ]


def test_condition_ranks_ahead_of_the_same_pattern():
    plain = BasePattern.create(E(f, pat(x)))
    conditional = BasePattern.create(E(f, E("Condition", pat(x), E("Greater", x, n(0)))))
    assert conditional.pattern_precedence < plain.pattern_precedence


def test_every_kind_of_pattern_compares_with_every_other():
    kinds = [
        a,
        n(1),
        n(1.5),
        String("s"),
        blank(),
        blank(S("Integer")),
        blank_seq(),
        blank_null_seq(S("Integer")),
        pat(x),
        pat(x, E(g, a)),
        E("Optional", pat(x), d),
        E("Optional", a),
        E("Alternatives", a, blank()),
        E("Alternatives", n(0), n(0.0)),
        E("Condition", pat(x), SymbolTrue),
        E("Condition", E(g, a), SymbolTrue),
        E("PatternTest", pat(x), S("EvenQ")),
        E("PatternTest", a, S("EvenQ")),
        E("Verbatim", pat(x)),
        E("Verbatim", a),
        E("HoldPattern", E(g, pat(x))),
        E("OptionsPattern"),
        E(g, pat(x)),
        E(pat(hh), a),
        E(E("Verbatim", S("Blank")), pat(hh)),
        E(plus(a), b),
    ]
    # both at the top and as an element of an expression pattern
    for wrap in (lambda p: p, lambda p: E(f, p)):
        created = [BasePattern.create(wrap(kind)) for kind in kinds]
        keys = [p.pattern_precedence for p in created]
        for key in keys:
            for other in keys:
                assert (key < other) + (other < key) + (key == other) == 1
    assert (
        ExpressionPattern(E(f, a)).pattern_precedence
        < BasePattern.create(E(f, blank())).pattern_precedence
    )


# -- the builtins' own evaluation --------------------------------------------------------------


def test_pattern_with_a_name_that_is_no_symbol_reports_patvar():
    evaluation = _Evaluation()
    builtin = composite.Pattern(expression=False)
    assert builtin.eval_invalid_name(ONE, blank(), evaluation) is None
    assert builtin.eval_invalid_name(x, blank(), evaluation) is None
    assert evaluation.reported == ["Pattern::patvar"]


@pytest.mark.parametrize(
    "call, expected",
    [
        ("settings", "1"),
        ("defaults", "2"),
        ("current", "3"),
        ("settings over current", "1"),
        ("current over defaults", "3"),
        ("list", "List[1, 2]"),
    ],
)
def test_option_value(call, expected):
    evaluation = _Evaluation()
    evaluation.definitions.get_definition(f.name).options = {
        "System`Method": TWO,
        "Global`b": TWO,
    }
    option_value = composite.OptionValue(expression=False)
    settings = E("List", E("Rule", method, ONE), E("Rule", b, ONE))
    if "current" in call:
        evaluation.options = {"System`Method": THREE}
    if call.startswith("settings"):
        result = option_value.eval_with_settings(f, settings, method, evaluation)
    elif call == "list":
        names = E("List", method, b)
        result = option_value.eval_with_settings(
            f, E("List", E("Rule", method, ONE)), names, evaluation
        )
    elif call == "current":
        result = option_value.eval(method, evaluation)
    else:
        result = option_value.eval_with_function(f, method, evaluation)
    assert _show(result) == expected
    assert evaluation.reported == []


def test_option_value_of_an_unknown_option_reports_optnf():
    evaluation = _Evaluation()
    option_value = composite.OptionValue(expression=False)
    assert option_value.eval_with_function(f, method, evaluation) is None
    assert option_value.eval(String("Method"), evaluation) is None
    assert evaluation.reported == ["OptionValue::optnf"]  # none without a function to name


# -- against an exhaustive search --------------------------------------------------------------

# Element kinds: (pattern, least, most, name or None, literal or None)
_KINDS = {
    "x_": (pat(x), 1, 1, "x", None),
    "x__": (pat(x, blank_seq()), 1, None, "x", None),
    "y___": (pat(y, blank_null_seq()), 0, None, "y", None),
    "y_": (pat(y), 1, 1, "y", None),
    "a": (a, 1, 1, None, a),
    "z_:d": (E("Optional", pat(z), d), 0, 1, "z", None),
}


def _splits(n_items, bounds):
    if not bounds:
        if n_items == 0:
            yield ()
        return
    least, most = bounds[0]
    top = n_items if most is None else min(most, n_items)
    for length in range(least, top + 1):
        for rest in _splits(n_items - length, bounds[1:]):
            yield (length, *rest)


def _expected(kinds, items, head=None):
    """Every consistent way to cut `items` into runs for the pattern elements; with a Flat
    `head`, a single-element pattern that is no literal takes a run wrapped in it."""

    def bounds(kind):
        _, least, most, _, literal = _KINDS[kind]
        return (
            (least, None) if head is not None and most == 1 and literal is None else (least, most)
        )

    found = []
    for lengths in _splits(len(items), [bounds(kind) for kind in kinds]):
        bindings, seen, position, ok = {}, {}, 0, True
        for kind, length in zip(kinds, lengths, strict=True):
            _, least, most, name, literal = _KINDS[kind]
            run = items[position : position + length]
            position += length
            if literal is not None:
                ok = run[0] is literal
            elif name is not None:
                if most == 1 and least == 0 and not run:
                    value, shown = (d,), "d"
                elif most == 1 and len(run) == 1:
                    value, shown = tuple(run), _show(run[0])
                elif most == 1:
                    whole = E(head, *run)
                    value, shown = (whole,), _show(whole)
                else:
                    value = tuple(run)
                    shown = "Sequence[" + ", ".join(_show(e) for e in run) + "]"
                if name in seen:
                    ok = seen[name] == value
                else:
                    seen[name], bindings[name] = value, shown
            if not ok:
                break
        if ok:
            found.append(bindings)
    return found


def _key(bindings):
    return sorted(bindings.items())


@pytest.mark.parametrize("flat", [False, True], ids=["plain", "Flat"])
@pytest.mark.parametrize("size", [1, 2, 3])
def test_sequences_agree_with_an_exhaustive_search(size, flat):
    head = fl if flat else f
    for kinds in product(_KINDS, repeat=size):
        pattern = E(head, *(_KINDS[kind][0] for kind in kinds))
        for length in range(4):
            for items in product((a, b), repeat=length):
                found = bindings_of(pattern, E(head, *items))
                expected = _expected(kinds, list(items), head if flat else None)
                assert sorted(map(_key, found)) == sorted(map(_key, expected)), (kinds, items)


def _expected_orderless(kinds, items, flat):
    """Every distinct match among the consistent ways to hand each element of `items` to one
    pattern element: handing out equal elements otherwise gives the same match again."""
    found = []
    for owners in product(range(len(kinds)), repeat=len(items)):
        bindings, seen, ok = {}, {}, True
        for j, kind in enumerate(kinds):
            _, least, most, name, literal = _KINDS[kind]
            run = [item for item, owner in zip(items, owners, strict=True) if owner == j]
            takes_runs = flat and most == 1 and literal is None
            top = None if takes_runs else most
            if len(run) < least or (top is not None and len(run) > top):
                ok = False
            elif literal is not None:
                ok = run[0] is literal
            elif name is not None:
                if most == 1 and least == 0 and not run:
                    value, shown = (d,), "d"
                elif most == 1 and len(run) == 1:
                    value, shown = (run[0],), _show(run[0])
                elif most == 1:
                    whole = plus(*run)
                    value, shown = (whole,), _show(whole)
                else:
                    value = tuple(run)
                    shown = "Sequence[" + ", ".join(_show(e) for e in run) + "]"
                if name in seen:
                    ok = seen[name] == value
                else:
                    seen[name], bindings[name] = value, shown
            if not ok:
                break
        if ok and bindings not in found:
            found.append(bindings)
    return found


@pytest.mark.parametrize("flat", [False, True], ids=["Orderless", "Flat and Orderless"])
@pytest.mark.parametrize("size", [1, 2, 3])
def test_orderless_agrees_with_an_exhaustive_search(size, flat):
    head = S("Plus") if flat else orl
    for kinds in product(_KINDS, repeat=size):
        pattern = E(head, *(_KINDS[kind][0] for kind in kinds))
        for length in range(4):
            for items in product((a, b), repeat=length):
                found = bindings_of(pattern, E(head, *items))
                expected = _expected_orderless(kinds, list(items), flat)
                assert sorted(map(_key, found)) == sorted(map(_key, expected)), (kinds, items)


def _with_rest(found, before, after):
    return [(bindings, None if not before and not after else (before, after)) for bindings in found]


@pytest.mark.parametrize("orderless", [False, True], ids=["Flat", "Flat and Orderless"])
@pytest.mark.parametrize("size", [1, 2])
def test_parts_agree_with_an_exhaustive_search(size, orderless):
    # With fully false, the whole expression or any proper part of it may match; in a part,
    # each single-element pattern takes a single element.
    head = S("Plus") if orderless else fl
    for kinds in product(_KINDS, repeat=size):
        pattern = E(head, *(_KINDS[kind][0] for kind in kinds))
        for length in range(4):
            for items in product((a, b), repeat=length):
                found = run(pattern, E(head, *items), fully=False)
                names = [_show(item) for item in items]
                if orderless:
                    expected = _with_rest(_expected_orderless(kinds, list(items), True), [], [])
                    for chosen in product((True, False), repeat=length):
                        taken = [i for i, t in zip(items, chosen, strict=True) if t]
                        left = [s for s, t in zip(names, chosen, strict=True) if not t]
                        if taken and left:
                            matches = _expected_orderless(kinds, taken, False)
                            expected += [
                                match
                                for match in _with_rest(matches, [], left)
                                if match not in expected
                            ]
                else:
                    expected = _with_rest(_expected(kinds, list(items), head), [], [])
                    for start in range(length):
                        for end in range(start + 1, length + 1):
                            if end - start < length:
                                matches = _expected(kinds, list(items[start:end]))
                                expected += _with_rest(matches, names[:start], names[end:])
                key = lambda match: (_key(match[0]), match[1])  # noqa: E731
                assert sorted(map(key, found)) == sorted(map(key, expected)), (kinds, items)


def test_literal_elements_are_set_up_as_the_general_set_up_does(monkeypatch):
    """f[atoms...] (a memoised value's left side) takes a short way to the same pattern."""
    from norvex.core import pattern as pattern_package
    from norvex.core.atoms import Integer, Real, String
    from norvex.core.expression import Expression
    from norvex.core.pattern import matcher
    from norvex.core.symbols import Symbol

    def fields(pattern):
        found = dict(vars(pattern))
        found["elements"] = [(type(e), e.expr) for e in pattern.elements]
        found.pop("head")
        return found

    for items in [(), (Integer(5),), (Integer(5), String("a"), Integer(5), Integer(5), Real(1.5))]:
        expr = Expression(Symbol("Global`f"), *items)
        short = fields(pattern_package.ExpressionPattern(expr))
        with monkeypatch.context() as patch:
            patch.setattr(matcher, "_all_atoms", lambda items: False)
            general = fields(pattern_package.ExpressionPattern(expr))
        assert short == general
