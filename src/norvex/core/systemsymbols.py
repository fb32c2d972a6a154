"""The system symbols: `SymbolXxx` is the symbol System`Xxx, one object each."""

from norvex.core import symbols as _symbols


def __getattr__(attr: str):
    symbol = getattr(_symbols, attr)
    globals()[attr] = symbol
    return symbol
