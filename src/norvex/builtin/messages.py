"""Messages: `symbol::tag` names a message text, `Message[symbol::tag, args...]` reports it."""

from norvex.core.atoms import String
from norvex.core.attributes import A_HOLD_FIRST, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.symbols import SymbolNull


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
