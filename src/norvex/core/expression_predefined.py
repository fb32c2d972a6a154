"""Expressions the system shares as constants, such as the directed infinities."""

from norvex.core.atoms import NORVEX3_COMPLEX_I, NORVEX3_COMPLEX_I_NEG, Integer1, IntegerM1
from norvex.core.expression import Expression
from norvex.core.systemsymbols import SymbolDirectedInfinity


class PredefinedExpression(Expression):
    """An expression built already in its evaluated form."""

    __slots__ = ()

    def __init__(self, head, *elements):
        Expression.__init__(self, head, *elements)
        self._elements_fully_evaluated = True

    def __reduce__(self):
        return (PredefinedExpression, (self.head, *self.elements))


NORVEX3_INFINITY = PredefinedExpression(SymbolDirectedInfinity, Integer1)
NORVEX3_NEG_INFINITY = PredefinedExpression(SymbolDirectedInfinity, IntegerM1)
NORVEX3_I_INFINITY = PredefinedExpression(SymbolDirectedInfinity, NORVEX3_COMPLEX_I)
NORVEX3_I_NEG_INFINITY = PredefinedExpression(SymbolDirectedInfinity, NORVEX3_COMPLEX_I_NEG)
NORVEX3_COMPLEX_INFINITY = PredefinedExpression(SymbolDirectedInfinity)
