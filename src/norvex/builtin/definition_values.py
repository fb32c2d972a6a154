"""The rules a user has defined, read and removed: `OwnValues`, `DownValues`, `UpValues`,
`Definition`, `Unset` (`lhs =.`) and `TagUnset` (`f /: lhs =.`)."""

from norvex.builtin.assignment import _evaluate_arguments
from norvex.core.atoms import String
from norvex.core.attributes import A_HOLD_ALL, A_HOLD_FIRST, A_PROTECTED, attribute_names
from norvex.core.builtin import Builtin, pattern_lookup_name
from norvex.core.element import BaseElement
from norvex.core.evaluation.evaluator import LIMIT_SYMBOLS
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolNull
from norvex.core.systemsymbols import SymbolFailed, SymbolHoldPattern

_KINDS = ("ownvalues", "downvalues", "upvalues")
_NOREP = "Assignment on `1` for `2` not found."
_USRAW = "Cannot unset raw object `1`."


def _rules(definitions, name: str, kind: str) -> list:
    """The list of rules of `kind` ("ownvalues", "downvalues", "upvalues") of `name`."""
    return getattr(definitions, "get_" + kind)(name)


def user_rules(name: str, kind: str, evaluation) -> list:
    """The rules of `kind` a user defined for the symbol `name` (the builtins' own left out)."""
    return [rule for rule in _rules(evaluation.definitions, name, kind) if not rule.system]


def _held(lhs: BaseElement) -> BaseElement:
    if lhs.has_form("System`HoldPattern", 1):
        return lhs
    return Expression(SymbolHoldPattern, lhs)


def _values(name: str, kind: str, evaluation) -> ListExpression:
    return ListExpression(
        *(
            Expression("System`RuleDelayed", _held(rule.pattern.expr), rule.get_replace_value())
            for rule in user_rules(name, kind, evaluation)
        )
    )


class _Values(Builtin):
    """The rules of one kind a user defined for a symbol, as `HoldPattern[lhs] :> rhs`."""

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = 1
    kind = "downvalues"

    def eval(self, symbol, evaluation):
        "%(name)s[symbol_Symbol]"
        return _values(symbol.name, self.kind, evaluation)


class OwnValues(_Values):
    """`OwnValues[x]`: the rule that gives the value of the symbol `x`.

    >> x = 3; OwnValues[x]
     = {HoldPattern[x] :> 3}
    """

    kind = "ownvalues"
    summary_text = "the rule for the value of a symbol"


class DownValues(_Values):
    """`DownValues[f]`: the rules defined for `f[...]`, in the order they are tried.

    >> f[0] = 1; f[n_] := n f[n - 1]; DownValues[f]
     = {HoldPattern[f[0]] :> 1, HoldPattern[f[n_]] :> n f[n - 1]}
    """

    summary_text = "the rules defined for a function"


class UpValues(_Values):
    """`UpValues[f]`: the rules attached to `f` for expressions that contain it.

    >> g[f] ^= 2; UpValues[f]
     = {HoldPattern[g[f]] :> 2}
    """

    kind = "upvalues"
    summary_text = "the rules attached to a symbol for the expressions containing it"


def _definition_lines(name: str, evaluation) -> list[str]:
    """The definitions of `name` as the inputs that make them."""
    from norvex.core.forms import format_expr

    definitions = evaluation.definitions
    symbol = Symbol(name)

    def shown(head: str, *parts: BaseElement) -> str:
        held = Expression("System`HoldForm", Expression(head, *parts))
        return format_expr(held, "InputForm", evaluation)

    lines = []
    attributes = attribute_names(definitions.get_attributes(name))
    if attributes:
        names = ListExpression(*(Symbol("System`" + attribute) for attribute in attributes))
        lines.append(shown("System`Set", Expression("System`Attributes", symbol), names))
    for kind in _KINDS:
        # an up value shows as the tag assignment that makes it: f /: g[f] = ...
        tag = (symbol,) if kind == "upvalues" else ()
        for rule in user_rules(name, kind, evaluation):
            head = "Set" if tag == () else "TagSet"
            if getattr(rule, "delayed", False):
                head += "Delayed"
            lines.append(shown("System`" + head, *tag, rule.pattern.expr, rule.get_replace_value()))
    definition = definitions.get_definition(name, create=False)
    if definition is not None and definition.builtin is None and definition.options:
        options = ListExpression(
            *(
                Expression("System`Rule", Symbol(key), value)
                for key, value in definition.options.items()
            )
        )
        lines.append(shown("System`Set", Expression("System`Options", symbol), options))
    if definition is not None:
        for rule in definition.defaultvalues:
            if not rule.system:
                lines.append(shown("System`Set", rule.pattern.expr, rule.get_replace_value()))
    return lines


class Definition(Builtin):
    """`Definition[f]`: shows the attributes, values and rules of `f` as the inputs that
    define them.

    >> f[0] = 1; f[n_] := n f[n - 1]; Definition[f]
     = f[0] = 1
     .
     . f[n_] := n*f[n - 1]
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = 1
    summary_text = "show the definitions of a symbol"

    def eval_makeboxes(self, symbol, form, evaluation):
        "MakeBoxes[Definition[symbol_Symbol], form_]"
        lines = _definition_lines(symbol.name, evaluation)
        return String("\n\n".join(lines) if lines else "Null")


def _remove(rules: list, lhs: BaseElement, condition: BaseElement | None = None) -> bool:
    """Take the user rule for exactly `lhs` (with `condition`, if given) out of `rules`;
    whether there was one."""
    for index, rule in enumerate(rules):
        if rule.system or not rule.pattern.expr.sameQ(lhs):
            continue
        replace = rule.get_replace_value()
        conditional = replace.has_form("System`Condition", 2)
        if condition is None and conditional:
            continue
        if condition is not None and not (conditional and replace.elements[1].sameQ(condition)):
            continue
        del rules[index]
        return True
    return False


def unset(lhs: BaseElement, evaluation, tag: Symbol | None = None) -> BaseElement:
    """Remove the rule for `lhs` (of `tag`, when given): Null, or $Failed with `norep`."""
    definitions = evaluation.definitions
    # the lists of rules it takes from may be plain lists, which do not note the change
    definitions.version.changed()
    operator = "Unset" if tag is None else "TagUnset"
    shown = lhs
    # lhs /; test =. removes the definition made with that test
    condition = None
    if lhs.has_form("System`Condition", 2):
        lhs, condition = lhs.elements
    if type(lhs) is Symbol and tag is None:
        if definitions.get_attributes(lhs.name) & A_PROTECTED:
            evaluation.message(operator, "wrsym", lhs)
            return SymbolFailed
        _remove(_rules(definitions, lhs.name, "ownvalues"), lhs, condition)
        if lhs.name in LIMIT_SYMBOLS:
            evaluation.read_limits()
        return SymbolNull
    if not isinstance(lhs, Expression):
        evaluation.message(operator, "usraw", shown)
        return SymbolFailed
    lhs = _evaluate_arguments(lhs, evaluation)
    owners = [tag.name] if tag is not None else [pattern_lookup_name(lhs)]
    if tag is None:
        owners += [
            pattern_lookup_name(element)
            for element in lhs.elements
            if type(element) is Symbol or isinstance(element, Expression)
        ]
    for owner in owners:
        if definitions.get_attributes(owner) & A_PROTECTED:
            continue
        kinds = ("ownvalues", "downvalues") if owner == owners[0] else ()
        for kind in (*kinds, "upvalues"):
            if _remove(_rules(definitions, owner, kind), lhs, condition):
                return SymbolNull
    evaluation.message(operator, "norep", Symbol(owners[0]), shown)
    return SymbolFailed


class Unset(Builtin):
    """`lhs =.`: removes the value of `lhs`.

    >> x = 3; x =.; x
     = x
    """

    attributes = A_HOLD_FIRST | A_PROTECTED
    expected_args = 1
    messages = {"norep": _NOREP, "usraw": _USRAW}
    summary_text = "remove a value"

    def eval(self, lhs, evaluation):
        "Unset[lhs_]"
        if lhs.has_form("System`List", None):
            return ListExpression(*(unset(item, evaluation) for item in lhs.elements))
        return unset(lhs, evaluation)


class TagUnset(Builtin):
    """`f /: lhs =.`: removes the rule for `lhs` attached to `f`.

    >> g /: h[g] = 1; g /: h[g] =.; h[g]
     = h[g]
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = 2
    messages = {"norep": _NOREP, "usraw": _USRAW}
    summary_text = "remove a value attached to a given symbol"

    def eval(self, tag, lhs, evaluation):
        "TagUnset[tag_Symbol, lhs_]"
        return unset(lhs, evaluation, tag)
