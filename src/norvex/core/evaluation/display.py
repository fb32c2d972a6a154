"""What the definitions say about display: `Format` values and `MakeBoxes` rules, wired into the
output forms of `norvex.core.forms` through its two hooks.

For every part being displayed (in every form but FullForm) the format hook applies the format
values of the part's symbol, and the display hook the rules of `MakeBoxes` (the display rules
builtins declare, such as the one that shows Blank[] as "_", and the user's own). A part that no
rule concerns is built by the default construction.
"""

from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol
from norvex.core.systemsymbols import SymbolMakeBoxes

# Boxes a display rule may give: strings and these box heads (anything else is not shown as
# boxes, so the default construction is used).
_BOX_HEADS = frozenset(
    "System`" + name
    for name in (
        "RowBox",
        "SubsuperscriptBox",
        "SuperscriptBox",
        "SubscriptBox",
        "UnderoverscriptBox",
        "FractionBox",
        "SqrtBox",
        "StyleBox",
        "TagBox",
        "FormBox",
        "InterpretationBox",
        "GridBox",
        "List",
    )
)


def _apply(rule, expr, evaluation):
    """The rule's result for `expr`, or None; a rule that fails does not stop the display."""
    try:
        return rule.apply(expr, evaluation, fully=True)
    except KeyboardInterrupt:
        raise
    except Exception:  # noqa: BLE001 - what cannot be shown by its rule is shown by default
        return None


def _definitions(evaluation):
    return getattr(evaluation, "definitions", None) if evaluation is not None else None


def _lookup_name(expr: BaseElement, definitions) -> str:
    if type(expr) is Symbol:
        return expr.name
    if isinstance(expr, Expression):
        builders = definitions.box_builders
        if builders and isinstance(expr.head, Expression):
            # the display in progress keeps the names of the chains of heads it met
            return builders[-1].lookup_name(expr)
        return expr.get_lookup_name()
    return ""


def format_value(expr: BaseElement, form: str, evaluation) -> BaseElement | None:
    """The display form of `expr` by the format values of its symbol, or None."""
    definitions = _definitions(evaluation)
    if definitions is None:
        return None
    name = _lookup_name(expr, definitions)
    if not name:
        return None
    rules = definitions.get_formats(name, "System`" + form)
    if not rules:
        return None
    for rule in rules:
        result = _apply(rule, expr, evaluation)
        if result is None or result is expr or result.sameQ(expr):
            continue
        return evaluation.evaluate(result)
    return None


def _is_fallback(rule) -> bool:
    """The MakeBoxes builtin's own rule, which builds the default boxes."""
    return rule.system and getattr(rule, "name", None) == SymbolMakeBoxes.name


def _is_boxes(element: BaseElement) -> bool:
    if element.get_string_value() is not None:
        return True
    return isinstance(element, Expression) and element.get_head_name() in _BOX_HEADS


# Heads whose patterns can stand for an expression of any head.
_PATTERN_HEADS = frozenset(
    "System`" + name
    for name in (
        "Pattern", "Blank", "BlankSequence", "BlankNullSequence", "Alternatives", "Condition",
        "PatternTest", "Optional", "HoldPattern", "OptionsPattern", "Except",
    )
)  # fmt: skip

_ANY = ""


def _displayed_name(rule) -> str:
    """The lookup name of what a MakeBoxes rule displays, or _ANY when its pattern is general.

    Most display rules are for one head (`MakeBoxes[Verbatim[Blank][], f]`, `MakeBoxes[Sum[...],
    f]`); knowing it lets a part skip the rules that cannot concern it.
    """
    known = rule.__dict__.get("_displayed_name")
    if known is not None:
        return known
    name = _ANY
    pattern = getattr(rule.pattern, "expr", None)
    if isinstance(pattern, Expression) and pattern.elements:
        shown = pattern.elements[0]
        if type(shown) is Symbol:
            name = shown.name
        elif isinstance(shown, Expression):
            head = shown.head
            if isinstance(head, Expression) and head.has_form("System`Verbatim", 1):
                head = head.elements[0]
                name = head.name if type(head) is Symbol else _ANY
            elif type(head) is Symbol and head.name not in _PATTERN_HEADS:
                name = head.name
    rule.__dict__["_displayed_name"] = name
    return name


_index_cache: dict = {"key": None, "index": None}


def _rules_for(rules: list, name: str) -> list:
    """The display rules that can concern a part whose lookup name is `name`, in their order."""
    key = tuple(map(id, rules))
    if _index_cache["key"] != key:
        general: list = []
        by_name: dict = {}
        for rule in rules:
            if not _is_fallback(rule):
                shown = _displayed_name(rule)
                (by_name.setdefault(shown, []) if shown else general).append(rule)
        position = {id(rule): place for place, rule in enumerate(rules)}
        index = {
            shown: sorted(listed + general, key=lambda rule: position[id(rule)])
            for shown, listed in by_name.items()
        }
        index[_ANY] = general
        _index_cache["key"], _index_cache["index"] = key, index
    index = _index_cache["index"]
    return index.get(name, index[_ANY])


def display_boxes(expr: BaseElement, form: str, evaluation) -> BaseElement | None:
    """The boxes of `expr` by the MakeBoxes rules, or None."""
    definitions = _definitions(evaluation)
    if definitions is None:
        return None
    rules = definitions.get_downvalues(SymbolMakeBoxes.name)
    if not rules:
        return None
    candidates = _rules_for(rules, _lookup_name(expr, definitions))
    if not candidates:
        return None
    request = Expression(SymbolMakeBoxes, expr, Symbol("System`" + form))
    for rule in candidates:
        result = _apply(rule, request, evaluation)
        if result is None or result is request or result.sameQ(request):
            continue
        boxes = evaluation.evaluate(result)
        if _is_boxes(boxes):
            return boxes
    return None


def install_display_hooks(definitions) -> None:
    """Make the output forms consult the format values and MakeBoxes rules of `definitions`
    when they show an expression for an evaluation with them."""
    definitions.format_hook = format_value
    definitions.display_hook = display_boxes


def message_text(element: BaseElement, evaluation=None) -> str:
    """The text of a message argument: its OutputForm."""
    from norvex.core.forms import format_expr

    return format_expr(element, "OutputForm", evaluation)
