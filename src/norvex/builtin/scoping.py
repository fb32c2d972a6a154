"""Scoping: symbols that carry other values for the extent of one evaluation."""

from norvex.builtin.flow import ended_at, mentions_return
from norvex.core.attributes import A_HOLD_ALL, A_PROTECTED, A_TEMPORARY
from norvex.core.builtin import Builtin
from norvex.core.element import BaseElement
from norvex.core.evaluation.scoping import dynamic_scoping
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol
from norvex.core.systemsymbols import SymbolBlock, SymbolModule, SymbolSet, SymbolWith

# Constructs whose first element names symbols that are their own inside them.
_BINDERS = frozenset({"System`Function", "System`Module", "System`With"})


def _bound_names(local) -> set[str]:
    entries = local.elements if local.has_form("System`List", None) else (local,)
    names = set()
    for entry in entries:
        if entry.has_form("System`Set", 2) or entry.has_form("System`SetDelayed", 2):
            entry = entry.elements[0]
        if type(entry) is Symbol:
            names.add(entry.name)
    return names


def substitute(expr: BaseElement, values: dict) -> BaseElement:
    """`expr` with each symbol named in `values` (full names) replaced by its value, except
    where a `Function`, `Module` or `With` inside makes the name its own. Such a construct's
    own symbols that a value brings in are renamed x$ first, so that the value keeps meaning
    what it meant outside."""
    if type(expr) is Symbol:
        return values.get(expr.name, expr)
    if not isinstance(expr, Expression):
        return expr
    head = expr.head
    elements = expr.elements
    if type(head) is Symbol and head.name in _BINDERS and len(elements) >= 2:
        bound = _bound_names(elements[0])
        if bound:
            captured = bound & _symbol_names(values.values())
            if captured:
                expr = _renamed_locals(expr, {name: Symbol(name + "$") for name in captured})
                elements = expr.elements
                bound = _bound_names(elements[0])
        if bound & values.keys():
            inner = {name: value for name, value in values.items() if name not in bound}
            return _scoped(expr, values, inner)
    new_head = substitute(head, values)
    new = [substitute(element, values) for element in elements]
    if new_head is head and all(a is b for a, b in zip(new, elements, strict=True)):
        return expr
    return Expression(new_head, *new)


def _scoped(binder: Expression, outer: dict, inner: dict) -> Expression:
    """A Function, Module or With with `outer` substituted in the values of its local list and
    `inner` in its body."""
    local, body, *rest = binder.elements
    if binder.head.name != "System`Function":
        local = _local_list(local, outer)
    return Expression(
        binder.head,
        local,
        substitute(body, inner),
        *(substitute(element, outer) for element in rest),
    )


def _renamed_locals(binder: Expression, renames: dict) -> Expression:
    """The binder with its own symbols named in `renames` renamed, in its local list and body."""
    local = binder.elements[0]
    if local.has_form("System`List", None):
        entries = [_renamed_entry(entry, renames) for entry in local.elements]
        local = ListExpression(*entries)
    else:
        local = _renamed_entry(local, renames)
    renamed = Expression(binder.head, local, *binder.elements[1:])
    return _scoped(renamed, {}, renames)


def _renamed_entry(entry, renames: dict):
    if type(entry) is Symbol:
        return renames.get(entry.name, entry)
    if entry.has_form(("System`Set", "System`SetDelayed"), 2) and type(entry.elements[0]) is Symbol:
        name = renames.get(entry.elements[0].name, entry.elements[0])
        return Expression(entry.head, name, entry.elements[1])
    return entry


def _symbol_names(elements) -> set[str]:
    """The names of the symbols anywhere in `elements`."""
    names = set()
    pending = list(elements)
    while pending:
        element = pending.pop()
        if type(element) is Symbol:
            names.add(element.name)
        elif isinstance(element, Expression):
            pending.append(element.head)
            pending.extend(element.elements)
    return names


def _local_list(local, values: dict):
    """A local variable list whose initial values (which belong to the outer scope) have the
    outer substitution made."""
    if not local.has_form("System`List", None):
        return local
    entries = []
    for entry in local.elements:
        if entry.has_form("System`Set", 2):
            entry = Expression(SymbolSet, entry.elements[0], substitute(entry.elements[1], values))
        entries.append(entry)
    return ListExpression(*entries)


class Block(Builtin):
    """`Block[{x, y = v, ...}, expr]`: evaluates `expr` with x having no value and y the value
    v, neither with definitions of its own; the symbols get their values and definitions back
    afterwards, however the evaluation ends."""

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = 2
    messages = {
        "lvsym": (
            "The local variables contain `1`, which is not a symbol or an assignment to a symbol."
        ),
        "lvlist": "The local variables `1` are not given as a List.",
    }
    summary_text = "evaluate an expression using local values for some given symbols"

    def eval(self, vars, expr, evaluation):
        "Block[vars_, expr_]"
        if not vars.has_form("System`List", None):
            evaluation.message("Block", "lvlist", vars)
            return None
        scoped: dict[str, BaseElement | None] = {}
        for local in vars.elements:
            if type(local) is Symbol:
                scoped[local.name] = None
            elif local.has_form("System`Set", 2) and type(local.elements[0]) is Symbol:
                scoped[local.elements[0].name] = local.elements[1].evaluate(evaluation)
            else:
                evaluation.message("Block", "lvsym", local)
                return None
        result = dynamic_scoping(lambda ev: expr.evaluate(ev), scoped, evaluation, definitions=True)
        return ended_at(result, SymbolBlock)


_LOCAL_MESSAGES = {
    "lvsym": Block.messages["lvsym"],
    "lvlist": Block.messages["lvlist"],
}


def _local_entries(vars, evaluation, owner: str):
    """(symbol, value or None) for each entry of a local variable list; None (with a message)
    when the list is malformed. Values are evaluated before anything is localized."""
    if not vars.has_form("System`List", None):
        evaluation.message(owner, "lvlist", vars)
        return None
    entries = []
    for local in vars.elements:
        if type(local) is Symbol:
            entries.append((local, None))
        elif local.has_form("System`Set", 2) and type(local.elements[0]) is Symbol:
            entries.append((local.elements[0], local.elements[1].evaluate(evaluation)))
        else:
            evaluation.message(owner, "lvsym", local)
            return None
    return entries


class Module(Builtin):
    """`Module[{x, y = v, ...}, expr]`: evaluates `expr` with x and y replaced by new symbols
    x$n and y$n of their own, y$n having the value v."""

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = 2
    messages = _LOCAL_MESSAGES
    summary_text = "generate new symbols for local variables"

    def eval(self, vars, expr, evaluation):
        "Module[vars_, expr_]"
        from norvex.core.rules import Rule

        entries = _local_entries(vars, evaluation, "Module")
        if entries is None:
            return None
        definitions = evaluation.definitions
        number = _next_module_number(definitions)
        renames = {}
        for symbol, value in entries:
            local = Symbol(f"{symbol.name}${number}")
            renames[symbol.name] = local
            definitions.set_attributes(local.name, A_TEMPORARY)
            if value is not None:
                definitions.add_rule(local.name, Rule(local, value), "ownvalues")
        return _body_result(substitute(expr, renames), SymbolModule, evaluation)


def _next_module_number(definitions) -> int:
    number = getattr(definitions, "module_number", 1)
    definitions.module_number = number + 1
    return number


class With(Builtin):
    """`With[{x = v, ...}, expr]`: `expr` with x replaced by the value v."""

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = 2
    messages = _LOCAL_MESSAGES
    summary_text = "replace variables by constant values"

    def eval(self, vars, expr, evaluation):
        "With[vars_, expr_]"
        entries = _local_entries(vars, evaluation, "With")
        if entries is None:
            return None
        for symbol, value in entries:
            if value is None:
                evaluation.message("With", "lvsym", symbol)
                return None
        body = substitute(expr, {symbol.name: value for symbol, value in entries})
        return _body_result(body, SymbolWith, evaluation)


def _body_result(body, construct: Symbol, evaluation):
    """The body for the evaluator to go on with; evaluated here when it may give
    Return[v, construct], which ends the construct with v."""
    if not mentions_return(body, 2):
        return body
    return ended_at(body.evaluate(evaluation), construct)
