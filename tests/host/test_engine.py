"""The native evaluation loop (norvex.core.evaluation.engine) against the Python loop it stands
for: the same results and messages for the same programs, expressions it makes that are the
host's own, recursions too deep for the C stack that end as $RecursionLimit says, and memoised
values that take one look-up each."""

import json
import pickle

import pytest

from norvex.core.atoms import Integer
from norvex.core.evaluation.definitions import RuleList, literal_key
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol
from norvex.session import Session
from tests.conftest import run_python

PROGRAMS = [
    "fib[n_] := fib[n-1] + fib[n-2]; fib[0] = 0; fib[1] = 1; fib[15]",
    "f[0] = 0; f[1] = 1; f[n_] := f[n] = f[n-1] + f[n-2]; {f[60], Length[DownValues[f]]}",
    "g[1.] = a; g[1] = b; g[1/2] = c; {g[1.], g[1], g[1.0`30], g[1/2], g[0.5], g[I]}",
    "h[1] := u /; False; h[1] = v; h[x_] := w; {h[1], h[2]}",
    "k[x_, x_] := same; k[x_, y_] := diff; {k[1, 1], k[1, 2], k[a, a], k[1]}",
    "m[_Integer] := int; m[_] := other; {m[1], m[1.5], m[x], m[], m[Sequence[]]}",
    "SetAttributes[o, Orderless]; o[2, 1] = p; {o[1, 2], o[2, 1], o[3, 1], o[b, a, 2]}",
    "{2^10, 2^-2, 2^0, 0^0, 0^-1, (-2)^3, 3^(1/2), 1^x, 10^20 10^20, 7 - 9, 12/8, 2 3 4, -0}",
    "{1 + x + 2, x + x, 3 x - x, Sort[{3, 1.5, x, 2}], 1 + 2.5, 1/2 + 1/3, 2^100 + 1}",
    "{{1, 2} + 1, {1, 2} + {10, 20}, {1, 2} + {1, 2, 3}}",
    "{f[Sequence[1, 2], 3], Length[f[Sequence[]]], Hold[Sequence[1, 2]]}",
    "SetAttributes[q, HoldAll]; q[x_] := Hold[x]; {q[1 + 1], q[Evaluate[1 + 1]]}",
    "{Length[Unevaluated[{1, 2}]], f[Unevaluated[1 + 1]], HoldComplete[Evaluate[1 + 1]]}",
    "SetAttributes[fl, Flat]; fl[a, b] := ab; {fl[a, fl[b, c]], fl[x, a, b]}",
    "ret[x_] := (If[x > 0, Return[pos]]; neg); {ret[1], ret[-1]}",
    "$RecursionLimit = 40; r[n_] := r[n + 1]; r[0]",
    "$IterationLimit = 30; i1 = i2; i2 = i1; i1",
    "a = b; b = c; c = 7; {a, b, c}",
    "up /: up[x_] + 1 := plusup; {up[3] + 1, up[3] + 2}",
    "area[sq[s_]] ^:= s^2; {area[sq[3]], area[tri[3]]}",
    "s = 0; Do[s += i, {i, 10}]; {s, Table[i^2, {i, 5}]}",
    "opt[x_, OptionsPattern[{o1 -> 1}]] := {x, OptionValue[o1]}; {opt[1], opt[1, o1 -> 2]}",
    "def[x_, y_: 5] := x + y; {def[1], def[1, 2]}",
    "Map[#^2 &, {1, 2, 3}] + Function[{x}, x + 1][4]",
    "{Block[{x = 2}, x^2], Module[{y = 3}, y + y]}",
    "bad[x_] := 1/0; bad[1]",
    '{1 < 2, 2 > 3, 1 == 1.0, x == x, Max[3, 1, 2], StringJoin["a", "b"]}',
    "Catch[Do[If[i == 3, Throw[i]], {i, 10}]]",
    "Nest[f, x, 3] /. f[y_] :> g[y]",
    "x = 5; Clear[x]; x",
    "sq[x_] := x^2; sq[3]; Clear[sq]; sq[3]",
    "Take[{1, 2}, 5]",
    "cnt = 0; w[x_] := (cnt++; x); {w[1] + w[2], cnt}",
    "ff[x_Integer?Positive] := pos; ff[x_] /; x < 0 := neg; {ff[1], ff[-1], ff[0]}",
    "lst = Range[5]; lst[[2]] = 10; {lst, Total[lst]}",
    "Unprotect[Plus]; Plus[1, 1] = three; Protect[Plus]; {1 + 1, 1 + 2}",
    "SetAttributes[lf, Listable]; lf[x_] := x + 1; {lf[{1, 2}], lf[3]}",
    "Function[{x}, x, {HoldAll}][1 + 1]",
    "{Less[1, 3, 2], Less[1, 2, 3], Unequal[1, 2, 3], Unequal[1, 2, 1], Equal[1, 2], Equal[3, 3]}",
    "{GreaterEqual[3, 3, 1], LessEqual[1, 1, 0], Greater[3, 2, 2], Unequal[5], Less[2^70, 2^71]}",
    "{Less[1, x], 1 < 2.5, 2 == 2., Equal[], Unprotect[Less]; Less[1, 2] = no; 1 < 2}",
    # machine reals and rationals, shown with every digit
    "InputForm[{1.5 + 2, 0.1 3, 0.1 + 0.2 + 0.3, 1/3 + 0.5 + 2/3, 2^70 0.5, 10^-5 + 0.1, -0. + 0}]",
    "InputForm[{2.0^0.5, 2^0.5, (1/2)^0.5, 1.1^1.1, 3.^-20, (-8.)^2., 2.5^-1, 1.5^0, 1.5^1}]",
    "InputForm[{1/2 + 1/3, 2/4, (2/3)^-2, 2^-2, (-2)^-3, (1/2)^-3, 1/3 3, 1/2 + 1/2, 6/4 - 1}]",
    "InputForm[{Times[1/3, 0.5, 3], Plus[1/3, 0.1, 2/3], 1/3 3., 0.5 - 1/2, Head[1.5 0]}]",
    "{(-8.)^(1/3), (-2.)^0.5, 0.^-1., 0^-1., 0.^2, 0^0.5, 1.^Infinity, (2/3)^(1/2), 4^(1/2)}",
    "{1.*^308 10., 1.*^308 + 1.*^308, 10.^400, 1.5^(10^400), 10^400 + 1.5, 10^400 1.5}",
    "s = 0; Do[s = s + 1.5 i, {i, 1000}]; t = 0; Do[t = t + 1/i, {i, 100}]; InputForm[{s, t}]",
    "Unprotect[Plus]; Plus[1.5, 2] = three; Protect[Plus]; {1.5 + 2, 2.5 + 2, 1/2 + 1/3}",
    "x = 7; Do[x = x x, {30}]; y = 2/3; Do[y = y y, {30}]; {Head[x], Head[y]}",
    "Table[{a + b, a b, a - b, a / b}, {a, {-7/3, -1/2, 0, 3/4, 5, 22/7}}, {b, {-5/6, 1/3, 9/4}}]",
    "Table[a^n, {a, {-7/3, -1/2, 3/4, 5, 22/7, -2, 1}}, {n, -3, 3}]",
    "InputForm[Table[{x + a, x a, x^a, a^x}, {x, {-2.5, 0.1, 3.}}, {a, {-7/3, 1/2, 3, 22/7}}]]",
]


_DRIVER = """
import json, sys
from norvex.session import Session
out = []
for text in json.loads(sys.stdin.read()):
    session = Session()
    out.append([session.run(text), session.messages])
print(json.dumps(out))
"""


def _outcomes(pure: bool) -> list:
    env = {"NORVEX_PURE_PYTHON": "1" if pure else "0"}
    code = (
        f"import sys; sys.stdin = __import__('io').StringIO({json.dumps(PROGRAMS)!r}); " + _DRIVER
    )
    done = run_python(code, env)
    assert done.returncode == 0, done.stderr[-3000:]
    return json.loads(done.stdout)


@pytest.fixture(scope="module")
def both():
    return _outcomes(pure=False), _outcomes(pure=True)


@pytest.mark.parametrize("index", range(len(PROGRAMS)), ids=[p[:50] for p in PROGRAMS])
def test_both_loops_print_the_same(both, index):
    native, pure = both
    assert native[index] == pure[index], PROGRAMS[index]


@pytest.mark.parametrize("pure, native", [("0", True), ("", True), ("1", False)])
def test_the_environment_chooses_the_loop(pure, native):
    done = run_python(
        "from norvex.core.evaluation import Evaluation, engine;"
        "print(Evaluation.evaluate_expression is engine.evaluate_expression,"
        "Evaluation.evaluate_symbol is engine.evaluate_symbol)",
        {"NORVEX_PURE_PYTHON": pure},
    )
    assert done.stdout.split() == [str(native), str(native)], done.stderr[-2000:]


def test_a_made_expression_is_the_hosts_own():
    """An expression the loop builds (here the sorted o[a, b]) is what Expression() makes."""
    session = Session()
    made = session.evaluate("SetAttributes[o, Orderless]; o[b, a]")
    o, a, b = (Symbol(f"Global`{n}") for n in "oab")
    expected = Expression(o, a, b)
    assert type(made) is Expression
    for name in Expression.__slots__:
        if name == "_evaluated":
            # the result is marked evaluated, the expression just made is not
            continue
        # a slot left empty until first use (the kept hash) is empty in both
        assert hasattr(made, name) == hasattr(expected, name), name
        if hasattr(expected, name):
            assert getattr(made, name) == getattr(expected, name), name
    assert made.sameQ(expected) and hash(made) == hash(expected)
    assert (str(made), made.element_order) == (str(expected), expected.element_order)
    assert pickle.loads(pickle.dumps(made)).sameQ(expected)
    assert made.copy().sameQ(expected)


def test_a_sum_of_integers_is_an_integer():
    session = Session()
    total = session.evaluate("2^70 + 3 - 1")
    assert type(total) is Integer and total.value == 2**70 + 2


@pytest.mark.parametrize(
    "program",
    [
        "$RecursionLimit = 10^6; d[0] = 0; d[n_] := 1 + d[n - 1]; d[300000]",
        "$RecursionLimit = 10^6; e[n_] := e[n + 1] + 1; e[0]",
    ],
)
def test_a_recursion_deeper_than_the_stack_ends_with_reclim(program):
    done = run_python(
        f"from norvex.session import Session; s = Session(); print(s.run({program!r}));"
        "print(s.messages)"
    )
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.splitlines()[0] == "$Aborted"
    assert "$RecursionLimit::reclim" in done.stdout


def test_memoised_values_are_indexed():
    session = Session()
    session.evaluate("mf[0] = 0; mf[1] = 1; mf[n_] := mf[n] = mf[n - 1] + mf[n - 2]; mf[300]")
    rules = session.definitions.get_downvalues("Global`mf")
    assert type(rules) is RuleList
    assert rules.indexed == 301 and len(rules) == 302
    two = Expression(Symbol("Global`mf"), Integer(2))
    assert rules.index[literal_key(two)].pattern.expr.sameQ(two)
    assert [str(r.pattern.expr) for r in rules[:3]] == ["mf[0]", "mf[1]", "mf[2]"]
    # any other change of the list indexes it anew
    del rules[0]
    assert rules.indexed == 300 and literal_key(two) in rules.index


@pytest.mark.parametrize("pure", ["0", "1"])
def test_assignments_file_rules_as_the_rule_class_makes_them(pure):
    """The values Set and SetDelayed file at once are rules as Rule(lhs, rhs) makes them (and
    the mark Definition reads), in lists whose precedence keys and index are what indexing
    them anew gives: on both loops."""
    done = run_python(
        """
from norvex.core.evaluation.definitions import RuleList
from norvex.core.rules import Rule
from norvex.session import Session
session = Session()
session.evaluate(
    "x = 1; x = 2; x := 3; f[2] = 2; f[1] = 1; f[n_] := n; f[1] = 0; f[3] := 3; f[2] =.;"
    "Do[s = i; g[i] = s, {i, 5}]; g[3] = 0"
)
definitions = session.definitions
for name, kind in [("x", "ownvalues"), ("f", "downvalues"), ("s", "ownvalues"),
                   ("g", "downvalues")]:
    rules = getattr(definitions.get_definition("Global`" + name), kind)
    fresh = RuleList(list(rules))
    assert type(rules) is RuleList
    assert (rules.keys, rules.index, rules.indexed) == (fresh.keys, fresh.index, fresh.indexed)
    for rule in rules:
        made = Rule(rule.pattern.expr, rule.replace, evaluation=session.evaluation)
        made.delayed = rule.delayed
        assert type(rule) is Rule and list(vars(rule)) == list(vars(made)), vars(rule)
        assert (rule.location, rule.system, rule.pattern_precedence) == (
            made.location, made.system, made.pattern_precedence)
print(session.run("{x, f[1], f[2], f[3], s, g[3], g[5], Definition[x]}"))
""",
        {"NORVEX_PURE_PYTHON": pure},
    )
    assert done.returncode == 0, done.stderr[-3000:]
    assert done.stdout.split("\n")[0] == "{3, 0, 2, 3, 5, 0, 5, x := 3}"


_LEFT_SIDES = [
    "f[1]", "f[2]", "f[1.]", "f[\"a\"]", "f[a]", "f[x_]", "f[x_Integer]", "f[1, 2]",
    "f[x_, 2]", "HoldPattern[f[1]]", "f[1/2]",
]  # fmt: skip


def _rules_of(session, picks):
    from norvex.core.parser import parse
    from norvex.core.rules import Rule

    definitions = session.definitions
    made = []
    for index, (lhs, conditional) in enumerate(picks):
        rhs = parse(f"v{index}", definitions)
        if conditional:
            rhs = parse(f"Condition[v{index}, c]", definitions)
        made.append(Rule(parse(lhs, definitions), rhs, evaluation=session.evaluation))
    return made


@pytest.mark.parametrize("seed", range(40))
def test_an_indexed_rule_list_keeps_the_order_and_the_choice_of_a_plain_one(seed):
    """Rules put in any order into a RuleList end where insert_rule puts them in a plain
    list, and the first rule that rewrites an expression is the same in both."""
    import random

    from norvex.core.evaluation import insert_rule
    from norvex.core.parser import parse

    chooser = random.Random(seed)
    session = Session()
    picks = [(chooser.choice(_LEFT_SIDES), chooser.random() < 0.2) for _ in range(12)]
    indexed, plain = RuleList(), []
    for rule in _rules_of(session, picks):
        indexed.add(rule)
        insert_rule(plain, rule)
    assert [id(r) for r in indexed] == [id(r) for r in plain]
    assert indexed.keys == [r.pattern_precedence for r in indexed]
    for text in ("f[1]", "f[2]", "f[1.]", "f[3]", "f[1, 2]", "f[a]", "f[1/2]", "f[b, 2]"):
        expr = parse(text, session.definitions)

        def first(rules, expr=expr):
            for rule in rules:
                if rule.apply(expr, session.evaluation) is not None:
                    return rule
            return None

        assert first(indexed.candidates(expr, 0)) is first(plain), text


def test_a_changed_host_class_is_read_through_its_attributes(monkeypatch):
    """While Expression.evaluate is another function, the loop calls it for every expression
    it meets and gives the same results; changed back, the class is read in place again, so a
    thousand levels of recursion fit as before."""
    session = Session()
    session.evaluate("fib[n_] := fib[n - 1] + fib[n - 2]; fib[0] = 0; fib[1] = 1")
    session.evaluate("deep[0] = 0; deep[n_] := 1 + deep[n - 1]")
    calls = []
    original = Expression.evaluate

    def evaluate(self, evaluation):
        calls.append(self)
        return original(self, evaluation)

    text = "{fib[12], SetAttributes[o, Orderless]; o[b, a], 2^10 + 1}"
    with monkeypatch.context() as patch:
        patch.setattr(Expression, "evaluate", evaluate)
        assert session.run(text) == "{144, o[a, b], 1025}"
        assert len(calls) > 100
    calls.clear()
    assert session.run(text) == "{144, o[a, b], 1025}"
    assert session.run("deep[1000]") == "1000" and session.messages == []
    assert calls == []
