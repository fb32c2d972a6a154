"""Leak measurement of the compiled modules' main and error paths, run by test_leaks.py.

`python leakcheck.py NAME` repeats the path NAME 100 000 times under tracemalloc in a fresh
process and prints what grew, as JSON: traced bytes, live objects, changed reference counts.
"""

import gc
import json
import sys
import tracemalloc

from norvex.core.atoms import Integer, Real, String
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.pattern import register_pattern_objects, sequence_of
from norvex.core.symbols import Symbol

REPEATS = 100_000
f, g, x = Symbol("Global`f"), Symbol("Global`g"), Symbol("Global`x")
Blank = Symbol("System`Blank")
Pattern = Symbol("System`Pattern")
Condition = Symbol("System`Condition")


def _yield(vars_dict, rest):
    return None


def _raise(vars_dict, rest):
    raise LookupError("stop here")


def _paths():
    """(name, call, objects whose reference counts must not change)."""
    register_pattern_objects()
    from norvex.builtin.patterns import basic, defaults
    from norvex.core import rules
    from norvex.eval import test

    evaluation = Evaluation()
    item = Expression(f, Integer(1))
    blank = basic.Blank(Expression(Blank))
    headed = basic.Blank(Expression(Blank, Symbol("System`Integer")))
    run = basic.BlankSequence(Expression(Symbol("System`BlankSequence")))
    optional = defaults.Optional(Expression(Symbol("System`Optional"), Expression(Blank), x))
    context = {"yield_func": _yield, "vars_dict": {}}
    raising = {"yield_func": _raise, "vars_dict": {}, "evaluation": evaluation}
    omitted = {"yield_func": _yield, "vars_dict": {}, "evaluation": evaluation}
    no_default = defaults.Optional(Expression(Symbol("System`Optional"), Expression(Blank)))
    empty = Expression(Symbol("System`Sequence"))
    seq = sequence_of((Integer(1), Integer(2)))
    named = Expression(Pattern, x, Expression(Blank))
    rule = rules.Rule(Expression(f, named), Expression(g, x))
    failing = rules.Rule(Expression(f, named), Expression(Condition, x, Symbol("System`False")))
    function_rule = rules.FunctionApplyRule(
        "eval", Expression(f, named), lambda x, evaluation: x, None
    )
    raising_rule = rules.FunctionApplyRule(
        "eval", Expression(f, named), lambda x, evaluation: 1 / 0, None
    )
    collision = rules.FunctionApplyRule(
        "eval", Expression(f, Expression(Pattern, Symbol("Global`evaluation"), Expression(Blank))),
        lambda **kwargs: None, None,
    )  # fmt: skip
    tree = Expression(f, Expression(g, x), Integer(2), Real(1.5))
    from norvex.core.evaluation import RecursionLimitExceeded, engine
    from norvex.session import Session

    session = Session()
    session.evaluate(
        "lk[0] = 0; lk[1] = 1; lk[n_] := lk[n - 1] + lk[n - 2]; deep[n_] := deep[n + 1] + 1;"
        "own = Length[{1, 2}]; SetAttributes[ol, Orderless]"
    )
    native = session.evaluation
    call = Expression(Symbol("Global`lk"), Integer(6))
    runaway = Expression(Symbol("Global`deep"), Integer(0))
    builtin = Expression(Symbol("System`StringLength"), String("abc"))
    unordered = Expression(Symbol("Global`ol"), x, Real(0.5), Integer(2))
    own = Symbol("Global`own")

    def too_deep():
        native.recursion_limit = 30
        try:
            engine.evaluate_expression(native, runaway)
        finally:
            native.recursion_limit = 1024

    form = basic.Blank(Expression(Blank, Symbol("System`Real")))

    def expect(error, call):
        def run_it():
            try:
                call()
            except error:
                pass
            else:
                raise AssertionError(f"{call} did not raise {error}")

        return run_it

    walks_paths = _walks_paths(evaluation, rule, tree, expect)
    return [
        ("Blank.match accept", lambda: blank.match(item, context), (blank, item, context)),
        ("Blank.match reject", lambda: headed.match(item, context), (headed, item)),
        ("Blank.match raising yield", expect(LookupError, lambda: blank.match(item, raising)),
         (blank, raising)),
        ("Blank.match bad context", expect(TypeError, lambda: blank.match(item, None)), (item,)),
        ("Blank.match missing key", expect(KeyError, lambda: blank.match(item, {})), (item,)),
        ("BlankSequence.match run", lambda: run.match(seq, context), (run, seq)),
        ("Optional.match omitted", lambda: optional.match(empty, omitted), (optional, empty)),
        ("Optional.match no default", lambda: (no_default.match(empty, omitted),
         evaluation.messages.clear()), (no_default,)),
        ("Rule.apply", lambda: rule.apply(item, evaluation), (rule, item, evaluation)),
        ("Rule.apply list", lambda: rule.apply(item, evaluation, True, True, 2), (rule, item)),
        ("Rule.apply failing condition", lambda: failing.apply(item, evaluation), (failing, item)),
        ("Rule.apply bad max_list", expect(TypeError, lambda: rule.apply(item, evaluation,
         max_list="many")), (rule, item)),
        ("FunctionApplyRule.apply", lambda: function_rule.apply(item, evaluation),
         (function_rule, item, evaluation)),
        ("FunctionApplyRule.apply raising", expect(ZeroDivisionError,
         lambda: raising_rule.apply(item, evaluation)), (raising_rule, item)),
        ("FunctionApplyRule.apply collision", expect(TypeError,
         lambda: collision.apply(item, evaluation)), (collision, item)),
        ("Rule construction", lambda: rules.Rule(named, x), (named, x)),
        ("item_is_free found", lambda: test.item_is_free(tree, form, evaluation), (tree, form)),
        ("item_is_free free", lambda: test.item_is_free(tree, headed, evaluation), (tree,)),
        ("item_is_free raising form", expect(AttributeError,
         lambda: test.item_is_free(tree, object(), evaluation)), (tree, evaluation)),
        ("engine.evaluate_expression", lambda: engine.evaluate_expression(native, call),
         (native, call)),
        ("engine.evaluate_expression sorted", lambda: engine.evaluate_expression(
         native, unordered), (native, unordered)),
        ("engine.evaluate_expression builtin", lambda: engine.evaluate_expression(
         native, builtin), (native, builtin)),
        ("engine.evaluate_expression limit", expect(RecursionLimitExceeded, too_deep),
         (native, runaway)),
        ("engine.evaluate_expression not an expression", expect(TypeError,
         lambda: engine.evaluate_expression(native, own)), (native, own)),
        ("engine.evaluate_symbol", lambda: engine.evaluate_symbol(native, own), (native, own)),
        *walks_paths,
    ]  # fmt: skip


class _Definition:
    def __init__(self):
        self.ownvalues = []


class _Breaks:
    """A loop body that ends its loop with Break[] at the third step."""

    def __init__(self):
        self.steps = 0

    def evaluate(self, evaluation):
        from norvex.builtin.flow import LoopBreak

        self.steps += 1
        if self.steps % 3 == 0:
            raise LoopBreak()
        return Integer(self.steps)


def _walks_paths(evaluation, rule, tree, expect) -> list:
    from norvex.builtin import walks
    from norvex.builtin.levels import INFINITE, Levels
    from norvex.core import rules

    definition = _Definition()
    body, breaks = Integer(1), _Breaks()
    every, heads = Levels(0, INFINITE), Levels(0, INFINITE, True)
    spliced = Expression(f, Expression(f, Integer(1), Integer(2)))
    sequence_rule = rules.Rule(
        Expression(f, Expression(Pattern, x, Expression(Symbol("System`BlankSequence")))), x
    )
    return [
        ("walks.integer_list", lambda: walks.integer_list(range(-5, 30)), ()),
        ("walks.table_values", lambda: walks.table_values(definition, x, range(5), body,
         evaluation), (definition, body)),
        ("walks.do_loop break", lambda: walks.do_loop(definition, x, (x, g, x, g), breaks,
         evaluation), (definition, breaks)),
        ("walks.table_values raising", expect(AttributeError, lambda: walks.table_values(
         definition, x, range(3), object(), evaluation)), (definition,)),
        ("walks.select", lambda: walks.select(tree, g, evaluation, 2), (tree, evaluation)),
        ("walks.rebuild_levels", lambda: walks.rebuild_levels(tree, heads, 2, g), (tree,)),
        ("walks.collect_parts", lambda: walks.collect_parts(tree, every, 4, rule, evaluation),
         (tree, rule)),
        ("walks.replace_all", lambda: walks.replace_all(tree, [rule], evaluation), (tree, rule)),
        ("walks.replace_all spliced", lambda: walks.replace_all(spliced, [sequence_rule],
         evaluation), (spliced, sequence_rule)),
    ]  # fmt: skip


def _live_objects():
    gc.collect()
    return len(gc.get_objects())


def measure(name: str) -> dict:
    ((call, passed),) = [(c, p) for n, c, p in _paths() if n == name]
    for _ in range(1000):
        call()
    # counted after a collection, as at the end: set-up garbage may hold the objects too
    gc.collect()
    counts = [sys.getrefcount(obj) for obj in passed]
    objects_before = _live_objects()
    tracemalloc.start()
    try:
        for _ in range(1000):
            call()
        # A leak grows in both halves of the run alike; a cache or free list of the interpreter
        # that grows once (a dict resized on Python 3.13, say) shows in one half only.
        before = tracemalloc.get_traced_memory()[0]
        for _ in range(REPEATS // 2):
            call()
        middle = tracemalloc.get_traced_memory()[0]
        for _ in range(REPEATS - REPEATS // 2):
            call()
        after = tracemalloc.get_traced_memory()[0]
    finally:
        tracemalloc.stop()
    return {
        "bytes": 2 * min(middle - before, after - middle),
        "objects": _live_objects() - objects_before,
        "refcounts_changed": [sys.getrefcount(obj) for obj in passed] != counts,
    }


def names() -> list:
    return [name for name, _, _ in _paths()]


if __name__ == "__main__":
    print(json.dumps(measure(sys.argv[1])))
