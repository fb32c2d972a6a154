"""Integers as strings of bits, negative ones in two's complement: BitAnd, BitOr, BitXor,
BitNot, the shifts and BitLength."""

import operator
from functools import reduce

from norvex.builtin.integers import integer_values, overflow
from norvex.builtin.numbers import MAX_EXACT_BITS
from norvex.core.atoms import Integer
from norvex.core.attributes import (
    A_FLAT,
    A_LISTABLE,
    A_ONE_IDENTITY,
    A_ORDERLESS,
    A_PROTECTED,
)
from norvex.core.builtin import Builtin

_BITWISE = A_FLAT | A_LISTABLE | A_ONE_IDENTITY | A_ORDERLESS | A_PROTECTED


class _Bitwise(Builtin):
    attributes = _BITWISE
    combine = operator.and_
    # the value of the operation on no integers at all
    identity = 0

    def eval(self, items, evaluation):
        "%(name)s[items___]"
        values = integer_values(items.get_sequence())
        if values is None:
            return None
        return Integer(reduce(self.combine, values, self.identity))


class BitAnd(_Bitwise):
    """BitAnd[n1, n2, ...]: the bits set in every one of the integers.

    >> BitAnd[12, 10]
     = 8
    >> BitAnd[-1, 5]
     = 5
    >> BitAnd[]
     = -1
    """

    summary_text = "bitwise AND"
    identity = -1


class BitOr(_Bitwise):
    """BitOr[n1, n2, ...]: the bits set in any of the integers.

    >> BitOr[12, 10]
     = 14
    >> BitOr[]
     = 0
    """

    summary_text = "bitwise OR"
    combine = operator.or_


class BitXor(_Bitwise):
    """BitXor[n1, n2, ...]: the bits set in an odd number of the integers.

    >> BitXor[12, 10]
     = 6
    >> BitXor[5, 5]
     = 0
    """

    summary_text = "bitwise XOR"
    combine = operator.xor


class BitNot(Builtin):
    """BitNot[n]: n with every bit flipped, -1 - n.

    >> BitNot[5]
     = -6
    >> BitNot[-1]
     = 0
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = 1
    summary_text = "bitwise NOT"

    def eval(self, n, evaluation):
        "BitNot[n_Integer]"
        return Integer(~n.value)


def _shift(n, k, evaluation, direction: int):
    """n shifted by k bits to the left (direction 1) or to the right (-1)."""
    shift = k.value * direction
    if shift > 0 and n.value and n.value.bit_length() + shift > MAX_EXACT_BITS:
        return overflow(evaluation)
    return Integer(n.value << shift if shift >= 0 else n.value >> -shift)


class BitShiftLeft(Builtin):
    """BitShiftLeft[n, k]: n with its bits moved k places to the left, n 2^k; BitShiftLeft[n]:
    by one place.

    >> BitShiftLeft[3, 4]
     = 48
    >> BitShiftLeft[5]
     = 10
    >> BitShiftLeft[48, -4]
     = 3
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = (1, 2)
    summary_text = "multiply by powers of 2"

    def eval(self, n, evaluation):
        "BitShiftLeft[n_Integer]"
        return _shift(n, Integer(1), evaluation, 1)

    def eval_by(self, n, k, evaluation):
        "BitShiftLeft[n_Integer, k_Integer]"
        return _shift(n, k, evaluation, 1)


class BitShiftRight(Builtin):
    """BitShiftRight[n, k]: n with its bits moved k places to the right, Floor[n / 2^k];
    BitShiftRight[n]: by one place.

    >> BitShiftRight[48, 4]
     = 3
    >> BitShiftRight[-5]
     = -3
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = (1, 2)
    summary_text = "divide by powers of 2"

    def eval(self, n, evaluation):
        "BitShiftRight[n_Integer]"
        return _shift(n, Integer(1), evaluation, -1)

    def eval_by(self, n, k, evaluation):
        "BitShiftRight[n_Integer, k_Integer]"
        return _shift(n, k, evaluation, -1)


class BitLength(Builtin):
    """BitLength[n]: the number of bits of n, not counting the sign bits of a negative n.

    >> BitLength[255]
     = 8
    >> BitLength[256]
     = 9
    >> BitLength[0]
     = 0
    >> BitLength[-1]
     = 0
    """

    attributes = A_LISTABLE | A_PROTECTED
    expected_args = 1
    summary_text = "length of the binary representation"

    def eval(self, n, evaluation):
        "BitLength[n_Integer]"
        value = n.value
        return Integer((~value if value < 0 else value).bit_length())
