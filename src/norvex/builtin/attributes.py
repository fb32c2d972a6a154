"""Attributes of symbols and the clearing of definitions: `Attributes`, `SetAttributes`,
`ClearAttributes`, `Protect`, `Unprotect`, `Clear`, `ClearAll`."""

from norvex.core.attributes import (
    A_HOLD_ALL,
    A_HOLD_FIRST,
    A_LOCKED,
    A_NO_ATTRIBUTES,
    A_PROTECTED,
    attribute_flag,
    attribute_names,
)
from norvex.core.builtin import Builtin
from norvex.core.evaluation.definitions import Definition
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolNull, strip_context

_WRITE = "Tag `1` in `2` is Protected."


def _symbols(names, evaluation, owner: str) -> list[Symbol] | None:
    """The symbols named by `names` (a symbol, a string or a list of them); None (with a message)
    when something else is among them."""
    items = names.elements if names.has_form("System`List", None) else (names,)
    symbols = []
    for item in items:
        if type(item) is Symbol:
            symbols.append(item)
            continue
        text = item.get_string_value()
        if text is not None and text:
            symbols.append(Symbol(evaluation.definitions.lookup_name(text)))
            continue
        evaluation.message(owner, "ssym", item)
        return None
    return symbols


def _flags(names, evaluation, owner: str) -> int | None:
    items = names.elements if names.has_form("System`List", None) else (names,)
    flags = A_NO_ATTRIBUTES
    for item in items:
        flag = attribute_flag(item.get_name()[len("System`") :]) if type(item) is Symbol else None
        if flag is None or not item.get_name().startswith("System`"):
            evaluation.message(owner, "attnf", item)
            return None
        flags |= flag
    return flags


def _change_attributes(symbols, flags: int, evaluation, owner: str, setting: bool):
    definitions = evaluation.definitions
    for symbol in symbols:
        current = definitions.get_attributes(symbol.name)
        if current & (A_LOCKED | A_PROTECTED):
            evaluation.message(owner, "write", symbol, Expression("System`Attributes", symbol))
            continue
        new = current | flags if setting else current & ~flags
        definitions.set_attributes(symbol.name, new)
    return SymbolNull


class Attributes(Builtin):
    """`Attributes[f]`: the attributes of the symbol `f`."""

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = 1
    summary_text = "find the attributes of a symbol"

    def eval(self, f, evaluation):
        "Attributes[f_Symbol]"
        names = attribute_names(evaluation.definitions.get_attributes(f.name))
        return ListExpression(*(Symbol("System`" + name) for name in names))


class _ChangeAttributes(Builtin):
    """A builtin that adds (`adds`) or removes attributes of the symbols it is given."""

    attributes = A_HOLD_FIRST | A_PROTECTED
    expected_args = 2
    messages = {
        "attnf": "`1` is not a known attribute.",
        "ssym": "`1` is not a symbol or a string.",
        "write": _WRITE,
    }
    adds = True

    def eval(self, symbols, attributes, evaluation):
        "%(name)s[symbols_, attributes_]"
        owner = strip_context(self.get_name())
        found = _symbols(symbols, evaluation, owner)
        flags = _flags(attributes, evaluation, owner) if found is not None else None
        if flags is None:
            return None
        return _change_attributes(found, flags, evaluation, owner, self.adds)


class SetAttributes(_ChangeAttributes):
    """`SetAttributes[f, attr]` or `SetAttributes[{f, g}, {attr1, attr2}]`: adds attributes."""

    summary_text = "set attributes for a symbol"


class ClearAttributes(_ChangeAttributes):
    """`ClearAttributes[f, attr]`: removes attributes."""

    summary_text = "clear attributes of a symbol"
    adds = False


def _set_protection(symbols, evaluation, protect: bool) -> ListExpression:
    """Protect or unprotect; the symbols whose protection changed."""
    definitions = evaluation.definitions
    changed = []
    for symbol in symbols:
        current = definitions.get_attributes(symbol.name)
        if current & A_LOCKED or bool(current & A_PROTECTED) == protect:
            continue
        definitions.set_attributes(
            symbol.name, current | A_PROTECTED if protect else current & ~A_PROTECTED
        )
        changed.append(symbol)
    return ListExpression(*changed)


class _OnSymbols(Builtin):
    """A builtin that acts on the symbols (or the names of symbols) it is given."""

    attributes = A_HOLD_ALL | A_PROTECTED
    messages = {"ssym": "`1` is not a symbol or a string."}

    def eval(self, symbols, evaluation):
        "%(name)s[symbols___]"
        owner = strip_context(self.get_name())
        found = _symbols(ListExpression(*symbols.get_sequence()), evaluation, owner)
        return self.act(found, evaluation) if found is not None else None

    def act(self, symbols: list, evaluation):
        raise NotImplementedError


class Protect(_OnSymbols):
    """`Protect[f, g, ...]`: the symbols' definitions can no longer be changed."""

    summary_text = "protect a symbol against changes"

    def act(self, symbols, evaluation):
        return _set_protection(symbols, evaluation, True)


class Unprotect(_OnSymbols):
    """`Unprotect[f, g, ...]`: the symbols' definitions can be changed again."""

    summary_text = "remove protection of a symbol"

    def act(self, symbols, evaluation):
        return _set_protection(symbols, evaluation, False)


def _clear(definition: Definition) -> None:
    """Remove the user's values of a symbol; the builtin's own rules stay."""
    for kind in ("ownvalues", "downvalues", "upvalues", "defaultvalues"):
        rules = getattr(definition, kind)
        rules[:] = [rule for rule in rules if rule.system]
    for rules in definition.formatvalues.values():
        rules[:] = [rule for rule in rules if rule.system]
    definition.changed()


def _clear_symbols(symbols, evaluation, owner: str, everything: bool):
    definitions = evaluation.definitions
    for symbol in symbols:
        if definitions.get_attributes(symbol.name) & (A_PROTECTED | A_LOCKED):
            evaluation.message(owner, "wrsym", symbol)
            continue
        definition = definitions.get_definition(symbol.name)
        _clear(definition)
        if everything and definition.builtin is None:
            definition.attributes = A_NO_ATTRIBUTES
            definition.messages.clear()
            definition.options.clear()
    return SymbolNull


class Clear(_OnSymbols):
    """`Clear[f, g, ...]`: removes the values and definitions made for the symbols."""

    summary_text = "clear all values associated with the symbols"

    def act(self, symbols, evaluation):
        return _clear_symbols(symbols, evaluation, "Clear", False)


class ClearAll(_OnSymbols):
    """`ClearAll[f, g, ...]`: like Clear, and also removes attributes, messages and options."""

    summary_text = "clear all values, definitions, messages and defaults for symbols"

    def act(self, symbols, evaluation):
        return _clear_symbols(symbols, evaluation, "ClearAll", True)
