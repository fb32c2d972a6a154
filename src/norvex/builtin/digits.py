"""The digits of numbers in a base: IntegerDigits, FromDigits, IntegerLength, DigitCount,
IntegerReverse and RealDigits."""

import math
from fractions import Fraction

from norvex.core.atoms import Integer, Rational, Real, String
from norvex.core.attributes import A_LISTABLE, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.libraries import mpmath
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol

_LISTABLE = A_LISTABLE | A_PROTECTED

# Numbers of more digits than this are not taken apart.
MAX_DIGITS = 10**7
# DigitCount[n, b] lists the counts of all digits for bases up to this.
MAX_COUNTED_BASE = 1 << 16
# Below this many digits a number is taken apart digit by digit; above, by halves.
_SMALL_DIGITS = 64

_BASE_MESSAGE = {"ibase": "Base `1` is not an integer greater than 1."}


def _digit_estimate(n: int, base: int) -> int:
    return int(abs(n).bit_length() / math.log2(base)) + 1


def _small_digits(n: int, base: int) -> list[int]:
    digits = []
    while n:
        n, digit = divmod(n, base)
        digits.append(digit)
    return digits[::-1]


def _digits_of(n: int, base: int, width: int = 0) -> list[int]:
    """The digits of n >= 0 in base, most significant first, padded with zeros to `width`."""
    if base == 10:
        digits = [int(c) for c in str(n)] if n else []
    elif n < base**_SMALL_DIGITS:
        digits = _small_digits(n, base)
    else:
        # Splitting at a power of the base halves the sizes, so that long numbers need few long
        # divisions.
        half = _digit_estimate(n, base) // 2
        high, low = divmod(n, base**half)
        digits = _digits_of(high, base) + _digits_of(low, base, half)
    return [0] * (width - len(digits)) + digits


def _from_digits(digits: list[int], base: int) -> int:
    if base == 10 and all(0 <= d < 10 for d in digits):
        return int("".join(map(str, digits))) if digits else 0
    value = 0
    for digit in digits:
        value = value * base + digit
    return value


def digits_or_message(n, base, evaluation, symbol: str) -> list[int] | None:
    """The digits of |n| (Integers) in base, or None, with a message for a bad base."""
    if type(n) is not Integer:
        return None
    if type(base) is not Integer or base.value < 2:
        evaluation.message(symbol, "ibase", base)
        return None
    if _digit_estimate(n.value, base.value) > MAX_DIGITS:
        evaluation.message(symbol, "size", n)
        return None
    return _digits_of(abs(n.value), base.value)


_DIGITS_MESSAGES = {
    **_BASE_MESSAGE,
    "size": "`1` has too many digits to be taken apart.",
}


class IntegerDigits(Builtin):
    """IntegerDigits[n]: the decimal digits of |n|; IntegerDigits[n, b]: its digits in base b;
    IntegerDigits[n, b, len]: the last len of them, padded with zeros on the left.

    >> IntegerDigits[1234]
     = {1, 2, 3, 4}
    >> IntegerDigits[-6, 2]
     = {1, 1, 0}
    >> IntegerDigits[5, 2, 6]
     = {0, 0, 0, 1, 0, 1}
    >> IntegerDigits[0]
     = {0}
    """

    attributes = _LISTABLE
    expected_args = (1, 3)
    messages = {
        **_DIGITS_MESSAGES,
        "intnn": "Non-negative integer expected at position `2` in `1`.",
    }
    summary_text = "digits of an integer"

    def eval(self, n, evaluation):
        "IntegerDigits[n_]"
        return self.eval_base(n, Integer(10), evaluation)

    def eval_base(self, n, base, evaluation):
        "IntegerDigits[n_, base_]"
        digits = digits_or_message(n, base, evaluation, "IntegerDigits")
        if digits is None:
            return None
        return ListExpression(*(Integer(d) for d in digits or [0]))

    def eval_length(self, n, base, length, evaluation):
        "IntegerDigits[n_, base_, length_]"
        if type(length) is not Integer or length.value < 0:
            expr = Expression(Symbol("System`IntegerDigits"), n, base, length)
            evaluation.message("IntegerDigits", "intnn", expr, Integer(3))
            return None
        if length.value > MAX_DIGITS:
            evaluation.message("IntegerDigits", "size", length)
            return None
        digits = digits_or_message(n, base, evaluation, "IntegerDigits")
        if digits is None:
            return None
        width = length.value
        padded = [0] * (width - len(digits)) + digits
        digits = padded[len(padded) - width :]
        return ListExpression(*(Integer(d) for d in digits))


def _string_digits(text: str, base: int, evaluation) -> list[int] | None:
    digits = []
    for char in text:
        try:
            value = int(char, 36)
        except ValueError:
            value = base
        if value >= base:
            evaluation.message("FromDigits", "nlst", String(text), Integer(base))
            return None
        digits.append(value)
    return digits


class FromDigits(Builtin):
    """FromDigits[digits]: the number whose decimal digits are the list `digits`;
    FromDigits[digits, b]: in base b. The digits may be any expressions; a string of digits
    (letters for digits above 9) gives an integer.

    >> FromDigits[{1, 2, 3}]
     = 123
    >> FromDigits["1011", 2]
     = 11
    >> FromDigits["ff", 16]
     = 255
    >> FromDigits[{a, b, c}]
     = 100 a + 10 b + c
    """

    attributes = A_PROTECTED
    expected_args = (1, 2)
    messages = {
        **_BASE_MESSAGE,
        "nlst": "The string `1` is not made of digits of base `2`.",
    }
    summary_text = "integer from a list of digits"

    def eval(self, digits, evaluation):
        "FromDigits[digits_]"
        return self.eval_base(digits, Integer(10), evaluation)

    def eval_base(self, digits, base, evaluation):
        "FromDigits[digits_, base_]"
        text = digits.get_string_value()
        if text is not None:
            if type(base) is not Integer or not 2 <= base.value <= 36:
                evaluation.message("FromDigits", "ibase", base)
                return None
            values = _string_digits(text, base.value, evaluation)
            if values is None:
                return None
            return Integer(int(text, base.value) if text else 0)
        if not (type(digits) is ListExpression or digits.has_form("System`List", None)):
            return None
        items = digits.elements
        numbers = [item.value for item in items if type(item) is Integer]
        if type(base) is Integer and len(numbers) == len(items):
            return Integer(_from_digits(numbers, base.value))
        # the sum of digit times power of the base: digits and base may be symbolic
        last = len(items) - 1
        terms = [
            Expression(
                Symbol("System`Times"),
                item,
                Expression(Symbol("System`Power"), base, Integer(last - i)),
            )
            for i, item in enumerate(items)
        ]
        return Expression(Symbol("System`Plus"), *terms).evaluate(evaluation)


class IntegerLength(Builtin):
    """IntegerLength[n]: the number of decimal digits of |n|; IntegerLength[n, b]: of its digits
    in base b.

    >> IntegerLength[12345]
     = 5
    >> IntegerLength[255, 16]
     = 2
    >> IntegerLength[0]
     = 0
    """

    attributes = _LISTABLE
    expected_args = (1, 2)
    messages = _BASE_MESSAGE
    summary_text = "total number of digits in any base"

    def eval(self, n, evaluation):
        "IntegerLength[n_]"
        return self.eval_base(n, Integer(10), evaluation)

    def eval_base(self, n, base, evaluation):
        "IntegerLength[n_, base_]"
        if type(n) is not Integer:
            return None
        if type(base) is not Integer or base.value < 2:
            evaluation.message("IntegerLength", "ibase", base)
            return None
        value, b = abs(n.value), base.value
        length = max(_digit_estimate(value, b) - 1, 0)
        # the estimate is off by at most one either way
        while length > 0 and b ** (length - 1) > value:
            length -= 1
        while value >= b**length:
            length += 1
        return Integer(length)


class DigitCount(Builtin):
    """DigitCount[n, b, d]: how many of the base-b digits of |n| are d; DigitCount[n, b]: the
    list of these counts for d = 1, 2, ..., b - 1, 0; DigitCount[n]: in base 10.

    >> DigitCount[1022, 10, 2]
     = 2
    >> DigitCount[5, 2]
     = {2, 1}
    """

    attributes = _LISTABLE
    expected_args = (1, 3)
    messages = _DIGITS_MESSAGES
    summary_text = "count of a digit in an integer"

    def eval(self, n, evaluation):
        "DigitCount[n_]"
        return self.eval_all(n, Integer(10), evaluation)

    def eval_all(self, n, base, evaluation):
        "DigitCount[n_, base_]"
        if type(base) is Integer and base.value > MAX_COUNTED_BASE:
            return None
        digits = digits_or_message(n, base, evaluation, "DigitCount")
        if digits is None:
            return None
        order = [*range(1, base.value), 0]
        return ListExpression(*(Integer(digits.count(d)) for d in order))

    def eval_digit(self, n, base, d, evaluation):
        "DigitCount[n_, base_, d_Integer]"
        digits = digits_or_message(n, base, evaluation, "DigitCount")
        return None if digits is None else Integer(digits.count(d.value))


class IntegerReverse(Builtin):
    """IntegerReverse[n]: the integer with the decimal digits of n in reverse order;
    IntegerReverse[n, b]: of its digits in base b.

    >> IntegerReverse[1234]
     = 4321
    >> IntegerReverse[1200]
     = 21
    >> IntegerReverse[6, 2]
     = 3
    """

    attributes = _LISTABLE
    expected_args = (1, 2)
    messages = _DIGITS_MESSAGES
    summary_text = "reverse the digits in an integer"

    def eval(self, n, evaluation):
        "IntegerReverse[n_]"
        return self.eval_base(n, Integer(10), evaluation)

    def eval_base(self, n, base, evaluation):
        "IntegerReverse[n_, base_]"
        digits = digits_or_message(n, base, evaluation, "IntegerReverse")
        if digits is None:
            return None
        value = _from_digits(digits[::-1], base.value)
        return Integer(-value if n.value < 0 else value)


def _fraction_digits(numerator: int, denominator: int, base: int) -> tuple[list, int]:
    """(digits, exponent) of the positive fraction numerator / denominator in `base`: the
    digits of the expansion 0.d1 d2 ... times base^exponent, a repeating tail given as a list
    of its own at the end."""
    exponent = 0
    while numerator >= denominator:
        denominator *= base
        exponent += 1
    while numerator * base < denominator:
        numerator *= base
        exponent -= 1
    digits: list = []
    seen: dict[int, int] = {}
    remainder = numerator
    while remainder and remainder not in seen:
        seen[remainder] = len(digits)
        digit, remainder = divmod(remainder * base, denominator)
        digits.append(digit)
    if remainder:
        start = seen[remainder]
        digits = [*digits[:start], digits[start:]]
    return digits, exponent


def _leading_digits(x, count: int, base: int, evaluation) -> tuple[list[int], int] | None:
    """The first `count` digits of the positive numeric quantity x in `base`, cut off rather
    than rounded, and its exponent; None when x has no numeric value."""
    precise = Expression("System`N", x, Integer(count + 20)).evaluate(evaluation)
    value = getattr(precise, "value", None)
    if not isinstance(value, (int, float, mpmath.mpf)) or isinstance(value, bool):
        return None
    with mpmath.workdps(count + 20):
        magnitude = abs(mpmath.mpf(value))
        if magnitude == 0:
            return [0] * count, 0
        exponent = int(mpmath.floor(mpmath.log(magnitude, base))) + 1
        scaled = int(mpmath.floor(magnitude * mpmath.mpf(base) ** (count - exponent)))
    if scaled >= base**count:
        scaled //= base
        exponent += 1
    return _digits_of(scaled, base, count), exponent


class RealDigits(Builtin):
    """`RealDigits[x]`: {digits, e}, the decimal digits of x and the number e of them before
    the point (a repeating tail of a fraction as a list of its own); `RealDigits[x, b]` in
    base b, `RealDigits[x, b, n]` the first n digits.

    >> RealDigits[123.45]
     = {{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3}
    >> RealDigits[1/7]
     = {{{1, 4, 2, 8, 5, 7}}, 0}
    >> RealDigits[Pi, 10, 10]
     = {{3, 1, 4, 1, 5, 9, 2, 6, 5, 3}, 1}
    >> RealDigits[5, 2]
     = {{1, 0, 1}, 3}
    """

    expected_args = (1, 3)
    messages = {
        **_DIGITS_MESSAGES,
        "realx": "The value `1` is not a real number.",
        "rdigs": "Number of digits `1` is not a positive integer.",
    }
    summary_text = "the digits of a real number"

    def eval(self, x, evaluation):
        "RealDigits[x_]"
        return self.eval_base(x, Integer(10), evaluation)

    def eval_base(self, x, base, evaluation):
        "RealDigits[x_, base_]"
        if type(base) is not Integer or base.value < 2:
            evaluation.message("RealDigits", "ibase", base)
            return None
        b = base.value
        if type(x) is Integer:
            digits = digits_or_message(x, base, evaluation, "RealDigits")
            if digits is None:
                return None
            return ListExpression(_digit_list(digits or [0]), Integer(len(digits or [0])))
        if type(x) is Rational:
            fraction = Fraction(x.value)
            digits, exponent = _fraction_digits(abs(fraction.numerator), fraction.denominator, b)
            return ListExpression(_digit_list(digits), Integer(exponent))
        if type(x) is Real:
            count = 16 if x.precision is None else int(x.precision)
            count = max(1, math.floor(count * math.log(10) / math.log(b)))
            return self.eval_count(x, base, Integer(count), evaluation)
        if x.is_numeric(evaluation):
            evaluation.message("RealDigits", "realx", x)
        return None

    def eval_count(self, x, base, n, evaluation):
        "RealDigits[x_, base_, n_]"
        if type(base) is not Integer or base.value < 2:
            evaluation.message("RealDigits", "ibase", base)
            return None
        if type(n) is not Integer or n.value <= 0:
            evaluation.message("RealDigits", "rdigs", n)
            return None
        if n.value > MAX_DIGITS:
            return None
        if type(x) is Integer or type(x) is Rational:
            fraction = abs(Fraction(x.value))
            if fraction == 0:
                return ListExpression(_digit_list([0] * n.value), Integer(0))
            scaled, exponent = fraction, 0
            while scaled >= 1:
                scaled /= base.value
                exponent += 1
            while scaled * base.value < 1:
                scaled *= base.value
                exponent -= 1
            leading = math.floor(scaled * base.value**n.value)
            digits = _digits_of(leading, base.value, n.value)
            return ListExpression(_digit_list(digits), Integer(exponent))
        found = _leading_digits(x, n.value, base.value, evaluation)
        if found is None:
            if x.is_numeric(evaluation):
                evaluation.message("RealDigits", "realx", x)
            return None
        digits, exponent = found
        return ListExpression(_digit_list(digits), Integer(exponent))


def _digit_list(digits: list) -> ListExpression:
    return ListExpression(*(_digit_list(d) if isinstance(d, list) else Integer(d) for d in digits))
