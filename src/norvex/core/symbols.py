"""Atoms in general, and symbols: named atoms, one object per full name."""

from norvex.core.element import BaseElement, ensure_context
from norvex.core.monomial import Monomial

__all__ = ["Atom", "BaseElement", "Symbol", "strip_context", "ensure_context"]

# Symbols whose value is a number: they order with the numeric expressions.
NUMERIC_CONSTANTS = frozenset(
    "System`" + name
    for name in (
        "Pi",
        "E",
        "EulerGamma",
        "GoldenRatio",
        "Degree",
        "Catalan",
        "Glaisher",
        "Khinchin",
    )
)


def strip_context(name: str) -> str:
    """`name` without its context prefix: "System`Plus" -> "Plus"."""
    mark = name.rfind("`")
    return name[mark + 1 :] if mark >= 0 else name


class Atom(BaseElement):
    """An element without elements: numbers, strings, symbols."""

    __slots__ = ()

    def is_atom(self) -> bool:
        return True

    def get_head(self) -> "Symbol":
        return Symbol("System`" + type(self).__name__)

    @property
    def head(self) -> "Symbol":
        return self.get_head()

    def get_lookup_name(self) -> str:
        return self.get_head().name


_symbols: dict[str, "Symbol"] = {}


class Symbol(Atom):
    """A symbol, identified by its full name ("System`Plus"). Equal names give the same object."""

    __slots__ = ("name", "_order")

    def __new__(cls, name: str):
        full = ensure_context(name)
        symbol = _symbols.get(full)
        if symbol is None:
            symbol = object.__new__(cls)
            symbol.name = full
            symbol._order = None
            _symbols[full] = symbol
        return symbol

    def __reduce__(self):
        return (Symbol, (self.name,))

    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self

    def get_head(self) -> "Symbol":
        return SymbolSymbol

    def get_name(self) -> str:
        return self.name

    def get_lookup_name(self) -> str:
        return self.name

    def is_numeric(self, evaluation=None) -> bool:
        return self.name in NUMERIC_CONSTANTS

    def sameQ(self, other) -> bool:
        return self is other

    @property
    def element_order(self) -> tuple:
        order = self._order
        if order is None:
            order = self._order = (
                1 if self.is_numeric() else 2,
                2,
                Monomial({self.name: 1}),
                0,
                self.name,
                1,
            )
        return order

    def replace_vars(self, vars: dict) -> BaseElement:
        return vars.get(self.name, self)

    def evaluate(self, evaluation) -> BaseElement:
        return evaluation.evaluate_symbol(self)

    def __str__(self) -> str:
        if self.name.startswith(("System`", "Global`")):
            return strip_context(self.name)
        return self.name


SymbolSymbol = Symbol("System`Symbol")


SymbolTrue = Symbol("System`True")
SymbolFalse = Symbol("System`False")
SymbolNull = Symbol("System`Null")
SymbolList = Symbol("System`List")
SymbolPlus = Symbol("System`Plus")
SymbolTimes = Symbol("System`Times")
SymbolPower = Symbol("System`Power")
SymbolSequence = Symbol("System`Sequence")
