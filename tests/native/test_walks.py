"""norvex.builtin.walks: the objects it makes are those the host classes make, both routes give the
same, the iterator variable's values come back on every path, and deep or hostile input ends in an
ordinary result or exception."""

import random
import textwrap

import pytest

from norvex.builtin import walks
from norvex.builtin.flow import LoopBreak
from norvex.builtin.levels import INFINITE, Levels
from norvex.core.atoms import Integer
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.pattern import register_pattern_objects
from norvex.core.rules import Rule
from norvex.core.symbols import Symbol, SymbolList
from norvex.session import Session
from tests.conftest import run_python

f, g, x = (Symbol("Global`" + name) for name in "fgx")
Blank = Symbol("System`Blank")
Pattern = Symbol("System`Pattern")


_UNSET = object()


def _slots(obj) -> dict:
    names = [name for cls in type(obj).__mro__ for name in getattr(cls, "__slots__", ())]
    return {name: getattr(obj, name, _UNSET) for name in names if name != "elements"}


class Definition:
    def __init__(self):
        self.ownvalues = ["saved"]


class Raises:
    """A body whose evaluation raises `error`, at the step `at`."""

    def __init__(self, error, at=1):
        self.error, self.at, self.steps = error, at, 0

    def evaluate(self, evaluation):
        self.steps += 1
        if self.steps == self.at:
            raise self.error
        return Integer(self.steps)


def test_made_objects_are_what_the_classes_make():
    made = walks.integer_list(range(3))
    by_class = Expression(SymbolList, Integer(0), Integer(1), Integer(2))
    assert type(made) is Expression and made.sameQ(by_class)
    # the facts _build_elements_properties finds, recorded when the list is made
    properties = made.elements_properties
    by_class._build_elements_properties()
    known = by_class.elements_properties
    assert (properties.elements_fully_evaluated, properties.is_flat, properties.is_ordered) == (
        known.elements_fully_evaluated,
        known.is_flat,
        known.is_ordered,
    )
    by_class.elements_properties = properties
    assert _slots(made) == _slots(by_class)
    for element in made.elements:
        assert type(element) is Integer and _slots(element) == {"value": element.value}
    mapped = walks.rebuild_levels(ListExpression(x), Levels(1, 1), 0, f)
    plain = Expression(SymbolList, Expression(f, x))
    assert mapped.sameQ(plain) and _slots(mapped) == _slots(plain)
    assert _slots(mapped.elements[0]) == _slots(plain.elements[0])


def test_both_routes_give_the_same():
    # NORVEX_NO_FAST_PATHS=1: every object made by calling its class, every slot read by getattr
    program = textwrap.dedent(
        """
        from norvex.session import Session
        s = Session()
        for text in ["Range[5]", "Table[i^2, {i, 3}]", "Map[f, {a, {b}}, {-1}]",
                     "{f[a, b], h[1]} /. f[x__] :> x", "Position[{a, {a}}, a]",
                     "Hold[f[a, b]] /. f[x__] :> x", "Select[Range[6], EvenQ]"]:
            print(s.run(text))
        """
    )
    runs = [run_python(program, env={"NORVEX_NO_FAST_PATHS": flag}) for flag in ("0", "1")]
    assert [run.returncode for run in runs] == [0, 0], runs[1].stderr[-2000:]
    assert runs[0].stdout == runs[1].stdout
    assert runs[0].stdout.splitlines()[0] == "{1, 2, 3, 4, 5}"


@pytest.mark.parametrize("loop", ["table", "do"])
def test_the_variable_gets_its_values_back_on_every_path(loop):
    evaluation = Evaluation()
    definition = Definition()
    saved = definition.ownvalues
    run = walks.table_values if loop == "table" else walks.do_loop
    with pytest.raises(ZeroDivisionError):
        run(definition, x, range(5), Raises(ZeroDivisionError(), at=3), evaluation)
    assert definition.ownvalues is saved
    # Break[] ends Do with Null; in Table it is the caller's to handle
    if loop == "do":
        ended = run(definition, x, range(5), Raises(LoopBreak(), at=2), evaluation)
        assert ended is Symbol("System`Null")
    else:
        with pytest.raises(LoopBreak):
            run(definition, x, range(5), Raises(LoopBreak(), at=2), evaluation)
    assert definition.ownvalues is saved


def test_each_step_binds_a_rule_of_the_variable():
    seen = []
    definition = Definition()

    class Records:
        def evaluate(self, evaluation):
            (rule,) = definition.ownvalues
            seen.append((type(rule), rule.pattern.expr, rule.replace, rule.system))
            return rule.replace

    result = walks.table_values(definition, x, range(10**20, 10**20 + 2), Records(), None)
    assert [r.value for r in result.elements] == [10**20, 10**20 + 1]
    assert seen == [(Rule, x, Integer(10**20), False), (Rule, x, Integer(10**20 + 1), False)]
    assert definition.ownvalues == ["saved"]


def test_a_rule_the_body_keeps_keeps_its_value():
    definition = Definition()
    kept = []

    class Keeps:
        def __init__(self, every):
            self.every, self.steps = every, 0

        def evaluate(self, evaluation):
            self.steps += 1
            if self.steps % self.every == 0:
                kept.append(definition.ownvalues)
            return Integer(0)

    for every in (1, 2, 3):
        kept.clear()
        walks.do_loop(definition, x, range(12), Keeps(every), None)
        values = [rules[0].replace.value for rules in kept]
        assert values == list(range(every - 1, 12, every))
        assert len({id(rules[0]) for rules in kept}) == len(kept)


def test_deep_expressions_are_walked_without_the_c_stack():
    register_pattern_objects()
    evaluation = Evaluation()
    deep = x
    for _ in range(200_000):
        deep = Expression(f, deep)
    rule = Rule(x, g)
    replaced = walks.replace_all(deep, [rule], evaluation)
    assert walks.collect_parts(replaced, Levels(0, INFINITE, True), 5, Rule(g, g), evaluation) == 1
    assert walks.collect_parts(deep, Levels(-1, -1), 5, Rule(x, g), evaluation) == 1
    mapped = walks.rebuild_levels(deep, Levels(0, INFINITE), 0, g)
    assert mapped.head is g


def test_rules_that_cannot_match_are_not_asked():
    register_pattern_objects()
    evaluation = Evaluation()
    asked = []

    class Counting(Rule):
        def apply(self, expression, evaluation, fully=True, return_list=False, max_list=None):
            asked.append(expression)
            return super().apply(expression, evaluation, fully, return_list, max_list)

    pattern = Expression(f, Expression(Pattern, x, Expression(Blank)))
    data = Expression(SymbolList, *(Expression(g, Integer(i)) for i in range(3)))
    fast = Rule(pattern, x)
    counting = Counting(pattern, x)
    assert walks.replace_all(data, [fast], evaluation) is data
    assert walks.replace_all(data, [counting], evaluation) is data
    # the subclass may answer otherwise: it is asked about every part
    assert len(asked) == 1 + 1 + 3 * 3


def test_hostile_elements_raise_their_own_errors():
    class Boom(Exception):
        pass

    class RaisingExpression(Expression):
        __slots__ = ()

        def __getattribute__(self, name):
            if name == "elements":
                raise Boom
            return super().__getattribute__(name)

    evaluation = Evaluation()
    bad = Expression(f, RaisingExpression(g, x))
    with pytest.raises(Boom):
        walks.rebuild_levels(bad, Levels(1, INFINITE), 0, g)
    with pytest.raises(Boom):
        walks.collect_parts(bad, Levels(0, INFINITE), 0, None, evaluation)
    with pytest.raises(TypeError):
        walks.integer_list([1, 2])
    with pytest.raises(ValueError):
        walks.collect_parts(bad, Levels(0, INFINITE), 9, None, evaluation)


def test_a_loop_can_be_interrupted():
    session = Session()
    program = textwrap.dedent(
        """
        import signal, threading
        from norvex.session import Session
        s = Session()
        threading.Timer(0.5, lambda: signal.raise_signal(signal.SIGINT)).start()
        print(s.run("i = 3; Do[Null, {i, 10^6}, {j, 100}]; i"))
        print(s.run("i"))
        """
    )
    done = run_python(program)
    assert done.returncode == 0, done.stderr[-2000:]
    # the evaluation gives $Aborted and i has its own value again
    assert done.stdout.split() == ["$Aborted", "3"]
    assert session.run("1 + 1") == "2"


def _random_expression(rng, depth: int):
    atoms = [Symbol("Global`a"), Symbol("Global`b"), f, g, Integer(1), Integer(2)]
    if depth == 0 or rng.random() < 0.3:
        return rng.choice(atoms)
    head = rng.choice([f, g, SymbolList, _random_expression(rng, depth - 1)])
    return Expression(head, *(_random_expression(rng, depth - 1) for _ in range(rng.randrange(4))))


@pytest.mark.parametrize("seed", range(30))
def test_the_walks_agree_with_the_python_walks(seed):
    from norvex.builtin.levels import parts, rebuild
    from norvex.builtin.replacement import _replace_all

    register_pattern_objects()
    evaluation = Evaluation()
    rng = random.Random(seed)
    expr = _random_expression(rng, 5)
    blank, sequence = Expression(Blank), Expression(Symbol("System`BlankSequence"))
    rules = [
        Rule(Expression(f, Expression(Pattern, x, blank)), Expression(g, x, x)),
        Rule(Expression(g, Expression(Pattern, x, sequence)), x),
        Rule(Symbol("Global`a"), Integer(7)),
    ]
    matches_g = Rule(Expression(g, Expression(Pattern, x, sequence)), x)
    for levels in (
        Levels(0, INFINITE),
        Levels(1, 2, True),
        Levels(-2, -1),
        Levels(-3, 2, True),
        Levels(2, 2),
        Levels(0, -2, True),
    ):
        found = list(parts(expr, levels))
        assert walks.collect_parts(expr, levels, 0, None, evaluation) == [p for _, p in found]
        positions = [
            [n.value for n in position.elements]
            for position in walks.collect_parts(expr, levels, 4, matches_g, evaluation)
        ]
        expected = [list(pos) for pos, p in found if matches_g.apply(p, evaluation) is not None]
        assert positions == expected
        mapped = walks.rebuild_levels(expr, levels, 2, g)
        assert mapped.sameQ(rebuild(expr, levels, lambda p, pos: _indexed(g, p, pos)))
    replaced = walks.replace_all(expr, rules, evaluation)
    assert replaced.sameQ(_replace_all(expr, rules, evaluation))


def _indexed(f, part, position):
    return Expression(f, part, ListExpression(*map(Integer, position)))


def _made_alike(a, b) -> bool:
    """Whether a and b are the same expression with the same slots (options, flags, location,
    element properties) at every part."""
    if not a.sameQ(b):
        return False
    if not isinstance(a, Expression):
        return True
    ours, theirs = _slots(a), _slots(b)
    for name in ("head", "_hash", "_order"):
        ours.pop(name, None)
        theirs.pop(name, None)
    if ours != theirs:
        return False
    return _made_alike(a.head, b.head) and all(
        _made_alike(p, q) for p, q in zip(a.elements, b.elements, strict=True)
    )


@pytest.mark.parametrize("seed", range(30))
def test_rules_matched_in_the_walk_give_what_their_apply_gives(seed):
    from norvex.builtin.replacement import _replace_all

    session = Session()
    evaluation = session.evaluation
    rng = random.Random(seed)
    expr = _random_expression(rng, 5)
    y = Symbol("Global`y")
    x_, y_integer = (
        Expression(Pattern, x, Expression(Blank)),
        Expression(Pattern, y, Expression(Blank, Symbol("System`Integer"))),
    )
    rules = [
        Rule(Expression(f, x_), Expression(g, x, x)),
        Rule(Expression(g, x_, y_integer), ListExpression(y, x)),
        Rule(Expression(SymbolList, Expression(Blank)), Integer(3)),
    ]
    ours, theirs = walks.replace_all(expr, rules, evaluation), _replace_all(expr, rules, evaluation)
    # the whole gets its element properties from the rule driver of ReplaceAll in any case
    for whole in (ours, theirs):
        if isinstance(whole, Expression) and whole.elements_properties is None:
            whole._build_elements_properties()
    assert _made_alike(ours, theirs)
