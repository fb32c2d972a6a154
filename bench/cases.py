"""The operations measured, each built for one implementation (a dict of its four modules)."""

from norvex.core.atoms import Integer, Real
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.pattern import StopGenerator
from norvex.core.symbols import Symbol

SymbolBlank = Symbol("System`Blank")
SymbolBlankSequence = Symbol("System`BlankSequence")
SymbolOptional = Symbol("System`Optional")
SymbolPattern = Symbol("System`Pattern")
SymbolInteger = Symbol("System`Integer")
f, g, x = Symbol("Global`f"), Symbol("Global`g"), Symbol("Global`x")


def _noop(vars_dict, rest):
    return None


class Case:
    """One operation: a statement timed in a loop, with the names it uses."""

    def __init__(self, statement: str, names: dict):
        self.statement = statement
        self.names = names

    def loop(self):
        """`run(calls)`: the statement `calls` times, with no call of our own around it."""
        namespace = dict(self.names)
        source = f"def run(calls):\n    for _ in range(calls):\n        {self.statement}\n"
        exec(source, namespace)
        return namespace["run"]


def blank_accept(impl) -> Case:
    blank = impl["basic"].Blank(Expression(SymbolBlank))
    context = {"yield_func": _noop, "vars_dict": {}}
    return Case(
        "blank.match(item, context)", {"blank": blank, "item": Integer(3), "context": context}
    )


def blank_head_accept(impl) -> Case:
    blank = impl["basic"].Blank(Expression(SymbolBlank, SymbolInteger))
    context = {"yield_func": _noop, "vars_dict": {}}
    return Case(
        "blank.match(item, context)", {"blank": blank, "item": Integer(3), "context": context}
    )


def blank_head_reject(impl) -> Case:
    blank = impl["basic"].Blank(Expression(SymbolBlank, SymbolInteger))
    context = {"yield_func": _noop, "vars_dict": {}}
    return Case(
        "blank.match(item, context)", {"blank": blank, "item": Real(1.5), "context": context}
    )


def blank_floor() -> Case:
    return Case("yield_func(vars_dict, None)", {"yield_func": _noop, "vars_dict": {}})


def _run_of_ten():
    run = Expression(Symbol("System`Sequence"), *(Integer(i) for i in range(10)))
    run.pattern_sequence = True
    return run


def sequence_run(impl) -> Case:
    blank = impl["basic"].BlankSequence(Expression(SymbolBlankSequence, SymbolInteger))
    context = {"yield_func": _noop, "vars_dict": {}}
    return Case(
        "blank.match(item, context)", {"blank": blank, "item": _run_of_ten(), "context": context}
    )


def sequence_floor() -> Case:
    # The unavoidable work: reading the run and asking each element for its head.
    return Case(
        "[e.get_head() for e in item.get_sequence()]; yield_func(vars_dict, None)",
        {"item": _run_of_ten(), "yield_func": _noop, "vars_dict": {}},
    )


def optional_omitted(impl) -> Case:
    optional = impl["defaults"].Optional(
        Expression(SymbolOptional, Expression(SymbolBlank), Integer(1))
    )
    context = {
        "yield_func": _noop,
        "vars_dict": {},
        "evaluation": Evaluation(),
        "head": f,
        "element_index": 2,
        "element_count": 2,
    }
    empty = Expression(Symbol("System`Sequence"))
    return Case(
        "optional.match(item, context)", {"optional": optional, "item": empty, "context": context}
    )


def _named_blank():
    return Expression(SymbolPattern, x, Expression(SymbolBlank))


def rule_apply(impl) -> Case:
    rule = impl["rules"].Rule(Expression(f, _named_blank()), Expression(g, x))
    names = {"rule": rule, "item": Expression(f, Integer(1)), "evaluation": Evaluation()}
    return Case("rule.apply(item, evaluation)", names)


def rule_apply_list(impl) -> Case:
    rule = impl["rules"].Rule(Expression(f, _named_blank()), Expression(g, x))
    names = {"rule": rule, "item": Expression(f, Integer(1)), "evaluation": Evaluation()}
    return Case("rule.apply(item, evaluation, True, True, 3)", names)


class _Builtin:
    def eval(self, x, evaluation):
        return x


def function_rule_apply(impl) -> Case:
    rule = impl["rules"].FunctionApplyRule(
        "eval", Expression(f, _named_blank()), _Builtin().eval, None
    )
    names = {"rule": rule, "item": Expression(f, Integer(1)), "evaluation": Evaluation()}
    return Case("rule.apply(item, evaluation)", names)


class _Stop(StopGenerator):
    pass


def _raise_stop(vars_dict, rest):
    raise _Stop(vars_dict)


def apply_floor(impl_for_pattern) -> Case:
    # The pattern's own match and the raise and catch of the early stop.
    rule = impl_for_pattern["rules"].Rule(Expression(f, _named_blank()), Expression(g, x))
    source = (
        "try:\n"
        "            pattern.match(item, pattern_context={'yield_func': stop, 'vars_dict': {},"
        " 'evaluation': evaluation, 'fully': True})\n"
        "        except Stop:\n"
        "            pass"
    )
    names = {
        "pattern": rule.pattern,
        "item": Expression(f, Integer(1)),
        "evaluation": Evaluation(),
        "stop": _raise_stop,
        "Stop": _Stop,
    }
    return Case(source, names)


def cheap_form():
    """A compiled blank for a head nothing has: its match is cheap, so the walk is measured."""
    from norvex.builtin.patterns.basic import Blank

    return Blank(Expression(SymbolBlank, Symbol("Global`absent")))


def balanced_tree(nodes: int):
    leaves = [Integer(i) for i in range(nodes // 2)]
    level = leaves
    while len(level) > 1:
        level = [Expression(f, *level[i : i + 2]) for i in range(0, len(level), 2)]
    return level[0]


def chain(depth: int):
    item = x
    for _ in range(depth):
        item = Expression(f, item)
    return item


def free_of(impl, item) -> Case:
    names = {
        "free": impl["test"].item_is_free,
        "item": item,
        "form": cheap_form(),
        "evaluation": None,
    }
    return Case("free(item, form, evaluation)", names)


def free_of_floor(item) -> Case:
    nodes = []
    stack = [item]
    while stack:
        node = stack.pop()
        nodes.append(node)
        if isinstance(node, Expression):
            stack.append(node.head)
            stack.extend(node.elements)
    form = cheap_form()
    statement = "for node in nodes: form.match(node, pattern_context={'yield_func': None, 'vars_dict': {}, 'evaluation': None, 'fully': False})"  # noqa: E501
    return Case(statement, {"nodes": nodes, "form": form})
