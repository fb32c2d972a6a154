"""The Optional pattern, called as the matcher calls it."""

import inspect
import typing

import pytest

from norvex.builtin.patterns import basic, defaults
from norvex.core.atoms import Integer, Real
from norvex.core.builtin import InfixOperator, PatternObject
from norvex.core.evaluation import Evaluation
from norvex.core.evaluation.definitions import Definitions as HostDefinitions
from norvex.core.expression import Expression
from norvex.core.keycomparable import (
    BASIC_ATOM_PATTERN_SORT_KEY,
    BLANK_GENERAL_PATTERN_SORT_KEY,
    PATTERN_SORT_KEY_OPTIONAL,
)
from norvex.core.pattern import BasePattern, unbound_pattern_objects
from norvex.core.symbols import Symbol, SymbolSequence
from norvex.eval.patterns import get_default_value

Blank, Optional = basic.Blank, defaults.Optional
SymbolOptional = Symbol("System`Optional")
SymbolBlank = Symbol("System`Blank")
SymbolInteger = Symbol("System`Integer")
x, d, h, probe = (Symbol("Global`" + name) for name in ("x", "d", "h", "probe"))
EMPTY = Expression(SymbolSequence)


class Probe:
    """A pattern object that records how it was built and every match asked of it."""

    def __init__(self, expr, evaluation=None):
        self.expr = expr
        self.evaluation = evaluation
        self.calls = []
        self.pattern_precedence = (BLANK_GENERAL_PATTERN_SORT_KEY, BASIC_ATOM_PATTERN_SORT_KEY)

    def match(self, *args, **kwargs):
        self.calls.append((args, kwargs))


@pytest.fixture(autouse=True)
def registered(monkeypatch):
    for cls in (basic.Blank, basic.BlankSequence, basic.BlankNullSequence, Optional):
        monkeypatch.setitem(unbound_pattern_objects, cls.get_name(), cls)
    monkeypatch.setitem(unbound_pattern_objects, probe.name, Probe)


def optional(*elements, evaluation=None) -> Optional:
    return Optional(Expression(SymbolOptional, *elements), evaluation=evaluation)


def probed(*rest, evaluation=None) -> tuple[Optional, Probe]:
    pattern = optional(Expression(probe), *rest, evaluation=evaluation)
    return pattern, pattern.pattern


class Reported(Evaluation):
    """An evaluation that keeps the messages as they were issued."""

    def __init__(self, definitions=None):
        super().__init__(definitions)
        self.reported = []

    def message(self, symbol, tag, *args):
        self.reported.append((symbol, tag, *args))


class DefaultOfPosition:
    """A stored rule `Default[name, k_] := k`, keeping the forms it was asked about."""

    def __init__(self):
        self.forms = []

    def apply(self, form, evaluation, fully=True):
        self.forms.append(str(form))
        return form.elements[1] if len(form.elements) == 2 else None


class Definitions:
    """Definitions that hold `Default` rules for some names and note every name looked up."""

    def __init__(self, defaults_by_name=None):
        self.defaults_by_name = defaults_by_name or {}
        self.looked_up = []

    def get_definition(self, name):
        self.looked_up.append(name)
        return _Definition(self.defaults_by_name.get(name, []))


class _Definition:
    def __init__(self, defaultvalues):
        self.defaultvalues = defaultvalues


def yield_nothing(vars_dict, rest):
    raise AssertionError("Optional.match itself never reports")


def context(evaluation, **more):
    return {"evaluation": evaluation, "vars_dict": {}, "yield_func": yield_nothing, **more}


def test_init_builds_the_pattern_and_keeps_the_default_raw():
    evaluation = Evaluation()
    default = Expression(Symbol("Global`g"), x)
    pattern, inner = probed(default, evaluation=evaluation)
    assert isinstance(inner, Probe)
    assert inner.expr.sameQ(Expression(probe))
    assert inner.evaluation is evaluation
    assert pattern.default is default
    assert pattern.expr.sameQ(Expression(SymbolOptional, Expression(probe), default))

    assert optional(Expression(SymbolBlank)).default is None
    assert type(optional(Expression(SymbolBlank)).pattern) is Blank
    assert optional(Expression(SymbolBlank), d, x).default is None


def test_init_without_elements_fails():
    with pytest.raises(IndexError):
        optional()


@pytest.mark.parametrize(
    "own_default, candidate, expected",
    [
        (d, Integer(3), "present"),
        (None, Integer(3), "present"),
        (d, EMPTY, "default"),
    ],
)
def test_the_wrapped_pattern_gets_the_candidate_or_its_default(own_default, candidate, expected):
    evaluation = Reported()
    pattern, inner = probed(*([own_default] if own_default is not None else []))
    vars_dict = {"Global`y": x}
    received = {
        "yield_func": yield_nothing,
        "vars_dict": vars_dict,
        "evaluation": evaluation,
        "fully": False,
        "head": h,
        "element_index": 1,
        "element_count": 1,
    }
    assert pattern.match(candidate, received) is None
    [(args, kwargs)] = inner.calls
    assert kwargs == {}
    given, passed_on = args
    assert given is (candidate if expected == "present" else own_default)
    assert type(passed_on) is dict and passed_on is not received
    assert list(passed_on) == ["yield_func", "vars_dict", "evaluation"]
    assert passed_on["yield_func"] is yield_nothing
    assert passed_on["vars_dict"] is vars_dict
    assert passed_on["evaluation"] is evaluation
    assert evaluation.reported == []


def test_an_omitted_argument_takes_the_default_of_its_position():
    rule = DefaultOfPosition()
    definitions = Definitions({h.name: [rule]})
    evaluation = Reported(definitions)
    pattern, inner = probed()
    pattern.match(EMPTY, context(evaluation, head=h, element_index=2, element_count=3))
    [((given, _), _)] = inner.calls
    assert given == Integer(2)
    assert definitions.looked_up == [h.name]
    assert rule.forms == ["Default[h, 2, 3]", "Default[h, 2]"]
    assert evaluation.reported == []


@pytest.mark.parametrize(
    "present, message",
    [
        ({"head": h, "element_index": 2, "element_count": 3}, (h, 2, 3)),
        ({"element_index": 2, "element_count": 3}, (None, 2, 3)),
        ({"head": None}, (None, None, None)),
        ({}, (None, None, None)),
    ],
)
def test_no_default_anywhere_reports_nodef_and_matches_nothing(present, message):
    definitions = Definitions()
    evaluation = Reported(definitions)
    pattern, inner = probed()
    assert pattern.match(EMPTY, context(evaluation, **present)) is None
    assert inner.calls == []
    assert evaluation.reported == [("Pattern", "nodef", *message)]
    assert definitions.looked_up == ([h.name] if message[0] is h else [])


def test_nodef_reaches_the_user_through_the_evaluation():
    definitions = HostDefinitions()
    definitions.get_definition("System`Pattern").messages["nodef"] = (
        "No default setting found for `1` in position `2` when length is `3`."
    )
    evaluation = Evaluation(definitions)
    optional(Expression(SymbolBlank)).match(
        EMPTY, context(evaluation, head=h, element_index=1, element_count=2)
    )
    assert evaluation.messages == [
        "Pattern::nodef: No default setting found for h in position 1 when length is 2."
    ]


class Recorder:
    def __init__(self):
        self.calls = []

    def __call__(self, vars_dict, rest):
        self.calls.append((vars_dict, rest))


@pytest.mark.parametrize(
    "elements, candidate, reports",
    [
        ((Expression(SymbolBlank, SymbolInteger), Integer(5)), Integer(3), 1),
        ((Expression(SymbolBlank, SymbolInteger), Integer(5)), Real(3.0), 0),
        ((Expression(SymbolBlank, SymbolInteger), Integer(5)), EMPTY, 1),
        ((Expression(SymbolBlank, SymbolInteger), x), EMPTY, 0),
        ((Expression(SymbolBlank),), Integer(3), 1),
    ],
)
def test_matching_through_a_blank(elements, candidate, reports):
    recorder = Recorder()
    vars_dict = {}
    optional(*elements).match(
        candidate, {"evaluation": Evaluation(), "vars_dict": vars_dict, "yield_func": recorder}
    )
    assert recorder.calls == [(vars_dict, None)] * reports


def test_default_from_definitions_matches_through_a_blank():
    evaluation = Reported(Definitions({h.name: [DefaultOfPosition()]}))
    recorder = Recorder()
    pattern = optional(Expression(SymbolBlank, SymbolInteger))
    pattern.match(
        EMPTY,
        {
            "head": h,
            "element_index": 2,
            "element_count": 2,
            "evaluation": evaluation,
            "vars_dict": {},
            "yield_func": recorder,
        },
    )
    assert len(recorder.calls) == 1
    assert get_default_value(h.name, evaluation, 2, 2) == Integer(2)


class Stop(Exception):
    pass


def stop(vars_dict, rest):
    raise Stop()


def test_exceptions_of_the_wrapped_match_pass_out():
    with pytest.raises(Stop):
        optional(Expression(SymbolBlank), d).match(
            EMPTY, {"evaluation": None, "vars_dict": {}, "yield_func": stop}
        )


class DictSubclass(dict):
    pass


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda p: p.match(EMPTY, None), TypeError,
         "Argument 'pattern_context' has incorrect type (expected dict, got NoneType)"),
        (lambda p: p.match(EMPTY, DictSubclass(context(None))), TypeError,
         "Argument 'pattern_context' has incorrect type (expected dict, got DictSubclass)"),
        (lambda p: p.match(EMPTY, {}), KeyError, "'evaluation'"),
        (lambda p: p.match(EMPTY, {"evaluation": None, "yield_func": stop}), KeyError,
         "'vars_dict'"),
        (lambda p: p.match(EMPTY, {"evaluation": None, "vars_dict": {}}), KeyError,
         "'yield_func'"),
        (lambda p: p.get_match_count([]), TypeError,
         "Argument 'vars_dict' has incorrect type (expected dict, got list)"),
        (lambda p: p.get_match_count(DictSubclass()), TypeError,
         "Argument 'vars_dict' has incorrect type (expected dict, got DictSubclass)"),
    ],
)  # fmt: skip
def test_bad_arguments(call, error, text):
    pattern, inner = probed(d)
    with pytest.raises(error) as info:
        call(pattern)
    assert str(info.value) == text
    assert inner.calls == []


def test_get_match_count():
    pattern = optional(Expression(SymbolBlank))
    counts = [pattern.get_match_count(), pattern.get_match_count(None)]
    counts += [pattern.get_match_count({}), pattern.get_match_count(vars_dict={"Global`x": x})]
    assert counts == [(0, 1)] * 4


def test_pattern_precedence_clears_the_optional_bit_of_the_wrapped_pattern():
    pattern = optional(Expression(SymbolBlank), d)
    wrapped = pattern.pattern.pattern_precedence
    assert pattern.pattern_precedence == (
        BLANK_GENERAL_PATTERN_SORT_KEY & PATTERN_SORT_KEY_OPTIONAL,
        BASIC_ATOM_PATTERN_SORT_KEY,
        (),
    )
    assert pattern.pattern.pattern_precedence == wrapped
    assert wrapped[0] == BLANK_GENERAL_PATTERN_SORT_KEY


@pytest.mark.parametrize(
    "wrapped, outcome",
    [
        ((0b1111, "kept", ("x",)), (0b1111 & PATTERN_SORT_KEY_OPTIONAL, "kept", ("x",))),
        ([0b100000, 1], (0, 1)),
        ((), IndexError),
        (("text", 1), TypeError),
    ],
)
def test_pattern_precedence_of_any_wrapped_pattern(wrapped, outcome):
    pattern, inner = probed()
    inner.pattern_precedence = wrapped
    if isinstance(outcome, tuple):
        assert pattern.pattern_precedence == outcome
        assert type(pattern.pattern_precedence) is tuple
    else:
        with pytest.raises(outcome):
            pattern.pattern_precedence  # noqa: B018


class OrderedAs:
    def __init__(self, order):
        self.element_order = order


def test_element_order_is_the_expressions_own_tuple():
    pattern = optional(Expression(SymbolBlank), d)
    assert pattern.element_order is pattern.expr.element_order
    pattern.expr = OrderedAs(None)
    assert pattern.element_order is None
    pattern.expr = OrderedAs([1, 2])
    with pytest.raises(TypeError):
        pattern.element_order  # noqa: B018


def test_module_contents_in_order():
    names = [name for name in vars(defaults) if not name.startswith("__")]
    assert names == [
        "OptionalType",
        "InfixOperator",
        "PatternObject",
        "Evaluation",
        "Expression",
        "PATTERN_SORT_KEY_OPTIONAL",
        "BasePattern",
        "get_default_value",
        "sort_order",
        "Optional",
    ]
    assert defaults.OptionalType is typing.Optional
    assert defaults.InfixOperator is InfixOperator
    assert defaults.PatternObject is PatternObject
    assert defaults.Evaluation is Evaluation
    assert defaults.Expression is Expression
    assert defaults.PATTERN_SORT_KEY_OPTIONAL == PATTERN_SORT_KEY_OPTIONAL
    assert defaults.BasePattern is BasePattern
    assert defaults.get_default_value is get_default_value
    assert defaults.sort_order == "norvex.builtin.rules-and-patterns.patttern-defaults"


FORMS = "StandardForm|TraditionalForm|InputForm|OutputForm"


def test_class_attributes():
    assert Optional.__bases__ == (InfixOperator, PatternObject)
    assert Optional.__module__ == "norvex.builtin.patterns.defaults"
    own = [name for name in vars(Optional) if not name.startswith("__")]
    assert own == [
        "arg_counts",
        "default_formats",
        "formats",
        "grouping",
        "rules",
        "summary_text",
        "init",
        "match",
        "get_match_count",
        "element_order",
        "pattern_precedence",
    ]
    assert Optional.arg_counts == [1, 2]
    assert Optional.default_formats is False
    assert Optional.formats == {
        "Verbatim[Optional][pattern_Pattern, default_]":
            'Infix[{HoldForm[pattern], HoldForm[default]}, ":", 140, Right]'
    }  # fmt: skip
    assert Optional.grouping == "Right"
    assert list(Optional.rules.items()) == [
        (
            "MakeBoxes[Verbatim[Optional][Verbatim[Pattern][symbol_Symbol, Verbatim[_]]], "
            f"f:{FORMS}]",
            'MakeBoxes[symbol, f] <> "_."',
        ),
        (f"MakeBoxes[Verbatim[Optional][Verbatim[_]], f:{FORMS}]", '"_."'),
    ]
    assert Optional.summary_text == "an optional argument with a default value"
    assert "Optional[pattern, default]" in Optional.__doc__ and "Default" in Optional.__doc__
    assert isinstance(vars(Optional)["pattern_precedence"], property)
    assert str(inspect.signature(Optional.match)) == "(self, /, expression, pattern_context)"
    assert str(inspect.signature(Optional.get_match_count)) == "(self, /, vars_dict=None)"
    assert str(inspect.signature(Optional.init)) == "(self, /, expr, evaluation=None)"
