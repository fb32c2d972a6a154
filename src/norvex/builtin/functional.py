"""Pure functions and their application: `Function` (written body &) and its slots # and ##."""

from norvex.core.atoms import Integer
from norvex.core.attributes import A_HOLD_ALL, A_N_HOLD_ALL, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol, SymbolSequence

SymbolFunction = Symbol("System`Function")
SymbolSlot = Symbol("System`Slot")
SymbolSlotSequence = Symbol("System`SlotSequence")


class _SlotMissing(Exception):
    pass


def _fill_slots(body, values: tuple):
    """`body` with #k replaced by the k-th value and ##k by the values from the k-th on; the
    slots of pure functions inside `body` are theirs, not ours."""
    if not isinstance(body, Expression):
        return body
    head = body.head
    if head is SymbolFunction:
        return body
    if (head is SymbolSlot or head is SymbolSlotSequence) and len(body.elements) == 1:
        index = body.elements[0]
        if type(index) is Integer:
            k = index.value
            if head is SymbolSlot:
                if k == 0 or k > len(values):
                    raise _SlotMissing(body)
                return values[k - 1]
            if k >= 1:
                return Expression(SymbolSequence, *values[k - 1 :])
    new_head = _fill_slots(head, values)
    elements = [_fill_slots(element, values) for element in body.elements]
    if new_head is head and all(a is b for a, b in zip(elements, body.elements, strict=True)):
        return body
    return Expression(new_head, *elements)


class Function(Builtin):
    """`Function[body]` or `body &`: a pure function of its slots #1, #2 ... (## for all);
    `Function[x, body]` and `Function[{x, y}, body]` name the parameters."""

    attributes = A_HOLD_ALL | A_PROTECTED
    messages = {
        "slotn": "Slot number `1` in `2` cannot be filled from `3`.",
        "fpct": "Too many parameters in `1` to be filled from `2`.",
        "flpar": "The parameters `1` in `2` should be a symbol or a list of symbols.",
    }
    summary_text = "define a pure function"

    def eval_slots(self, body, args, evaluation):
        "Function[body_][args___]"
        values = args.get_sequence()
        try:
            return _fill_slots(body, values)
        except _SlotMissing as missing:
            slot = missing.args[0]
            call = evaluation.current_expression
            function = Expression(SymbolFunction, body)
            evaluation.message("Function", "slotn", slot.elements[0], function, call)
            return None

    def eval_named(self, vars, body, args, evaluation):
        "Function[vars_, body_][args___]"
        names = vars.elements if vars.has_form("System`List", None) else (vars,)
        function = Expression(SymbolFunction, vars, body)
        if not all(type(name) is Symbol for name in names):
            evaluation.message("Function", "flpar", vars, function)
            return None
        values = args.get_sequence()
        if len(names) > len(values):
            evaluation.message("Function", "fpct", function, evaluation.current_expression)
            return None
        return body.replace_vars(
            {name.name: value for name, value in zip(names, values, strict=False)}
        )


class Slot(Builtin):
    """`#k`: the k-th argument of a pure function."""

    attributes = A_N_HOLD_ALL | A_PROTECTED
    summary_text = "one argument of a pure function"


class SlotSequence(Builtin):
    """`##k`: the arguments of a pure function from the k-th on."""

    attributes = A_N_HOLD_ALL | A_PROTECTED
    summary_text = "the arguments of a pure function from one on"
