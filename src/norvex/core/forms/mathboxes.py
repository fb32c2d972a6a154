"""Boxes with the structure of mathematical notation, for TeXForm and MathMLForm: fractions
as FractionBox, powers as SuperscriptBox, square roots as SqrtBox, matrices as arrays."""

from fractions import Fraction

from norvex.core.atoms import Integer, Rational, String
from norvex.core.expression import Expression
from norvex.core.forms.boxes import BoxBuilder, _is_negative_number, _row
from norvex.core.forms.layout import grid
from norvex.core.parser import precedence as prec
from norvex.core.symbols import Symbol

SymbolFractionBox = Symbol("System`FractionBox")
SymbolSuperscriptBox = Symbol("System`SuperscriptBox")
SymbolSqrtBox = Symbol("System`SqrtBox")

# A fraction binds like a power's base that needs parentheses, and tighter than a product.
_FRACTION = prec.POWER - 1


class MathBoxBuilder(BoxBuilder):
    """The builder of the mathematical forms."""

    bracket_matrices = True

    def number(self, number):
        if self.number_style is None and type(number) is Rational:
            value: Fraction = abs(number.value)
            boxes = Expression(
                SymbolFractionBox, String(str(value.numerator)), String(str(value.denominator))
            )
            if _is_negative_number(number):
                return _row("-", boxes), prec.TIMES
            return boxes, _FRACTION
        return super().number(number)

    def power(self, expr, base, exponent):
        if type(exponent) is Rational and exponent.value == Fraction(1, 2):
            return Expression(SymbolSqrtBox, self.boxes(base)), prec.ATOM
        if self.reciprocal(expr) is not None:
            return self.times([expr])
        lower = self.enclosed(base, lambda binding: binding <= prec.POWER)
        return Expression(SymbolSuperscriptBox, lower, self.boxes(exponent)), prec.POWER

    def quotient(self, numerator, denominator, negative):
        if not denominator:
            return super().quotient(numerator, denominator, negative)
        upper = self.product_boxes(numerator or [Integer(1)])[0]
        lower = self.product_boxes(denominator)[0]
        boxes = Expression(SymbolFractionBox, upper, lower)
        if negative:
            return _row("-", boxes), prec.TIMES
        return boxes, _FRACTION

    def special_form(self, expr, head_name: str, elements):
        if head_name == "System`List" and _is_matrix(elements):
            rows = [[self.boxes(cell) for cell in row.elements] for row in elements]
            return _row("(", grid(rows), ")"), prec.ATOM
        return super().special_form(expr, head_name, elements)


def _is_matrix(rows) -> bool:
    """A list of at least one list, all of one length of at least one, is shown as a matrix."""
    if not rows or not all(row.has_form("List", None) for row in rows):
        return False
    width = len(rows[0].elements)
    return width > 0 and all(len(row.elements) == width for row in rows)
