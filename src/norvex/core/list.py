"""List expressions."""

from norvex.core.expression import Expression
from norvex.core.symbols import SymbolList


class ListExpression(Expression):
    """`{e1, e2, ...}`: an expression with head List."""

    __slots__ = ()

    def __init__(self, *items):
        Expression.__init__(self, SymbolList, *items)
