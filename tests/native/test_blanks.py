"""The blanks Blank, BlankSequence and BlankNullSequence, called as the matcher calls them."""

import abc
import inspect
import os
import subprocess
import sys
import typing

import pytest

from norvex.builtin.patterns import basic
from norvex.core import keycomparable
from norvex.core.atoms import Integer, Real
from norvex.core.builtin import PatternObject
from norvex.core.element import BaseElement
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.keycomparable import (
    BASIC_ATOM_PATTERN_SORT_KEY,
    BLANK_GENERAL_PATTERN_SORT_KEY,
    BLANK_WITH_PATTERN_PATTERN_SORT_KEY,
    BLANKNULLSEQUENCE_GENERAL_PATTERN_SORT_KEY,
    BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY,
    BLANKSEQUENCE_GENERAL_PATTERN_SORT_KEY,
    BLANKSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY,
)
from norvex.core.pattern import BasePattern, unbound_pattern_objects
from norvex.core.symbols import Atom, Symbol, SymbolSequence

Blank, BlankSequence, BlankNullSequence, _Blank = (
    basic.Blank,
    basic.BlankSequence,
    basic.BlankNullSequence,
    basic._Blank,
)
SymbolInteger = Symbol("System`Integer")
SymbolReal = Symbol("System`Real")
x, a, b, h, f = (Symbol("Global`" + name) for name in ("x", "a", "b", "h", "f"))
BLANKS = (Blank, BlankSequence, BlankNullSequence)
SEQUENCE_BLANKS = (BlankSequence, BlankNullSequence)
FORMS = "StandardForm|TraditionalForm|OutputForm|InputForm"


def blank(cls, *elements):
    return cls(Expression(Symbol(cls.get_name()), *elements))


def sequence(*items):
    return Expression(SymbolSequence, *items)


class Recorder:
    """A yield_func that keeps every report."""

    def __init__(self):
        self.calls = []

    def __call__(self, vars_dict, rest):
        self.calls.append((vars_dict, rest))


def matches(pattern, candidate) -> list:
    recorder = Recorder()
    vars_dict = {"Global`y": Integer(1)}
    pattern.match(candidate, {"yield_func": recorder, "vars_dict": vars_dict})
    for reported, rest in recorder.calls:
        assert reported is vars_dict
        assert rest is None
    return recorder.calls


class Probe(BaseElement):
    """An element stand-in that counts the questions asked of it."""

    def __init__(self, head):
        self.head = head
        self.head_calls = 0
        self.sequence_calls = 0
        self.form_calls = 0

    def get_head(self):
        self.head_calls += 1
        return self.head

    def get_sequence(self):
        self.sequence_calls += 1
        return (self,)

    def has_form(self, heads, *counts):
        self.form_calls += 1
        return False


class FalsyAtom(Atom):
    """An atom that is false in a truth test, to tell `is None` from the truth test apart."""

    def __bool__(self):
        return False

    def get_head(self):
        return Symbol("Global`FalsyAtom")

    @property
    def element_order(self):
        return (9, "falsy")


class Lookalike:
    """A head whose sameQ and != answers are set independently."""

    def __init__(self, same: bool, unequal: bool):
        self.same = same
        self.unequal = unequal

    def sameQ(self, other):
        return self.same

    def __ne__(self, other):
        return self.unequal


FALSY = FalsyAtom()
SAME_BUT_UNEQUAL = Lookalike(same=True, unequal=True)
EQUAL_BUT_NOT_SAME = Lookalike(same=False, unequal=False)


# The comparison table of the three blanks, row by row.
@pytest.mark.parametrize(
    "cls, elements, candidate, expected",
    [
        # candidate: one element, or a run read with get_sequence()
        (Blank, (), Integer(1), 1),
        (Blank, (), sequence(Integer(1), Integer(2)), 1),
        (Blank, (SymbolInteger,), sequence(Integer(1), Integer(2)), 0),
        (BlankSequence, (SymbolInteger,), sequence(Integer(1), Integer(2)), 1),
        (BlankNullSequence, (SymbolInteger,), sequence(Integer(1), Integer(2)), 1),
        (BlankSequence, (SymbolInteger,), Integer(1), 1),
        (BlankSequence, (SymbolInteger,), sequence(Integer(1), Real(2.0)), 0),
        (BlankNullSequence, (SymbolInteger,), sequence(Real(2.0), Integer(1)), 0),
        # empty candidate
        (Blank, (), sequence(), 0),
        (Blank, (SymbolInteger,), sequence(), 0),
        (BlankSequence, (), sequence(), 0),
        (BlankSequence, (SymbolInteger,), sequence(), 0),
        (BlankNullSequence, (), sequence(), 1),
        (BlankNullSequence, (SymbolInteger,), sequence(), 1),
        # a missing head: Blank tests `is None`, the sequence blanks the truth value
        (Blank, (FALSY,), Integer(1), 0),
        (Blank, (FALSY,), Probe(FALSY), 1),
        (BlankSequence, (FALSY,), Integer(1), 1),
        (BlankNullSequence, (FALSY,), Integer(1), 1),
        # head comparison: Blank asks sameQ of the candidate's head, the sequence blanks use !=
        (Blank, (h,), Probe(SAME_BUT_UNEQUAL), 1),
        (Blank, (h,), Probe(EQUAL_BUT_NOT_SAME), 0),
        (BlankSequence, (h,), sequence(Probe(SAME_BUT_UNEQUAL)), 0),
        (BlankSequence, (h,), sequence(Probe(EQUAL_BUT_NOT_SAME)), 1),
        (BlankNullSequence, (h,), sequence(Probe(SAME_BUT_UNEQUAL)), 0),
        (BlankNullSequence, (h,), sequence(Probe(EQUAL_BUT_NOT_SAME)), 1),
        # sameQ is structural: a compound head matches an equal compound head
        (Blank, (Expression(f, x),), Expression(Expression(f, x), Integer(1)), 1),
        (Blank, (Expression(f, x),), Expression(Expression(f, a), Integer(1)), 0),
        (BlankSequence, (Expression(f, x),), Expression(Expression(f, x), Integer(1)), 1),
    ],
)
def test_comparison_table(cls, elements, candidate, expected):
    assert len(matches(blank(cls, *elements), candidate)) == expected


@pytest.mark.parametrize("cls", BLANKS)
def test_match_yields_the_received_vars_dict_once(cls):
    vars_dict = {"Global`z": x}
    recorder = Recorder()
    result = blank(cls, SymbolInteger).match(
        expression=Integer(3), pattern_context={"vars_dict": vars_dict, "yield_func": recorder}
    )
    assert result is None
    assert recorder.calls == [(vars_dict, None)]
    assert recorder.calls[0][0] is vars_dict
    assert vars_dict == {"Global`z": x}


class HeadOverride(Expression):
    """A subclass of the host's expression: its own get_head must be the one asked."""

    __slots__ = ()

    def get_head(self):
        return SymbolInteger


@pytest.mark.parametrize("cls", BLANKS)
def test_subclassed_candidates_are_asked_through_their_methods(cls):
    assert len(matches(blank(cls, SymbolInteger), HeadOverride(x))) == 1
    assert len(matches(blank(cls, x), HeadOverride(x))) == 0


@pytest.mark.parametrize("cls", SEQUENCE_BLANKS)
def test_a_patched_symbol_inequality_is_honoured(cls):
    pattern = blank(cls, SymbolInteger)
    assert len(matches(pattern, sequence(Integer(1), Integer(2)))) == 1
    Symbol.__ne__ = lambda self, other: True
    try:
        assert matches(pattern, sequence(Integer(1), Integer(2))) == []
    finally:
        del Symbol.__ne__
    assert len(matches(pattern, sequence(Integer(1), Integer(2)))) == 1


@pytest.mark.parametrize("cls", SEQUENCE_BLANKS)
def test_run_is_rejected_at_the_first_element_with_another_head(cls):
    run = [Probe(SymbolReal), Probe(SymbolInteger), Probe(SymbolInteger)]
    assert matches(blank(cls, SymbolInteger), sequence(*run)) == []
    assert [item.head_calls for item in run] == [1, 0, 0]

    accepted = [Probe(SymbolInteger), Probe(SymbolInteger)]
    assert len(matches(blank(cls, SymbolInteger), sequence(*accepted))) == 1
    assert [item.head_calls for item in accepted] == [1, 1]


@pytest.mark.parametrize("cls", SEQUENCE_BLANKS)
def test_sequence_blanks_read_the_run_also_without_a_head(cls):
    candidate = Probe(SymbolInteger)
    assert len(matches(blank(cls), candidate)) == 1
    assert candidate.sequence_calls == 1
    assert candidate.head_calls == 0


def test_blank_asks_only_for_the_empty_sequence_form_and_the_head():
    candidate = Probe(SymbolInteger)
    assert len(matches(blank(Blank, SymbolInteger), candidate)) == 1
    assert (candidate.form_calls, candidate.head_calls, candidate.sequence_calls) == (1, 1, 0)
    candidate = Probe(SymbolInteger)
    assert len(matches(blank(Blank), candidate)) == 1
    assert (candidate.form_calls, candidate.head_calls) == (1, 0)


class Stop(Exception):
    pass


def stop(vars_dict, rest):
    raise Stop(vars_dict)


class Failing(Probe):
    def get_head(self):
        raise Stop("head")


def _reassigned(obj):
    obj.head = SymbolReal


def _dict_read_first(obj):
    vars(obj)  # the instance's dict made from its inline values
    obj.head = SymbolReal


def _deleted_with_a_class_value(obj):
    type(obj).head = SymbolReal
    del obj.head


class _HeadProperty:
    """A head that the class computes: it wins over anything the instance stores."""

    @property
    def head(self):
        return SymbolReal

    @head.setter
    def head(self, value):
        pass


def _head_from_the_class(obj):
    pass


def _accepts(obj, candidate):
    recorder = Recorder()
    obj.match(candidate, {"yield_func": recorder, "vars_dict": {}})
    return bool(recorder.calls)


@pytest.mark.parametrize("cls", BLANKS)
@pytest.mark.parametrize(
    "change", [_reassigned, _dict_read_first, _deleted_with_a_class_value, _head_from_the_class]
)
def test_the_head_is_read_as_the_attribute_stands(cls, change):
    """However the head attribute is reached, matching follows what it gives now."""
    bases = (_HeadProperty, cls) if change is _head_from_the_class else (cls,)
    obj = type("Derived", bases, {})(Expression(Symbol(cls.get_name()), SymbolInteger))
    assert _accepts(obj, Integer(1)) is (change is not _head_from_the_class)
    change(obj)
    assert (_accepts(obj, Real(1.5)), _accepts(obj, Integer(1))) == (True, False)


@pytest.mark.parametrize("cls", BLANKS)
def test_exceptions_pass_out_unchanged(cls):
    vars_dict = {}
    with pytest.raises(Stop) as info:
        blank(cls).match(Integer(1), {"vars_dict": vars_dict, "yield_func": stop})
    assert info.value.args[0] is vars_dict


@pytest.mark.parametrize("cls", SEQUENCE_BLANKS)
def test_failure_part_way_through_the_run_yields_nothing(cls):
    recorder = Recorder()
    run = sequence(Probe(SymbolInteger), Failing(SymbolInteger), Probe(SymbolInteger))
    with pytest.raises(Stop, match="head"):
        blank(cls, SymbolInteger).match(run, {"vars_dict": {}, "yield_func": recorder})
    assert recorder.calls == []


class DictSubclass(dict):
    pass


PATTERN_CONTEXT_ERROR = "Argument 'pattern_context' has incorrect type (expected dict, got {})"
VARS_DICT_ERROR = "Argument 'vars_dict' has incorrect type (expected dict, got {})"


@pytest.mark.parametrize("cls", BLANKS)
@pytest.mark.parametrize(
    "context, error, text",
    [
        (None, TypeError, PATTERN_CONTEXT_ERROR.format("NoneType")),
        (
            DictSubclass(vars_dict={}, yield_func=stop),
            TypeError,
            PATTERN_CONTEXT_ERROR.format("DictSubclass"),
        ),
        ([("vars_dict", {})], TypeError, PATTERN_CONTEXT_ERROR.format("list")),
        ({}, KeyError, "'vars_dict'"),
        ({"yield_func": stop}, KeyError, "'vars_dict'"),
        ({"vars_dict": {}}, KeyError, "'yield_func'"),
    ],
)
@pytest.mark.parametrize("by_name", [False, True])
def test_bad_pattern_context(cls, context, error, text, by_name):
    candidate = Probe(SymbolInteger)
    pattern = blank(cls, SymbolInteger)
    with pytest.raises(error) as info:
        if by_name:
            pattern.match(candidate, pattern_context=context)
        else:
            pattern.match(candidate, context)
    assert str(info.value) == text
    assert (candidate.form_calls, candidate.head_calls, candidate.sequence_calls) == (0, 0, 0)


@pytest.mark.parametrize(
    "cls, expected",
    [(Blank, (1, 1)), (BlankSequence, (1, None)), (BlankNullSequence, (0, None))],
)
def test_get_match_count(cls, expected):
    pattern = blank(cls, SymbolInteger)
    counts = [pattern.get_match_count(), pattern.get_match_count({}), pattern.get_match_count(None)]
    counts.append(pattern.get_match_count(vars_dict={"Global`x": x}))
    assert counts == [expected] * 4
    if cls is not Blank:
        assert pattern.get_match_count() is blank(cls).get_match_count({})


@pytest.mark.parametrize("cls", SEQUENCE_BLANKS)
@pytest.mark.parametrize("vars_dict, got", [([], "list"), (DictSubclass(), "DictSubclass")])
def test_get_match_count_takes_a_dict_or_none(cls, vars_dict, got):
    with pytest.raises(TypeError) as info:
        blank(cls).get_match_count(vars_dict)
    assert str(info.value) == VARS_DICT_ERROR.format(got)


@pytest.mark.parametrize(
    "cls, general, with_head",
    [
        (Blank, BLANK_GENERAL_PATTERN_SORT_KEY, BLANK_WITH_PATTERN_PATTERN_SORT_KEY),
        (
            BlankSequence,
            BLANKSEQUENCE_GENERAL_PATTERN_SORT_KEY,
            BLANKSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY,
        ),
        (
            BlankNullSequence,
            BLANKNULLSEQUENCE_GENERAL_PATTERN_SORT_KEY,
            BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY,
        ),
    ],
)
def test_pattern_precedence(cls, general, with_head):
    assert blank(cls).pattern_precedence == (general, BASIC_ATOM_PATTERN_SORT_KEY, ())
    head_precedence = BasePattern.create(SymbolInteger).pattern_precedence
    assert blank(cls, SymbolInteger).pattern_precedence == (
        with_head,
        BASIC_ATOM_PATTERN_SORT_KEY,
        (head_precedence,),
    )


class OrderedAs:
    """An expression stand-in that only has an element_order."""

    def __init__(self, order):
        self.element_order = order


@pytest.mark.parametrize("cls", BLANKS)
def test_element_order_is_the_expressions_own(cls):
    pattern = blank(cls, SymbolInteger)
    assert pattern.element_order is pattern.expr.element_order
    with pytest.raises(AttributeError):
        pattern.element_order = ()
    pattern.expr = OrderedAs(None)
    assert pattern.element_order is None


@pytest.mark.parametrize(
    "cls, passes", [(Blank, True), (BlankSequence, False), (BlankNullSequence, False)]
)
def test_element_order_of_sequence_blanks_must_be_a_tuple(cls, passes):
    pattern = blank(cls, SymbolInteger)
    order = [2, 3]
    pattern.expr = OrderedAs(order)
    if passes:
        assert pattern.element_order is order
    else:
        with pytest.raises(TypeError):
            pattern.element_order  # noqa: B018


def test_element_less_blanks_are_cached_one_per_class():
    first = blank(Blank)
    between = blank(BlankSequence)
    again = blank(Blank)
    assert again is first
    assert type(between) is BlankSequence and between is not first
    assert blank(BlankSequence) is between
    assert blank(BlankNullSequence) is blank(BlankNullSequence)
    assert vars(Blank)["_instance"] is first
    assert vars(BlankSequence)["_instance"] is between
    assert vars(_Blank)["_instance"] is None
    assert first.head is None and first.elements == []


@pytest.mark.parametrize("cls", BLANKS)
def test_blanks_with_a_head_are_made_anew(cls):
    one, two = blank(cls, SymbolInteger), blank(cls, SymbolInteger)
    assert one is not two
    assert one.head is SymbolInteger and two.head is SymbolInteger
    assert vars(cls).get("_instance") is not one


@pytest.mark.parametrize("cls", BLANKS)
def test_framework_construction_skips_the_cache(cls):
    cached = vars(cls).get("_instance")
    made = cls(expression=False)
    assert type(made) is cls
    assert made is not cached
    assert vars(cls).get("_instance") is cached


@pytest.mark.parametrize("arguments", [{}, {"expression": 0}, {"expression": None}])
def test_construction_without_an_expression_fails(arguments):
    with pytest.raises(IndexError):
        Blank(**arguments)


@pytest.mark.skipif(sys.flags.optimize > 0, reason="needs assertion checks")
@pytest.mark.parametrize("cls", BLANKS)
def test_more_than_one_element_fails_the_assertion(cls):
    with pytest.raises(AssertionError) as info:
        blank(cls, a, b)
    assert str(info.value) == f"{cls} should have at most an element."


def run_python(code: str, *flags: str) -> str:
    done = subprocess.run(
        [sys.executable, *flags, "-c", code], capture_output=True, text=True, check=False
    )
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_assertion_checks_off_accept_two_elements():
    code = (
        "from norvex.builtin.patterns.basic import Blank\n"
        "from norvex.core.expression import Expression\n"
        "from norvex.core.symbols import Symbol\n"
        "p = Blank(Expression('System`Blank', Symbol('Global`a'), Symbol('Global`b')))\n"
        "print(type(p).__name__, p.head, len(p.elements), Blank._instance)\n"
    )
    assert run_python(code, "-O") == "Blank a 2 None\n"


def test_cache_starts_empty_and_is_filled_by_the_first_element_less_construction():
    code = (
        "from norvex.builtin.patterns.basic import Blank, BlankSequence\n"
        "from norvex.core.expression import Expression\n"
        "framework = Blank(expression=False)\n"
        "print(Blank._instance is None, BlankSequence._instance is None)\n"
        "first = Blank(Expression('System`Blank'))\n"
        "print(Blank._instance is first, BlankSequence._instance is None)\n"
    )
    assert run_python(code) == "True True\nTrue True\n"


ROUTES_SCRIPT = """
from norvex.builtin.patterns.basic import Blank, BlankNullSequence, BlankSequence
from norvex.core.atoms import Integer, Real, String
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol

f, x = Symbol("Global`f"), Symbol("Global`x")
heads = [None, Symbol("System`Integer"), Symbol("System`Symbol"), Expression(f, x), f]
items = [Integer(1), Real(2.5), String("s"), x, Expression(f, Integer(1)),
         Expression(Expression(f, x), Integer(1))]
candidates = items + [Expression("System`Sequence", *run)
                      for run in ([], items[:1], items[:2], [Integer(1), Integer(2)], items)]
reports = []
for cls in (Blank, BlankSequence, BlankNullSequence):
    for head in heads:
        pattern = cls(Expression(cls.get_name(), *([] if head is None else [head])))
        for candidate in candidates:
            calls = []
            pattern.match(candidate, {"vars_dict": {}, "yield_func": lambda v, r: calls.append(r)})
            reports.append(len(calls))
print(reports)
"""


def test_direct_and_python_routes_agree():
    fast = subprocess.run(
        [sys.executable, "-c", ROUTES_SCRIPT], capture_output=True, text=True, check=True
    )
    slow = subprocess.run(
        [sys.executable, "-c", ROUTES_SCRIPT],
        capture_output=True,
        text=True,
        check=True,
        env={**os.environ, "NORVEX_NO_FAST_PATHS": "1"},
    )
    assert fast.stdout == slow.stdout
    assert "1" in fast.stdout and "0" in fast.stdout


@pytest.fixture
def blanks_registered(monkeypatch):
    for cls in BLANKS:
        monkeypatch.setitem(unbound_pattern_objects, cls.get_name(), cls)


@pytest.mark.parametrize(
    "pattern, expression, expected",
    [
        (Expression(f, Expression("System`BlankSequence", SymbolInteger)),
         Expression(f, Integer(1), Integer(2), Integer(3)), True),
        (Expression(f, Expression("System`BlankSequence", SymbolInteger)),
         Expression(f, Integer(1), Real(2.0), Integer(3)), False),
        (Expression(f, Expression("System`BlankNullSequence")), Expression(f), True),
        (Expression(f, Expression("System`BlankSequence")), Expression(f), False),
        (Expression(f, Expression("System`Blank")), Expression(f, Integer(1), Integer(2)), False),
        (Expression(f, Expression("System`Blank"), Expression("System`BlankNullSequence")),
         Expression(f, Integer(1), Integer(2)), True),
    ],
)  # fmt: skip
def test_blanks_inside_the_host_matcher(blanks_registered, pattern, expression, expected):
    recorder = Recorder()
    compiled = BasePattern.create(pattern, evaluation=Evaluation())
    compiled.match(
        expression,
        {"yield_func": recorder, "vars_dict": {}, "evaluation": Evaluation(), "fully": True},
    )
    assert bool(recorder.calls) is expected


def test_module_contents_in_order():
    names = [name for name in vars(basic) if not name.startswith("__")]
    assert names == [
        "ABC",
        "OptionalType",
        "PatternObject",
        "Evaluation",
        "Expression",
        "BASIC_ATOM_PATTERN_SORT_KEY",
        "BLANK_GENERAL_PATTERN_SORT_KEY",
        "BLANK_WITH_PATTERN_PATTERN_SORT_KEY",
        "BLANKNULLSEQUENCE_GENERAL_PATTERN_SORT_KEY",
        "BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY",
        "BLANKSEQUENCE_GENERAL_PATTERN_SORT_KEY",
        "BLANKSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY",
        "BaseElement",
        "sort_order",
        "_Blank",
        "Blank",
        "BlankNullSequence",
        "BlankSequence",
    ]
    assert basic.ABC is abc.ABC
    assert basic.OptionalType is typing.Optional
    assert basic.PatternObject is PatternObject
    assert basic.Evaluation is Evaluation
    assert basic.Expression is Expression
    assert basic.BaseElement is BaseElement
    for name in names[5:12]:
        assert getattr(basic, name) == getattr(keycomparable, name)
    assert basic.sort_order == "norvex.builtin.rules-and-patterns.basic"


def test_class_shapes():
    assert _Blank.__bases__ == (PatternObject, abc.ABC)
    assert type(_Blank) is abc.ABCMeta
    assert _Blank.__doc__ is None
    assert vars(_Blank)["arg_counts"] == [0, 1]
    assert isinstance(vars(_Blank)["__new__"], staticmethod)
    assert [cls.__bases__ for cls in BLANKS] == [(_Blank,)] * 3
    for cls in (_Blank, *BLANKS):
        assert cls.__module__ == "norvex.builtin.patterns.basic"
        assert cls.__qualname__ == cls.__name__
    assert list(vars(basic)).index("BlankNullSequence") < list(vars(basic)).index("BlankSequence")
    assert [name for name in ("match", "get_match_count") if name in vars(Blank)] == ["match"]
    assert isinstance(vars(Blank)["element_order"], property)
    assert isinstance(vars(BlankSequence)["pattern_precedence"], property)
    assert BlankNullSequence.match.__doc__ == "Match with a BlankNullSequence"
    assert str(inspect.signature(Blank.match)) == "(self, /, expression, pattern_context)"
    assert str(inspect.signature(BlankSequence.get_match_count)) == "(self, /, vars_dict=None)"
    assert str(inspect.signature(_Blank.init)) == "(self, /, expr, evaluation=None)"


@pytest.mark.parametrize(
    "cls, text, summary",
    [
        (Blank, "_", "match to any single expression"),
        (BlankSequence, "__", "match to a non-empty sequence of elements"),
        (BlankNullSequence, "___", "match to a sequence of zero or more elements"),
    ],
)
def test_summary_and_display_rules(cls, text, summary):
    name = cls.__name__
    assert cls.summary_text == summary
    assert list(cls.rules.items()) == [
        (f"MakeBoxes[Verbatim[{name}][], f:{FORMS}]", f'"{text}"'),
        (f"MakeBoxes[Verbatim[{name}][head_Symbol], f:{FORMS}]", f'"{text}" <> MakeBoxes[head, f]'),
    ]
    assert f"{name}[]" in cls.__doc__ and "MatchQ[" in cls.__doc__
