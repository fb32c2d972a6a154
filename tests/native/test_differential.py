"""The compiled modules against their plain-Python equivalents on generated inputs: equal results,
equal exceptions and equal callback sequences."""

import importlib

from hypothesis import given, settings
from hypothesis import strategies as st

from norvex.core.atoms import Integer, Real, String
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.pattern import sequence_of
from norvex.core.symbols import Symbol, SymbolTrue

PAIRS = {
    "rules": "norvex.core.rules",
    "basic": "norvex.builtin.patterns.basic",
    "defaults": "norvex.builtin.patterns.defaults",
    "test": "norvex.eval.test",
}


def implementations(short):
    native = importlib.import_module(PAIRS[short])
    return native, importlib.import_module(f"reference.{short}")


a, b, f, g = (Symbol("Global`" + n) for n in "abfg")
Sequence = Symbol("System`Sequence")
heads = st.sampled_from([f, g, Sequence, Symbol("System`Integer")])
atoms = st.one_of(
    st.integers(-2, 3).map(Integer),
    st.just(Real(1.5)),
    st.just(String("s")),
    st.sampled_from([a, b, f, g]),
)
expressions = st.recursive(
    atoms,
    lambda children: st.builds(
        lambda head, items: Expression(head, *items), heads, st.lists(children, max_size=4)
    ),
    max_leaves=12,
)
blank_heads = st.sampled_from([None, f, g, Symbol("System`Integer"), Symbol("System`Real")])


def outcome(call):
    """What a call gives: ("ok", result) or ("raises", type, text)."""
    try:
        return ("ok", call())
    except Exception as error:  # noqa: BLE001 - the exception is the result compared
        return ("raises", type(error), str(error))


class Recorder:
    def __init__(self, vars_dict):
        self.vars_dict = vars_dict
        self.calls = []

    def __call__(self, vars, rest):
        self.calls.append((vars is self.vars_dict, rest))


def blank_expr(kind, head):
    name = Symbol("System`" + kind)
    return Expression(name) if head is None else Expression(name, head)


@settings(max_examples=300, deadline=None)
@given(
    kind=st.sampled_from(["Blank", "BlankSequence", "BlankNullSequence"]),
    head=blank_heads,
    candidate=expressions,
    as_run=st.booleans(),
)
def test_blanks_agree(kind, head, candidate, as_run):
    native, reference = implementations("basic")
    if as_run:
        candidate = sequence_of(candidate.elements if isinstance(candidate, Expression) else ())
    seen = []
    for module in (native, reference):
        pattern = getattr(module, kind)(blank_expr(kind, head))
        vars_dict = {}
        recorder = Recorder(vars_dict)
        context = {"yield_func": recorder, "vars_dict": vars_dict}
        result = outcome(lambda p=pattern, c=context: p.match(candidate, c))
        seen.append((result, recorder.calls, pattern.pattern_precedence))
        if kind != "Blank":
            seen[-1] += (pattern.get_match_count(),)
    assert seen[0] == seen[1]


@settings(max_examples=200, deadline=None)
@given(default=st.one_of(st.none(), expressions), candidate=expressions, omitted=st.booleans())
def test_optional_agrees(default, candidate, omitted):
    native, reference = implementations("defaults")
    if omitted:
        candidate = Expression(Sequence)
    seen = []
    for module in (native, reference):
        items = (Expression(Symbol("System`Blank")),) + (() if default is None else (default,))
        optional = module.Optional(Expression(Symbol("System`Optional"), *items))
        vars_dict = {}
        recorder = Recorder(vars_dict)
        evaluation = Evaluation()
        context = {"yield_func": recorder, "vars_dict": vars_dict, "evaluation": evaluation}
        result = outcome(lambda o=optional, c=context: o.match(candidate, c))
        seen.append((result, recorder.calls, evaluation.messages, optional.pattern_precedence))
    assert seen[0] == seen[1]


class RecordingForm:
    """Matches what is the same as `target`, and records every part it is asked about."""

    def __init__(self, target):
        self.target = target
        self.asked = []

    def match(self, expression, pattern_context):
        self.asked.append(expression)
        if expression.sameQ(self.target):
            pattern_context["yield_func"]({}, None)


@settings(max_examples=300, deadline=None)
@given(item=expressions, target=expressions)
def test_free_of_agrees(item, target):
    native, reference = implementations("test")
    seen = []
    for module in (native, reference):
        form = RecordingForm(target)
        result = module.item_is_free(item, form, None)
        seen.append((result, [str(e) for e in form.asked]))
    assert seen[0] == seen[1]


class ScriptedPattern:
    """Reports prepared matches, in order, as a matcher would."""

    def __init__(self, matches):
        self.matches = matches
        self.element_order = (0,)
        self.pattern_precedence = (0,)

    def match(self, expression, pattern_context):
        for vars_dict, rest in self.matches:
            pattern_context["yield_func"](dict(vars_dict), rest)


class DecidingEvaluation(Evaluation):
    def evaluate_expression(self, expr):
        return SymbolTrue if expr.has_form("Global`ok", None) else expr


x = Symbol("Global`x")
bindings = st.dictionaries(
    st.sampled_from(["Global`x", "_option_Method", "Global`y"]), atoms, max_size=3
)
rests = st.one_of(st.none(), st.tuples(st.lists(atoms, max_size=2), st.lists(atoms, max_size=2)))
replacements = st.one_of(
    expressions,
    st.builds(
        lambda body, ok: Expression(
            Symbol("System`Condition"), body, Expression(Symbol("Global`ok" if ok else "Global`no"))
        ),
        expressions,
        st.booleans(),
    ),
)


@settings(max_examples=300, deadline=None)
@given(
    matches=st.lists(st.tuples(bindings, rests), max_size=4),
    replace=replacements,
    item=expressions,
    return_list=st.booleans(),
    max_list=st.one_of(st.none(), st.integers(-1, 3)),
)
def test_rule_apply_agrees(matches, replace, item, return_list, max_list):
    native, reference = implementations("rules")
    seen = []
    for module in (native, reference):
        rule = module.Rule(x, replace)
        rule.pattern = ScriptedPattern(matches)
        result = outcome(
            lambda r=rule: r.apply(item, DecidingEvaluation(), True, return_list, max_list)
        )
        if result[0] == "ok":
            value = result[1]
            result = ("ok", [str(v) for v in value] if isinstance(value, list) else str(value))
        seen.append(result)
    assert seen[0] == seen[1]


class RecordingFunction:
    """An eval method: records what it is called with, and gives g[values...] or None."""

    def __init__(self, gives_result):
        self.gives_result = gives_result
        self.calls = []

    def __call__(self, evaluation, options=None, **values):
        current = evaluation.current_expression
        self.calls.append(
            (
                sorted((name, str(value)) for name, value in values.items()),
                None if options is None else sorted(options),
                None if current is None else str(current),
            )
        )
        return Expression(g, *values.values()) if self.gives_result else None


@settings(max_examples=300, deadline=None)
@given(
    matches=st.lists(st.tuples(bindings, rests), max_size=4),
    gives_result=st.booleans(),
    options_accepted=st.one_of(st.none(), st.booleans()),
    item=expressions,
    return_list=st.booleans(),
    max_list=st.one_of(st.none(), st.integers(-1, 3)),
)
def test_function_apply_rule_agrees(
    matches, gives_result, options_accepted, item, return_list, max_list
):
    native, reference = implementations("rules")
    seen = []
    for module in (native, reference):
        function = RecordingFunction(gives_result)
        check = None if options_accepted is None else (lambda _o, _e, ok=options_accepted: ok)
        rule = module.FunctionApplyRule("Global`f", x, function, check)
        rule.pattern = ScriptedPattern(matches)
        evaluation = DecidingEvaluation()
        result = outcome(lambda r=rule, e=evaluation: r.apply(item, e, True, return_list, max_list))
        if result[0] == "ok":
            value = result[1]
            result = ("ok", [str(v) for v in value] if isinstance(value, list) else str(value))
        seen.append((result, function.calls, evaluation.current_expression))
    assert seen[0] == seen[1]
