"""Assignments: `lhs = rhs` and `lhs := rhs` make rules of the symbols they concern."""

from norvex.builtin.option_settings import option_list
from norvex.core.atoms import Complex, Integer, Rational, Real, String
from norvex.core.attributes import (
    A_HOLD_ALL,
    A_HOLD_ALL_COMPLETE,
    A_HOLD_FIRST,
    A_HOLD_REST,
    A_LOCKED,
    A_NO_ATTRIBUTES,
    A_PROTECTED,
    A_SEQUENCE_HOLD,
    attribute_flag,
)
from norvex.core.builtin import Builtin, pattern_lookup_name
from norvex.core.element import BaseElement
from norvex.core.evaluation.definitions import ALL_FORMS, insert_rule, rule_class
from norvex.core.evaluation.evaluator import LIMIT_SYMBOLS
from norvex.core.expression import Expression
from norvex.core.pattern import AtomPattern, BasePattern, ExpressionPattern
from norvex.core.symbols import Symbol, SymbolNull
from norvex.core.systemsymbols import (
    SymbolCondition,
    SymbolFailed,
    SymbolOptionsPattern,
    SymbolOptionValue,
)

# Symbols whose values the evaluator keeps at hand: it reads them again when they change.


def _evaluate_arguments(lhs: Expression, evaluation) -> Expression:
    """The left side with its arguments evaluated as its head's Hold attributes allow (so
    `f[x] = 1` with x = 2 defines f[2]); patterns stay as they are."""
    head = lhs.head
    attributes = 0
    if type(head) is Symbol and evaluation.definitions is not None:
        attributes = evaluation.definitions.get_attributes(head.name)
    if attributes & A_HOLD_ALL_COMPLETE:
        return lhs
    elements = []
    changed = False
    for index, element in enumerate(lhs.elements):
        held = attributes & (A_HOLD_FIRST if index == 0 else A_HOLD_REST)
        new = element if held else element.evaluate(evaluation)
        changed = changed or new is not element
        elements.append(new)
    return Expression(head, *elements) if changed else lhs


def _protected(name: str, evaluation) -> bool:
    return bool(evaluation.definitions.get_attributes(name) & A_PROTECTED)


def assign(lhs: BaseElement, rhs: BaseElement, evaluation, operator: str) -> bool:
    """Define `lhs` to give `rhs`; False (with a message) when it cannot be defined."""
    from norvex.core.rules import Rule

    definitions = evaluation.definitions
    # lhs /; cond := rhs is rhs /; cond for lhs.
    while lhs.has_form("System`Condition", 2):
        lhs, condition = lhs.elements
        rhs = Expression(SymbolCondition, rhs, condition)

    if type(lhs) is Symbol:
        if _protected(lhs.name, evaluation):
            evaluation.message(operator, "wrsym", lhs)
            return False
        definitions.add_rule(lhs.name, _made_rule(lhs, rhs, operator), "ownvalues")
        if lhs.name in LIMIT_SYMBOLS:
            evaluation.read_limits()
        return True
    if not isinstance(lhs, Expression):
        evaluation.message(operator, "setraw", lhs)
        return False
    if lhs.get_head_name() not in _SPECIAL_LEFT_SIDES:
        return _assign_rule(lhs, rhs, evaluation, operator)

    if lhs.has_form("System`MessageName", 2):
        symbol, tag = lhs.elements
        text = rhs.get_string_value()
        if type(symbol) is not Symbol or tag.get_string_value() is None or text is None:
            evaluation.message(operator, "setraw", lhs)
            return False
        definitions.set_message(symbol.name, tag.get_string_value(), text)
        return True

    if lhs.has_form("System`Default", 1, 2, 3):
        symbol = lhs.elements[0]
        if type(symbol) is not Symbol:
            evaluation.message(operator, "setraw", lhs)
            return False
        if _protected(symbol.name, evaluation):
            evaluation.message(operator, "wrsym", symbol)
            return False
        definitions.add_rule(symbol.name, Rule(lhs, rhs), "defaultvalues")
        return True

    if lhs.has_form("System`Format", 1, 2):
        shown = lhs.elements[0]
        form = ALL_FORMS
        if len(lhs.elements) == 2:
            if type(lhs.elements[1]) is not Symbol:
                evaluation.message(operator, "setraw", lhs)
                return False
            form = lhs.elements[1].name
        name = pattern_lookup_name(shown)
        if _protected(name, evaluation):
            evaluation.message(operator, "wrsym", Symbol(name))
            return False
        definitions.add_format(name, Rule(shown, rhs), form)
        return True

    if lhs.has_form("System`Options", 1):
        return _assign_options(lhs.elements[0], rhs, evaluation, operator)

    if lhs.has_form("System`Attributes", 1):
        return _assign_attributes(lhs.elements[0], rhs, evaluation, operator)

    if lhs.has_form(tuple(_VALUE_KINDS), 1):
        return _assign_values(lhs, rhs, evaluation, operator)
    return _assign_rule(lhs, rhs, evaluation, operator)


def _assign_rule(lhs: Expression, rhs: BaseElement, evaluation, operator: str) -> bool:
    """`lhs = rhs` for a left side that is none of the special forms: a down value."""
    definitions = evaluation.definitions
    lhs = _evaluate_arguments(lhs, evaluation)
    name = pattern_lookup_name(lhs)
    if _protected(name, evaluation):
        evaluation.message(operator, "wrsym", Symbol(name))
        return False
    owner = _options_owner(lhs, name)
    if owner is not None:
        rhs = _with_option_owner(rhs, owner)
    definitions.add_rule(name, _made_rule(lhs, rhs, operator), "downvalues")
    return True


# Atoms that evaluate to themselves: h[a1, ...] of these is a memoised value (f[2] = 5).
_LITERALS = frozenset({Integer, Rational, Real, Complex, String})


def assign_at_once(definitions, lhs: BaseElement, rhs: BaseElement, delayed: bool) -> bool:
    """`lhs = rhs` (`lhs := rhs` when `delayed`) for the commonest left sides, without the
    tests of the general path: a symbol (its value), or h[a1, ...] with atoms ai that are not
    symbols and a symbol h without a value (a memoised value). False, with nothing done, for
    any other left side, a Protected symbol, and the symbols of System` (among them the limits
    the evaluator reads, such as $RecursionLimit): the general path, with its messages, takes
    those. The native engine calls this for Set and SetDelayed while they have only their
    builtin rules."""
    if definitions is None:
        return False
    if type(lhs) is Symbol:
        name = lhs.name
        if name.startswith("System`"):
            return False
        definition = definitions.get_definition(name)
        rules = definition.ownvalues
        pattern = _own_value_pattern(rules, lhs)
    elif type(lhs) is Expression:
        head = lhs.head
        if type(head) is not Symbol:
            return False
        for element in lhs.elements:
            if type(element) not in _LITERALS:
                return False
        name = head.name
        if name.startswith("System`"):
            return False
        definition = definitions.get_definition(name)
        # with a value, h[key] = v may be a change of the association h holds
        if definition.ownvalues:
            return False
        rules = definition.downvalues
        pattern = ExpressionPattern(lhs)
    else:
        return False
    if definition.attributes & A_PROTECTED:
        return False
    insert_rule(rules, value_rule(pattern, rhs, delayed), definition.version)
    return True


def _own_value_pattern(rules: list, symbol: Symbol) -> AtomPattern:
    """The pattern of a value of `symbol`: the one of its present value (the symbol's only
    own value, as a rule `symbol -> value` leaves it), else a new one."""
    if len(rules) == 1:
        pattern = rules[0].pattern
        if type(pattern) is AtomPattern and pattern.expr is symbol:
            return pattern
    return AtomPattern(symbol)


def value_rule(pattern: BasePattern, rhs: BaseElement, delayed: bool):
    """The rule `Rule(lhs, rhs)` makes for an assignment (with its `delayed` mark, which
    `Definition` shows), from the pattern object of lhs made already."""
    cls = rule_class()
    rule = cls.__new__(cls)
    rule.location = None
    rule.pattern = pattern
    rule.system = False
    rule.replace = rhs
    rule.delayed = delayed
    return rule


def _made_rule(lhs: BaseElement, rhs: BaseElement, operator: str):
    """The rule an assignment makes; a delayed one remembers it, for `Definition` to show."""
    from norvex.core.rules import Rule

    rule = Rule(lhs, rhs)
    rule.delayed = operator in _DELAYED
    return rule


_DELAYED = frozenset({"SetDelayed", "UpSetDelayed", "TagSetDelayed"})


_VALUE_KINDS = {
    "System`OwnValues": "ownvalues",
    "System`DownValues": "downvalues",
    "System`UpValues": "upvalues",
}
# Heads of the left sides that set something else than a down value.
_SPECIAL_LEFT_SIDES = frozenset(
    {"System`MessageName", "System`Default", "System`Format", "System`Options"}
    | {"System`Attributes", *_VALUE_KINDS}
)


def _assign_values(lhs: Expression, rhs, evaluation, operator: str) -> bool:
    """DownValues[f] = {lhs :> rhs, ...} (and OwnValues, UpValues): the rules a user defined
    for f, replaced by these."""
    symbol = lhs.elements[0]
    rules = rhs.elements if rhs.has_form("System`List", None) else (rhs,)
    if type(symbol) is not Symbol or not all(
        rule.has_form(("System`Rule", "System`RuleDelayed"), 2) for rule in rules
    ):
        evaluation.message(operator, "setraw", lhs)
        return False
    if _protected(symbol.name, evaluation):
        evaluation.message(operator, "wrsym", symbol)
        return False
    kind = _VALUE_KINDS[lhs.get_head_name()]
    definition = evaluation.definitions.get_definition(symbol.name)
    held = getattr(definition, kind)
    held[:] = [rule for rule in held if rule.system]
    definition.changed()
    for rule in rules:
        pattern, replace = rule.elements
        if pattern.has_form("System`HoldPattern", 1):
            pattern = pattern.elements[0]
        delayed = "SetDelayed" if rule.get_head_name() == "System`RuleDelayed" else "Set"
        evaluation.definitions.add_rule(symbol.name, _made_rule(pattern, replace, delayed), kind)
    if symbol.name in LIMIT_SYMBOLS:
        evaluation.read_limits()
    return True


def _assign_attributes(symbol, rhs, evaluation, operator: str) -> bool:
    """Attributes[f] = {attr, ...} (or a single attribute): the attributes of f, replaced."""
    if type(symbol) is not Symbol:
        evaluation.message(operator, "setraw", Expression("System`Attributes", symbol))
        return False
    items = rhs.elements if rhs.has_form("System`List", None) else (rhs,)
    flags = A_NO_ATTRIBUTES
    for item in items:
        name = item.get_name() if type(item) is Symbol else ""
        flag = attribute_flag(name[len("System`") :]) if name.startswith("System`") else None
        if flag is None:
            evaluation.message(operator, "attnf", item)
            return False
        flags |= flag
    definitions = evaluation.definitions
    if definitions.get_attributes(symbol.name) & (A_PROTECTED | A_LOCKED):
        evaluation.message(operator, "wrsym", symbol)
        return False
    definitions.set_attributes(symbol.name, flags)
    return True


def _assign_options(symbol, rhs, evaluation, operator: str) -> bool:
    """Options[f] = {name -> value, ...}: the defaults of f's options."""
    rules = rhs.elements if rhs.has_form("System`List", None) else (rhs,)
    if type(symbol) is not Symbol or not all(
        rule.has_form(("System`Rule", "System`RuleDelayed"), 2) for rule in rules
    ):
        evaluation.message(operator, "setraw", Expression("System`Options", symbol))
        return False
    if _protected(symbol.name, evaluation):
        evaluation.message(operator, "wrsym", symbol)
        return False
    options = {}
    for rule in rules:
        key, value = rule.elements
        name = key.get_name() or key.get_string_value()
        if not name:
            evaluation.message(operator, "setraw", Expression("System`Options", symbol))
            return False
        options[name if "`" in name else evaluation.definitions.lookup_name(name)] = value
    evaluation.definitions.get_definition(symbol.name).options = options
    return True


def _options_owner(lhs: Expression, name: str) -> Symbol | None:
    """The symbol whose options an OptionsPattern in `lhs` stands for (OptionsPattern[] those
    of the head), or None without such a pattern."""
    if not isinstance(lhs, Expression):
        return None
    if lhs.head is SymbolOptionsPattern:
        if not lhs.elements:
            return Symbol(name)
        owner = lhs.elements[0]
        return owner if type(owner) is Symbol else None
    for element in lhs.elements:
        found = _options_owner(element, name)
        if found is not None:
            return found
    return None


def _with_option_owner(rhs: BaseElement, owner: Symbol) -> BaseElement:
    """`rhs` with OptionValue[name] read as OptionValue[owner, name]: an option not given in
    the call takes the default of the function the definition is for."""
    if not isinstance(rhs, Expression):
        return rhs
    if rhs.head is SymbolOptionValue and len(rhs.elements) == 1:
        return Expression(SymbolOptionValue, owner, rhs.elements[0])
    head = _with_option_owner(rhs.head, owner)
    elements = [_with_option_owner(element, owner) for element in rhs.elements]
    if head is rhs.head and all(a is b for a, b in zip(elements, rhs.elements, strict=True)):
        return rhs
    return Expression(head, *elements)


def _assign_list(lhs, rhs, evaluation, operator: str) -> bool:
    """{a, b} = {1, 2}: element by element."""
    if not (rhs.has_form("System`List", None) and len(rhs.elements) == len(lhs.elements)):
        evaluation.message(operator, "shape", lhs, rhs)
        return False
    ok = True
    for target, value in zip(lhs.elements, rhs.elements, strict=True):
        ok = assign(target, value, evaluation, operator) and ok
    return ok


class Set(Builtin):
    """`lhs = rhs`: evaluates `rhs` and makes `lhs` give it from now on."""

    attributes = A_HOLD_FIRST | A_PROTECTED | A_SEQUENCE_HOLD
    expected_args = 2
    messages = {
        "setraw": "Cannot assign to raw object `1`.",
        "shape": "Lists `1` and `2` are not the same shape.",
        "noval": "Symbol `1` in part assignment does not have an immediate value.",
        "setps": "`1` in the part assignment is not a symbol.",
        "attnf": "`1` is not a known attribute.",
    }
    summary_text = "set a value"

    def eval(self, lhs, rhs, evaluation):
        "Set[lhs_, rhs_]"
        from norvex.builtin.parts import assign_key, assign_part

        if assign_at_once(evaluation.definitions, lhs, rhs, False):
            return rhs
        if lhs.has_form("System`Part", None) and len(lhs.elements) >= 2:
            assign_part(lhs, rhs, evaluation)
            return rhs
        if isinstance(lhs, Expression) and assign_key(lhs, rhs, evaluation):
            return rhs
        if lhs.has_form("System`List", None):
            _assign_list(lhs, rhs, evaluation, "Set")
            return rhs
        assign(lhs, rhs, evaluation, "Set")
        return rhs


class SetDelayed(Builtin):
    """`lhs := rhs`: makes `lhs` give `rhs`, evaluated each time it is used."""

    attributes = A_HOLD_ALL | A_PROTECTED | A_SEQUENCE_HOLD
    expected_args = 2
    messages = {
        "setraw": "Cannot assign to raw object `1`.",
        "attnf": "`1` is not a known attribute.",
    }
    summary_text = "set a delayed value"

    def eval(self, lhs, rhs, evaluation):
        "SetDelayed[lhs_, rhs_]"
        if assign_at_once(evaluation.definitions, lhs, rhs, True):
            return SymbolNull
        if assign(lhs, rhs, evaluation, "SetDelayed"):
            return SymbolNull
        return SymbolFailed


def assign_up(lhs: BaseElement, rhs: BaseElement, evaluation, operator: str) -> bool:
    """Define `lhs` to give `rhs` as an up value of each symbol among its elements (or heading
    one of them)."""

    while lhs.has_form("System`Condition", 2):
        lhs, condition = lhs.elements
        rhs = Expression(SymbolCondition, rhs, condition)
    if not isinstance(lhs, Expression):
        evaluation.message(operator, "nosym", lhs)
        return False
    lhs = _evaluate_arguments(lhs, evaluation)
    names = []
    for element in lhs.elements:
        if type(element) is Symbol or isinstance(element, Expression):
            name = pattern_lookup_name(element)
            if name and name not in _BLANKS and name not in names:
                names.append(name)
    if not names:
        evaluation.message(operator, "nosym", lhs)
        return False
    for name in names:
        if _protected(name, evaluation):
            evaluation.message(operator, "wrsym", Symbol(name))
            return False
    for name in names:
        evaluation.definitions.add_rule(name, _made_rule(lhs, rhs, operator), "upvalues")
    return True


# A pattern element such as x_ stands for no symbol of its own.
_BLANKS = frozenset(
    {"System`Blank", "System`BlankSequence", "System`BlankNullSequence", "System`OptionsPattern"}
)

_NOSYM = "`1` does not contain a symbol to attach a rule to."


class UpSet(Builtin):
    """`lhs ^= rhs`: evaluates `rhs` and attaches the rule to the symbols inside `lhs`."""

    attributes = A_HOLD_FIRST | A_PROTECTED | A_SEQUENCE_HOLD
    expected_args = 2
    messages = {"nosym": _NOSYM}
    summary_text = "set value and associate the assignment with symbols that occur at level one"

    def eval(self, lhs, rhs, evaluation):
        "UpSet[lhs_, rhs_]"
        assign_up(lhs, rhs, evaluation, "UpSet")
        return rhs


class UpSetDelayed(Builtin):
    """`lhs ^:= rhs`: attaches the delayed rule to the symbols inside `lhs`."""

    attributes = A_HOLD_ALL | A_PROTECTED | A_SEQUENCE_HOLD
    expected_args = 2
    messages = {"nosym": _NOSYM}
    summary_text = "set a delayed value and associate it with symbols at level one"

    def eval(self, lhs, rhs, evaluation):
        "UpSetDelayed[lhs_, rhs_]"
        if assign_up(lhs, rhs, evaluation, "UpSetDelayed"):
            return SymbolNull
        return SymbolFailed


def assign_tagged(tag, lhs: BaseElement, rhs: BaseElement, evaluation, operator: str) -> bool:
    """`tag /: lhs = rhs`: the rule for `lhs` attached to `tag`, which must be the symbol of
    `lhs` or appear in it at level one (as an element or the head of one)."""
    if type(tag) is not Symbol:
        evaluation.message(operator, "sym", tag, 1)
        return False
    while lhs.has_form("System`Condition", 2):
        lhs, condition = lhs.elements
        rhs = Expression(SymbolCondition, rhs, condition)
    if isinstance(lhs, Expression):
        lhs = _evaluate_arguments(lhs, evaluation)
    if pattern_lookup_name(lhs) == tag.name:
        kind = "ownvalues" if type(lhs) is Symbol else "downvalues"
    elif isinstance(lhs, Expression) and any(
        pattern_lookup_name(element) == tag.name
        for element in lhs.elements
        if type(element) is Symbol or isinstance(element, Expression)
    ):
        kind = "upvalues"
    else:
        evaluation.message(operator, "tagnf", tag, lhs)
        return False
    if _protected(tag.name, evaluation):
        evaluation.message(operator, "wrsym", tag)
        return False
    evaluation.definitions.add_rule(tag.name, _made_rule(lhs, rhs, operator), kind)
    return True


_TAGNF = "Tag `1` not found in `2`."


class TagSet(Builtin):
    """`f /: lhs = rhs`: evaluates `rhs` and makes `lhs` give it, as a rule of `f`.

    >> g /: h[g[x_]] = 1; h[g[2]]
     = 1
    """

    attributes = A_HOLD_ALL | A_PROTECTED | A_SEQUENCE_HOLD
    expected_args = 3
    messages = {"tagnf": _TAGNF}
    summary_text = "set a value attached to a given symbol"

    def eval(self, tag, lhs, rhs, evaluation):
        "TagSet[tag_, lhs_, rhs_]"
        rhs = rhs.evaluate(evaluation)
        assign_tagged(tag, lhs, rhs, evaluation, "TagSet")
        return rhs


class TagSetDelayed(Builtin):
    """`f /: lhs := rhs`: makes `lhs` give `rhs`, evaluated each time, as a rule of `f`.

    >> g /: h[g[x_]] := x^2; h[g[3]]
     = 9
    """

    attributes = A_HOLD_ALL | A_PROTECTED | A_SEQUENCE_HOLD
    expected_args = 3
    messages = {"tagnf": _TAGNF}
    summary_text = "set a delayed value attached to a given symbol"

    def eval(self, tag, lhs, rhs, evaluation):
        "TagSetDelayed[tag_, lhs_, rhs_]"
        if assign_tagged(tag, lhs, rhs, evaluation, "TagSetDelayed"):
            return SymbolNull
        return SymbolFailed


class Options(Builtin):
    """`Options[f]`: the default settings of the options of `f`; `Options[f] = {...}` sets
    them."""

    summary_text = "the options of a function and their defaults"

    def eval(self, f, evaluation):
        "Options[f_Symbol]"
        return option_list(f.name, evaluation)


class Format(Builtin):
    """`Format[expr] := display`: how `expr` is displayed (in every form but FullForm), or
    `Format[expr, form]` in one form only."""

    summary_text = "define how an expression is displayed"
