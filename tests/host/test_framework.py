"""The builtin framework: how builtin classes become definitions, and what they can declare."""

import pytest

from norvex.core.atoms import Integer, String
from norvex.core.attributes import A_NO_ATTRIBUTES, A_PROTECTED
from norvex.core.builtin import (
    Builtin,
    InfixOperator,
    PatternObject,
    Predefined,
    builtin_classes,
    builtin_module_names,
    load_builtins,
    rule_place,
)
from norvex.core.builtin import Test as PredicateBuiltin
from norvex.core.evaluation.definitions import Definitions
from norvex.core.expression import Expression
from norvex.core.parser import parse
from norvex.core.symbols import Symbol
from norvex.session import Session


def session_with(*classes) -> Session:
    session = Session()
    load_builtins(session.definitions, list(classes))
    return session


# -- builtin classes used by the tests ------------------------------------------------------


class Kind(Builtin):
    """Methods for overlapping patterns: the most specific one is tried first."""

    attributes = A_NO_ATTRIBUTES

    def eval_any(self, x, evaluation):
        "Kind[x_]"
        return String("any")

    def eval_integer(self, x, evaluation):
        "Kind[x_Integer]"
        return String("integer")

    def eval_declined(self, x, evaluation):
        "Kind[x_String]"
        return None  # no rewrite: the next rule is tried


class Named(Builtin):
    """The symbol's name comes from `name`; the pattern of a method may say %(name)s."""

    name = "$Named"
    expected_args = (1, 2)

    def eval(self, x, evaluation):
        "%(name)s[x_]"
        return x


class Twin(Builtin):
    """Rules headed by other symbols are found where those symbols are evaluated."""

    rules = {
        "Twin[a_] + Twin[b_]": "Twin[a + b]",
        "Twin[Twin[a_]]": "Twin[a]",
        "Equal[Twin[a_], 0]": "twinzero",
    }
    formats = {
        "Twin[a_]": "HoldForm[twin a]",
        ("InputForm", "Twin[a_, b_]"): "HoldForm[{a, b}]",
    }
    messages = {"odd": "The twin `1` is odd."}


class Opt(Builtin):
    """Options with defaults, read with get_option; unknown options are reported."""

    options = {"Size": "10", "Colour": "Red"}

    def eval(self, x, evaluation, options=None):
        "Opt[x_, OptionsPattern[Opt]]"
        return Expression("System`List", x, self.get_option(options, "Size", evaluation))


class SmallQ(PredicateBuiltin):
    """A test: True or False from `test`."""

    def test(self, expr) -> bool:
        return type(expr) is Integer and expr.value < 10


class Answer(Predefined):
    """A symbol with a value computed by `evaluate`."""

    name = "$Answer"

    def evaluate(self, evaluation):
        return Integer(42)


class Setting(Predefined):
    """A symbol whose value is its rule; a user value goes first."""

    name = "$Setting"
    attributes = A_NO_ATTRIBUTES
    rules = {"$Setting": "default"}


class Join3(InfixOperator):
    """An operator class displays as the operator between its operands."""

    operator = "~~"
    precedence = 300


class Boom(Builtin):
    """A builtin whose evaluation fails."""

    def eval(self, x, evaluation):
        "Boom[x_]"
        return Integer(1 // x.value)


class Arity(Builtin):
    expected_args = 2


class AtLeast(Builtin):
    expected_args = (2, None)


class Between(Builtin):
    expected_args = (1, 3)


# -- reading classes --------------------------------------------------------------------------


def test_the_framework_makes_the_instance_and_a_call_with_elements_the_expression():
    builtin = Kind(expression=False)
    assert isinstance(builtin, Kind)
    expr = Kind(Integer(1), Symbol("Global`x"))
    assert isinstance(expr, Expression)
    assert str(expr) == "Kind[1, x]"


def test_builtins_come_from_every_module_of_the_package_in_name_order():
    definitions = Definitions(add_builtin=True)
    names = builtin_module_names()
    assert names == sorted(names)
    for expected in (
        "norvex.builtin.language",
        "norvex.builtin.patterns.basic",
        "norvex.builtin.patterns.defaults",
    ):
        assert expected in names
    classes = {cls.get_name(): cls for cls in builtin_classes()}
    assert classes["System`Blank"].__module__ == "norvex.builtin.patterns.basic"
    assert classes["System`Optional"].__module__ == "norvex.builtin.patterns.defaults"
    assert all(not cls.__name__.startswith("_") for cls in classes.values())
    assert definitions.pattern_objects["System`Blank"] is classes["System`Blank"]
    assert issubclass(definitions.pattern_objects["System`Blank"], PatternObject)


def test_a_builtin_module_that_fails_to_import_is_an_error(monkeypatch):
    from norvex.core.builtin import loading

    missing = "norvex.builtin.no_such_module"
    monkeypatch.setattr(
        loading, "builtin_module_names", lambda: ["norvex.builtin.language", missing]
    )
    with pytest.raises(ModuleNotFoundError, match="no_such_module"):
        loading.builtin_modules()


def test_definitions_have_builtins_only_when_asked():
    assert not Definitions().builtin
    definitions = Definitions(add_builtin=True)
    assert definitions.get_attributes("System`Hold") & A_PROTECTED
    blank = definitions.get_definition("System`Blank")
    assert blank.builtin is not None
    assert blank.summary_text == "match to any single expression"


@pytest.mark.parametrize(
    ("name", "full"),
    [
        ("x", "Global`x"),
        ("Plus", "System`Plus"),
        ("Integers", "System`Integers"),
        ("Blank", "System`Blank"),
        ("ctx`y", "ctx`y"),
        ("`y", "Global`y"),
    ],
)
def test_lookup_name(name, full):
    assert Definitions(add_builtin=True).lookup_name(name) == full


@pytest.mark.parametrize(
    ("pattern", "owner", "place"),
    [
        ("Re[x_]", "Re", ("Re", "downvalues")),
        ("$Assumptions", "$Assumptions", ("$Assumptions", "ownvalues")),
        ("DirectedInfinity[args___] ^ -1", "DirectedInfinity", ("DirectedInfinity", "upvalues")),
        (
            "ConditionalExpression[expr1_, cond_] + expr2_",
            "ConditionalExpression",
            ("ConditionalExpression", "upvalues"),
        ),
        (
            "DirectedInfinity[a_] + DirectedInfinity[b_] /; b == -a",
            "DirectedInfinity",
            ("DirectedInfinity", "upvalues"),
        ),
        ("Element[x_, Integers]", "Decisions", ("Element", "downvalues")),
        (
            "MakeBoxes[Verbatim[Blank][], f:StandardForm|OutputForm]",
            "Blank",
            ("MakeBoxes", "downvalues"),
        ),
        ("HoldPattern[Re[x_]]", "Re", ("Re", "downvalues")),
    ],
)
def test_rules_are_attached_where_evaluation_finds_them(pattern, owner, place):
    target, kind = rule_place(parse(pattern), "System`" + owner)
    assert (target, kind) == ("System`" + place[0], place[1])


@pytest.mark.parametrize(
    ("text", "output"),
    [
        ("Kind[1]", "integer"),
        ("Kind[x]", "any"),
        ('Kind["s"]', "any"),
        ("$Named[5]", "5"),
        ("Twin[1] + Twin[2]", "twin 3"),
        ("Twin[Twin[b]]", "twin b"),
        ("Twin[c] == 0", "twinzero"),
        ("Twin[1, 2]", "Twin[1, 2]"),
        ("InputForm[Twin[1, 2]]", "{1, 2}"),
        ("FullForm[Twin[1]]", "Twin[1]"),
        ("Opt[1]", "{1, 10}"),
        ("Opt[1, Size -> 3]", "{1, 3}"),
        ("{SmallQ[3], SmallQ[30], SmallQ[x]}", "{True, False, False}"),
        ("$Answer + 1", "43"),
        ("$Setting", "default"),
        ("Join3[a, b, c]", "a~~b~~c"),
        ("Join3[a]", "Join3[a]"),
    ],
)
def test_what_builtin_classes_declare(text, output):
    session = session_with(Kind, Named, Twin, Opt, SmallQ, Answer, Setting, Join3)
    assert session.run(text) == output
    assert session.messages == []


def test_a_user_value_goes_before_the_builtin_rule():
    session = session_with(Setting)
    assert session.run("$Setting = mine; $Setting") == "mine"


def test_builtin_messages_are_the_symbols_messages():
    session = session_with(Twin)
    session.evaluation.message("Twin", "odd", Integer(3))
    assert session.evaluation.messages[-1] == "Twin::odd: The twin 3 is odd."


def test_unknown_options_are_reported_and_leave_the_expression():
    session = session_with(Opt)
    assert session.run("Opt[1, Weight -> 2]") == "Opt[1, Weight -> 2]"
    assert session.messages == ["Opt::optx: Unknown option Weight in Opt[1, Weight -> 2]."]


@pytest.mark.parametrize(
    ("text", "message"),
    [
        ("SmallQ[1, 2]", "SmallQ::argx: SmallQ called with 2 arguments; 1 argument is expected."),
        ("Arity[1]", "Arity::argr: Arity called with 1 argument; 2 arguments are expected."),
        ("Arity[]", "Arity::argrx: Arity called with 0 arguments; 2 arguments are expected."),
        (
            "AtLeast[1]",
            "AtLeast::argmu: AtLeast called with 1 argument; 2 or more arguments are expected.",
        ),
        (
            "AtLeast[]",
            "AtLeast::argm: AtLeast called with 0 arguments; 2 or more arguments are expected.",
        ),
        (
            "$Named[]",
            "$Named::argt: $Named called with 0 arguments; 1 or 2 arguments are expected.",
        ),
        (
            "Between[1, 2, 3, 4]",
            "Between::argb: Between called with 4 arguments; between 1 and 3 arguments are "
            "expected.",
        ),
    ],
)
def test_wrong_argument_counts_are_reported_and_stay_unevaluated(text, message):
    session = session_with(SmallQ, Arity, AtLeast, Named, Between)
    assert session.run(text) == text.replace(", ", ",").replace(",", ", ")
    assert session.messages == [message]


@pytest.mark.parametrize(
    "text", ["Arity[1, 2]", "AtLeast[1, 2, 3]", "Between[1, 2]", "$Named[a, b]"]
)
def test_right_argument_counts_are_not_reported(text):
    session = session_with(Arity, AtLeast, Named, Between)
    session.run(text)
    assert session.messages == []


def test_a_failing_builtin_is_reported_and_the_session_goes_on():
    session = session_with(Boom)
    assert session.run("Boom[0] + 1") == "1 + Boom[0]"
    assert session.messages == [
        "Boom::interr: Evaluation of Boom[0] failed: ZeroDivisionError: integer division or "
        "modulo by zero."
    ]
    assert session.run("Boom[2] + 1") == "1"
    assert session.messages == []


def test_a_symbol_defined_twice_is_an_error():
    class Kind2(Builtin):
        name = "Kind"

    with pytest.raises(ValueError, match="Kind is defined twice"):
        load_builtins(Definitions(), [Kind, Kind2])


def test_a_pattern_that_does_not_parse_is_an_error_naming_the_method():
    class Broken(Builtin):
        def eval(self, x, evaluation):
            "Broken[x_"

    with pytest.raises(ValueError, match="Broken.eval"):
        load_builtins(Definitions(), [Broken])

    class BrokenRule(Builtin):
        rules = {"BrokenRule[x_]": "x +"}

    with pytest.raises(ValueError, match="BrokenRule.rules: 'x \\+' does not parse"):
        load_builtins(Definitions(), [BrokenRule])


def test_evaluate_of_a_predefined_symbol_is_no_evaluation_method():
    definitions = Definitions()
    load_builtins(definitions, [Answer])
    rules = definitions.get_ownvalues("System`$Answer")
    assert len(rules) == 1
    assert definitions.get_downvalues("System`$Answer") == []
