"""Messages: `symbol::tag` names a message text, `Message[symbol::tag, args...]` reports it;
`Off` and `On` turn messages off and on, `Quiet` silences them while it evaluates, and `Check`
notices them."""

from norvex.core.atoms import Integer, String
from norvex.core.attributes import A_HOLD_ALL, A_HOLD_FIRST, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.evaluation import MessageScope
from norvex.core.symbols import Symbol, SymbolNull
from norvex.core.systemsymbols import SymbolAll, SymbolNone


class MessageName(Builtin):
    """`symbol::tag`: the text of the message `tag` of `symbol`, once one is defined."""

    attributes = A_HOLD_FIRST | A_PROTECTED
    summary_text = "the name of a message"

    def eval(self, symbol, tag, evaluation):
        "MessageName[symbol_Symbol, tag_String]"
        definitions = evaluation.definitions
        text = definitions.get_message(symbol.name, tag.value) if definitions else None
        return String(text) if text is not None else None


class Message(Builtin):
    """`Message[symbol::tag, e1, e2, ...]`: reports the message with `1`, `2` ... filled."""

    attributes = A_HOLD_FIRST | A_PROTECTED
    messages = {
        "name": "Message name `1` is not of the form symbol::name or symbol::name::language."
    }
    expected_args = (1, None)
    summary_text = "display a message"

    def eval(self, symbol, tag, args, evaluation):
        "Message[MessageName[symbol_Symbol, tag_String], args___]"
        evaluation.message(symbol, tag.value, *args.get_sequence())
        return SymbolNull

    def eval_malformed(self, name, args, evaluation):
        "Message[name_, args___]"
        if not name.has_form("System`MessageName", 2):
            evaluation.message("Message", "name", name)
            return SymbolNull
        return None


def _message_name(element):
    """(symbol full name, tag) of a held symbol::tag, or None."""
    if element.has_form("System`MessageName", 2):
        symbol, tag = element.elements
        if type(symbol) is Symbol and isinstance(tag, String):
            return symbol.name, tag.value
    return None


def _message_names(elements) -> list | None:
    """The message names among `elements`, each given alone or in a list; None when one of
    them is not a message name."""
    names = []
    for element in elements:
        parts = element.elements if element.has_form("System`List", None) else (element,)
        for part in parts:
            name = _message_name(part)
            if name is None:
                return None
            names.append(name)
    return names


class _Switch(Builtin):
    """Off or On: changes whether the named messages are shown."""

    attributes = A_HOLD_ALL | A_PROTECTED
    messages = {"name": "`1` is not a message name."}
    shown = True

    def eval(self, names, evaluation):
        "%(name)s[names___]"
        off = evaluation.messages_off
        for element in names.get_sequence():
            if type(element) is Symbol:
                self._switch_all(element.name, evaluation)
                continue
            found = _message_names((element,))
            if found is None:
                evaluation.message(self.get_name(), "name", element)
                continue
            if self.shown:
                off.difference_update(found)
            else:
                off.update(found)
        return SymbolNull

    def _switch_all(self, name: str, evaluation) -> None:
        """Every message of the symbol `name`: its own and those it shares with General."""
        off = evaluation.messages_off
        if self.shown:
            off.difference_update([entry for entry in off if entry[0] == name])
            return
        tags = set()
        for owner in (name, "System`General"):
            definition = evaluation.definitions.get_definition(owner, create=False)
            if definition is not None:
                tags.update(definition.messages)
        off.update((name, tag) for tag in tags)


class Off(_Switch):
    """`Off[symbol::tag, ...]` or `Off[{symbol::tag, ...}]`: the messages are no longer shown
    (`General::tag`: for every symbol); `Off[symbol]`: none of the messages of symbol.

    >> Off[Power::infy]; 1/0
     = ComplexInfinity
    >> Off[Power]; {1/0, 0^0}
     = {ComplexInfinity, Indeterminate}
    """

    shown = False
    summary_text = "turn off a message"


class On(_Switch):
    """`On[symbol::tag, ...]`: the messages are shown again; `On[symbol]`: all the messages of
    symbol.

    >> Off[Power::infy]; On[Power::infy]; 1/0
     : Infinite expression 1 / 0 encountered.
     = ComplexInfinity
    """

    summary_text = "turn on a message"


_LIST_MESSAGE = (
    "Argument `1` at position `2` is expected to be All, None, a message name, "
    "or a list of message names."
)


class Quiet(Builtin):
    """`Quiet[expr]`: evaluates expr without showing any message; `Quiet[expr, names]` keeps only
    the named messages (s::tag or a list of them) back, `Quiet[expr, All]` all of them,
    `Quiet[expr, None]` none.

    >> Quiet[1/0]
     = ComplexInfinity
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = (1, 2)
    messages = {"anmlist": _LIST_MESSAGE}
    summary_text = "evaluate an expression without showing messages"

    def eval(self, expr, evaluation):
        "Quiet[expr_]"
        return _watched(expr, MessageScope(None, quiet=True), evaluation)

    def eval_names(self, expr, names, evaluation):
        "Quiet[expr_, names_]"
        if names is SymbolAll:
            return self.eval(expr, evaluation)
        if names is SymbolNone:
            return expr
        found = _message_names((names,))
        if found is None:
            evaluation.message("Quiet", "anmlist", names, Integer(2))
            return None
        return _watched(expr, MessageScope(frozenset(found), quiet=True), evaluation)


def _watched(expr, scope: MessageScope, evaluation):
    scopes = evaluation.message_scopes
    scopes.append(scope)
    try:
        return expr.evaluate(evaluation)
    finally:
        scopes.remove(scope)


class Check(Builtin):
    """`Check[expr, failexpr]`: the value of expr, or of failexpr when a message was shown while
    expr was evaluated; `Check[expr, failexpr, names...]` watches only the named messages.

    >> Check[1/0, "failed"]
     : Infinite expression 1 / 0 encountered.
     = failed
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = (2, None)
    messages = {
        "name": "Message name `1` is not of the form symbol::name or symbol::name::language."
    }
    summary_text = "evaluate an expression, giving another when messages are reported"

    def eval(self, expr, failexpr, names, evaluation):
        "Check[expr_, failexpr_, names___]"
        names = names.get_sequence()
        found = None
        if names:
            found = _message_names(names)
            if found is None:
                evaluation.message("Check", "name", names[0])
                return None
        scope = MessageScope(None if found is None else frozenset(found))
        result = _watched(expr, scope, evaluation)
        return failexpr if scope.reported else result
