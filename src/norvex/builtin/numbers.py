"""Arithmetic: Plus, Times, Power and the operations written through them, factorials, primes
and numeric values.

Numbers are combined directly on the atoms: exact ones stay exact (`1/2 + 1/3` is `5 / 6`),
one inexact number makes the result inexact, and a complex number with an exact zero imaginary
part is a real number again (`I^2` is -1) while an inexact one stays complex (`0.0 I`). Like
terms and like factors are collected; the evaluator has sorted the elements already, and the
result keeps the canonical order. Exact powers of numbers that are not whole go through SymPy.
"""

import math
from fractions import Fraction

from norvex.core.atoms import (
    Complex,
    Integer,
    Integer0,
    Integer1,
    IntegerM1,
    Number,
    Rational,
    Real,
    from_fraction,
)
from norvex.core.attributes import (
    A_FLAT,
    A_LISTABLE,
    A_NUMERIC_FUNCTION,
    A_ONE_IDENTITY,
    A_ORDERLESS,
    A_PROTECTED,
)
from norvex.core.builtin import Builtin, MPMathFunction, SympyFunction
from norvex.core.convert.sympy import from_sympy
from norvex.core.expression import Expression
from norvex.core.libraries import mpmath, sympy
from norvex.core.symbols import Symbol, SymbolPlus, SymbolPower, SymbolTimes
from norvex.core.systemsymbols import SymbolDirectedInfinity, SymbolIndeterminate, SymbolOverflow
from norvex.eval.nevaluator import eval_N

SymbolE = Symbol("System`E")

_ARITHMETIC = A_LISTABLE | A_NUMERIC_FUNCTION | A_ONE_IDENTITY | A_PROTECTED

# -- numbers as Python values --------------------------------------------------------------------
# A number is taken apart into (real, imaginary, is_complex): exact parts are Fractions,
# inexact ones floats.


def _parts(number: Number) -> tuple:
    kind = type(number)
    if kind is Integer:
        return Fraction(number.value), Fraction(0), False
    if kind is Rational:
        return number.value, Fraction(0), False
    if kind is Real:
        return number.value, 0.0, False
    real, imag = number.real, number.imag
    return _part_value(real), _part_value(imag), True


def _part_value(atom):
    return atom.value if type(atom) is Real else Fraction(atom.value)


def _number(real, imag, is_complex: bool) -> Number:
    inexact = type(real) is float or type(imag) is float
    if inexact:
        if not (math.isfinite(real) and math.isfinite(imag)):
            # Beyond the largest machine real.
            return Expression(SymbolOverflow)
        if is_complex:
            return Complex(Real(float(real)), Real(float(imag)))
        return Real(float(real))
    if imag == 0:
        return from_fraction(real)
    return Complex(from_fraction(real), from_fraction(imag))


def _add(a: tuple, b: tuple) -> tuple:
    return a[0] + b[0], a[1] + b[1], a[2] or b[2]


def _multiply(a: tuple, b: tuple) -> tuple:
    if not a[2] and not b[2]:
        return a[0] * b[0], a[1], False
    ar, ai, _ = a
    br, bi, _ = b
    return ar * br - ai * bi, ar * bi + ai * br, True


# -- reals of arbitrary precision --------------------------------------------------------------
# A result has the least precision among its inexact operands; a machine real among them makes
# it a machine real.


def _precision_of(numbers) -> float | None:
    """The precision arithmetic on `numbers` keeps, or None when it is machine arithmetic (or
    no number is of arbitrary precision)."""
    precisions = []
    for number in numbers:
        if type(number) is Real:
            if number.precision is None:
                return None
            precisions.append(number.precision)
        elif type(number) is Complex and not number.is_exact():
            return None
    return min(precisions) if precisions else None


def _mp(number):
    if type(number) is Real:
        return number.value
    value = number.value
    return (
        mpmath.mpf(value.numerator) / value.denominator
        if isinstance(value, Fraction)
        else mpmath.mpf(value)
    )


def _precise(combine, numbers, precision: float) -> Real:
    with mpmath.workdps(int(precision) + 5):
        return Real(combine([_mp(number) for number in numbers]), precision)


def _machine(number) -> Number:
    """An arbitrary-precision real as a machine real, for arithmetic with machine numbers."""
    if type(number) is Real and number.precision is not None:
        return Real(float(number.value))
    return number


def add_numbers(numbers) -> Number:
    precision = _precision_of(numbers)
    if precision is not None:
        return _precise(mpmath.fsum, numbers, precision)
    numbers = [_machine(number) for number in numbers]
    kinds = {type(number) for number in numbers}
    if kinds == {Integer}:
        return Integer(sum(number.value for number in numbers))
    total = (Fraction(0), Fraction(0), False)
    try:
        for number in numbers:
            total = _add(total, _parts(number))
    except OverflowError:
        # an exact number beyond the largest machine real, with a machine real
        return Expression(SymbolOverflow)
    return _number(*total)


def multiply_numbers(numbers) -> Number:
    precision = _precision_of(numbers)
    if precision is not None:
        return _precise(mpmath.fprod, numbers, precision)
    numbers = [_machine(number) for number in numbers]
    kinds = {type(number) for number in numbers}
    if kinds == {Integer}:
        return Integer(math.prod(number.value for number in numbers))
    product = (Fraction(1), Fraction(0), False)
    try:
        for number in numbers:
            product = _multiply(product, _parts(number))
    except OverflowError:
        return Expression(SymbolOverflow)
    return _number(*product)


def _is_inexact(element) -> bool:
    return isinstance(element, Number) and not element.is_exact()


def _is_one(number) -> bool:
    return type(number) is Integer and number.value == 1


def _is_exact_zero(number) -> bool:
    return type(number) is Integer and number.value == 0


# -- Plus ----------------------------------------------------------------------------------------


def _split_coefficient(term) -> tuple:
    """(numeric coefficient, rest) of a term: `2 x y` -> (2, x y)."""
    if type(term) is Expression and term.head is SymbolTimes and term.elements:
        first = term.elements[0]
        if isinstance(first, Number):
            rest = term.elements[1:]
            if len(rest) == 1:
                return first, rest[0]
            return first, Expression(SymbolTimes, *rest)
    return Integer1, term


def _with_coefficient(coefficient: Number, rest):
    if _is_one(coefficient):
        return rest
    if type(rest) is Expression and rest.head is SymbolTimes:
        return Expression(SymbolTimes, coefficient, *rest.elements)
    return Expression(SymbolTimes, coefficient, rest)


def _sorted(elements: list) -> list:
    return sorted(elements, key=lambda element: element.element_order)


def plus(elements, evaluation):
    """The sum of `elements` (already evaluated), numbers added and like terms collected."""
    numbers = []
    terms: dict = {}
    order = []
    for element in elements:
        if isinstance(element, Number):
            numbers.append(element)
            continue
        coefficient, rest = _split_coefficient(element)
        known = terms.get(rest)
        if known is None:
            terms[rest] = [coefficient]
            order.append(rest)
        else:
            known.append(coefficient)
    result = []
    number = add_numbers(numbers) if numbers else None
    inexact_zero = number is not None and type(number) is Real and number.value == 0.0
    if number is not None and not number.is_zero:
        result.append(number)
    for rest in order:
        coefficients = terms[rest]
        coefficient = coefficients[0] if len(coefficients) == 1 else add_numbers(coefficients)
        if _is_exact_zero(coefficient):
            continue
        if coefficient.is_zero:
            result.append(coefficient)
            continue
        term = _with_coefficient(coefficient, rest)
        if len(coefficients) > 1 and term is not rest:
            term = term.evaluate(evaluation)
        result.append(term)
    if not result:
        return number if inexact_zero else Integer0
    if len(result) == 1:
        return result[0]
    return Expression(SymbolPlus, *_sorted(result))


# -- Times ---------------------------------------------------------------------------------------


def _base_exponent(factor) -> tuple:
    if type(factor) is Expression and factor.head is SymbolPower and len(factor.elements) == 2:
        return factor.elements[0], factor.elements[1]
    return factor, Integer1


def _positive_root(factor):
    """The exponent of a power of a positive rational with a fractional exponent, else None."""
    if type(factor) is not Expression or factor.head is not SymbolPower:
        return None
    base, exponent = factor.elements
    if type(exponent) is Rational and type(base) in (Integer, Rational) and base.value > 0:
        return exponent
    return None


def _join_roots(factors: list, numbers: list, evaluation) -> list:
    """Sqrt[2] Sqrt[3] is Sqrt[6]: powers of positive rationals with one exponent join; what
    comes out as a number joins `numbers`."""
    by_exponent: dict = {}
    for factor in factors:
        exponent = _positive_root(factor)
        if exponent is not None:
            by_exponent.setdefault(exponent, []).append(factor)
    if all(len(group) == 1 for group in by_exponent.values()):
        return factors
    joined = []
    for factor in factors:
        exponent = _positive_root(factor)
        if exponent is None:
            joined.append(factor)
            continue
        group = by_exponent.get(exponent)
        if group is None:
            continue
        del by_exponent[exponent]
        if len(group) == 1:
            joined.append(factor)
            continue
        base = multiply_numbers([power.elements[0] for power in group])
        result = Expression(SymbolPower, base, exponent).evaluate(evaluation)
        parts = result.elements if result.has_form("Times", None) else (result,)
        for part in parts:
            (numbers if isinstance(part, Number) else joined).append(part)
    return joined


def times(elements, evaluation):
    """The product of `elements` (already evaluated), numbers multiplied, like factors joined."""
    numbers = []
    exponents: dict = {}
    order = []
    for element in elements:
        if isinstance(element, Number):
            numbers.append(element)
            continue
        base, exponent = _base_exponent(element)
        known = exponents.get(base)
        if known is None:
            exponents[base] = [exponent]
            order.append(base)
        else:
            known.append(exponent)
    factors = []
    for base in order:
        powers = exponents[base]
        if len(powers) == 1:
            exponent = powers[0]
            factors.append(base if _is_one(exponent) else Expression(SymbolPower, base, exponent))
            continue
        exponent = Expression(SymbolPlus, *powers).evaluate(evaluation)
        joined = Expression(SymbolPower, base, exponent).evaluate(evaluation)
        if isinstance(joined, Number):
            numbers.append(joined)
        elif type(joined) is Expression and joined.head is SymbolTimes:
            for factor in joined.elements:
                (numbers if isinstance(factor, Number) else factors).append(factor)
        elif not _is_one(joined):
            factors.append(joined)
    factors = _join_roots(factors, numbers, evaluation)
    number = multiply_numbers(numbers) if numbers else Integer1
    if number.is_zero and not isinstance(number, Complex) and factors:
        # 0 x is 0, 0. x is 0.
        return number
    if _is_exact_zero(number):
        return number
    if not factors:
        return number
    if type(number) is Integer and number.value == -1 and len(factors) == 1:
        only = factors[0]
        if type(only) is Expression and only.head is SymbolPlus:
            negated = [
                Expression(SymbolTimes, IntegerM1, term).evaluate(evaluation)
                for term in only.elements
            ]
            return plus(negated, evaluation)
    if not _is_one(number):
        factors.append(number)
    if len(factors) == 1:
        return factors[0]
    return Expression(SymbolTimes, *_sorted(factors))


# -- Power ---------------------------------------------------------------------------------------


def _exact_integer_power(parts: tuple, exponent: int) -> tuple:
    real, imag, is_complex = parts
    if not is_complex:
        return real**exponent, imag, False
    if exponent < 0:
        norm = real * real + imag * imag
        real, imag, exponent = real / norm, -imag / norm, -exponent
    result = (Fraction(1), Fraction(0), True)
    square = (real, imag, True)
    while exponent:
        if exponent & 1:
            result = _multiply(result, square)
        square = _multiply(square, square)
        exponent >>= 1
    return result


# Exact powers whose result would take more bits than this are not worked out.
MAX_EXACT_POWER_BITS = 1 << 23


def _exact_power_bits(parts: tuple, exponent: int) -> int:
    real, imag, _ = parts
    size = max(
        abs(real.numerator).bit_length() + real.denominator.bit_length(),
        abs(imag.numerator).bit_length() + imag.denominator.bit_length(),
    )
    return size * abs(exponent)


def _overflow(evaluation):
    evaluation.message("Overflow", "ovfl")
    return Expression(SymbolOverflow)


def power_of_numbers(base: Number, exponent: Number, evaluation):
    """base ^ exponent for two numbers, or None when it stays as it is."""
    precision = _precision_of((base, exponent))
    if precision is not None and not (type(base) is Real and base.value < 0):
        return _precise(lambda values: mpmath.power(*values), (base, exponent), precision)
    base, exponent = _machine(base), _machine(exponent)
    if type(exponent) is Integer:
        if base.is_zero:
            if exponent.value < 0:
                evaluation.message("Power", "infy", Expression(SymbolPower, base, exponent))
                return Expression(SymbolDirectedInfinity)
            return Integer0 if base.is_exact() else Real(0.0)
        parts = _parts(base)
        if type(parts[0]) is float or type(parts[1]) is float:
            try:
                value = base.value**exponent.value
            except OverflowError:
                return _overflow(evaluation)
            if isinstance(value, complex):
                if not (math.isfinite(value.real) and math.isfinite(value.imag)):
                    return _overflow(evaluation)
                return Complex(Real(value.real), Real(value.imag))
            return Real(float(value))
        if _exact_power_bits(parts, exponent.value) > MAX_EXACT_POWER_BITS:
            return _overflow(evaluation)
        return _number(*_exact_integer_power(parts, exponent.value))
    if base.is_exact() and exponent.is_exact():
        if base.is_zero:
            real_exponent = exponent.value if type(exponent) is Rational else None
            if real_exponent is not None and real_exponent > 0:
                return Integer0
            return None
        converted = sympy.Pow(base.to_sympy(), exponent.to_sympy())
        if converted.is_Pow and type(exponent) is Complex:
            # I ^ I is E ^ (-Pi / 2): a complex power through its logarithm, where that ends
            # without a logarithm.
            through_log = sympy.exp(converted.exp * sympy.log(converted.base))
            if not through_log.has(sympy.log):
                converted = through_log
        result = from_sympy(converted)
        if result.sameQ(Expression(SymbolPower, base, exponent)):
            return None
        return result
    # Inexact: machine arithmetic, complex where the real power has none.
    base_value, exponent_value = base.value, exponent.value
    try:
        if (
            isinstance(base_value, complex)
            or isinstance(exponent_value, complex)
            or (base_value < 0 and float(exponent_value) != int(float(exponent_value)))
        ):
            # Worked out with guard digits, so that (-8.) ^ (1/3) is 1. + 1.7320508075688772 I.
            with mpmath.workdps(30):
                value = mpmath.power(_to_mp(base_value), _to_mp(exponent_value))
                real, imag = float(value.real), float(value.imag)
            if not (math.isfinite(real) and math.isfinite(imag)):
                return _overflow(evaluation)
            return Complex(Real(real), Real(imag))
        return Real(float(base_value) ** float(exponent_value))
    except OverflowError:
        return _overflow(evaluation)
    except ZeroDivisionError:
        return None


def _to_mp(value):
    if isinstance(value, Fraction):
        return mpmath.mpf(value.numerator) / value.denominator
    return mpmath.mpc(value)


def _exact_power_through_sympy(base, exponent):
    """base ^ exponent for numeric quantities when SymPy makes a plain number of it."""
    converted_base, converted_exponent = base.to_sympy(), exponent.to_sympy()
    if converted_base is None or converted_exponent is None:
        return None
    value = sympy.Pow(converted_base, converted_exponent)
    if value.is_Float or not value.is_number:
        return None
    result = from_sympy(value)
    return result if isinstance(result, Number) else None


def _power_of_symbolic(base, exponent, evaluation):
    """The powers of infinities, of E to logarithms and of products with a positive numeric
    factor, or None."""
    if base.has_form("DirectedInfinity", 0, 1) and isinstance(exponent, (Integer, Rational, Real)):
        if exponent.value < 0:
            return Integer0
        if not base.elements:
            return base
        direction = Expression(SymbolPower, base.elements[0], exponent)
        return Expression(SymbolDirectedInfinity, direction).evaluate(evaluation)
    if base is SymbolE and isinstance(exponent, Expression):
        # E ^ Log[x] is x, E ^ (n Log[x]) is x ^ n.
        if exponent.has_form("Log", 1):
            return exponent.elements[0]
        if exponent.has_form("Times", 2) and exponent.elements[1].has_form("Log", 1):
            factor, logarithm = exponent.elements
            if isinstance(factor, Number):
                return Expression(SymbolPower, logarithm.elements[0], factor).evaluate(evaluation)
    if (
        type(exponent) in (Rational, Real)
        and type(base) is Expression
        and base.head is SymbolTimes
        and type(base.elements[0]) in (Integer, Rational)
        and base.elements[0].value > 0
    ):
        # Sqrt[4 a] is 2 Sqrt[a].
        number, *rest = base.elements
        factors = (
            Expression(SymbolPower, number, exponent),
            Expression(SymbolPower, Expression(SymbolTimes, *rest), exponent),
        )
        return Expression(SymbolTimes, *factors).evaluate(evaluation)
    return None


def power(base, exponent, evaluation):
    """base ^ exponent (both evaluated), or None when nothing changes."""
    symbolic = _power_of_symbolic(base, exponent, evaluation)
    if symbolic is not None:
        return symbolic
    if isinstance(exponent, Number):
        if _is_one(exponent):
            return base
        if type(exponent) is Integer and exponent.value == 0:
            if base.is_zero:
                evaluation.message("Power", "indet", Expression(SymbolPower, base, exponent))
                return SymbolIndeterminate
            return Integer1
        if isinstance(base, Number):
            return power_of_numbers(base, exponent, evaluation)
    if _is_one(base):
        return Integer1
    if (
        base.is_numeric()
        and exponent.is_numeric()
        and not (isinstance(base, Number) and isinstance(exponent, Number))
    ):
        if _is_inexact(base) or _is_inexact(exponent):
            # E ^ 2.5: an inexact part makes the whole power a machine number.
            numeric_base, numeric_exponent = eval_N(base, evaluation), eval_N(exponent, evaluation)
            if isinstance(numeric_base, Number) and isinstance(numeric_exponent, Number):
                return power_of_numbers(numeric_base, numeric_exponent, evaluation)
            return None
        exact = _exact_power_through_sympy(base, exponent)
        if exact is not None:
            return exact
    if (
        type(exponent) is Integer
        and type(base) is Expression
        and base.head is SymbolPower
        and len(base.elements) == 2
    ):
        # (x ^ a) ^ n is x ^ (a n) for a whole n.
        inner_base, inner_exponent = base.elements
        new_exponent = Expression(SymbolTimes, inner_exponent, exponent).evaluate(evaluation)
        return Expression(SymbolPower, inner_base, new_exponent).evaluate(evaluation)
    if type(base) is Expression and base.head is SymbolTimes and type(exponent) is Integer:
        factors = [Expression(SymbolPower, factor, exponent) for factor in base.elements]
        return Expression(SymbolTimes, *factors).evaluate(evaluation)
    return None


def flat_operands(items, head) -> tuple:
    """The operands a run `items___` of the Flat head `head` stands for: the run may come bound
    as head[...] rather than Sequence[...]."""
    if type(items) is Expression and items.head is head:
        return items.elements
    return items.get_sequence()


def _changed(result, head, elements):
    """`result`, or None when it is `head[elements]` itself again."""
    if type(result) is Expression and result.head is head:
        if len(result.elements) == len(elements) and all(
            a.sameQ(b) for a, b in zip(result.elements, elements, strict=True)
        ):
            return None
    return result


class Plus(Builtin):
    """Plus[a, b, ...]: the sum a + b + ..."""

    attributes = _ARITHMETIC | A_FLAT | A_ORDERLESS
    summary_text = "add numbers"
    sympy_name = "Add"

    def eval(self, items, evaluation):
        """Plus[items___]"""
        elements = flat_operands(items, SymbolPlus)
        return _changed(plus(elements, evaluation), SymbolPlus, elements)


class Times(Builtin):
    """Times[a, b, ...]: the product a b ..."""

    attributes = _ARITHMETIC | A_FLAT | A_ORDERLESS
    summary_text = "multiply numbers"
    sympy_name = "Mul"

    def eval(self, items, evaluation):
        """Times[items___]"""
        elements = flat_operands(items, SymbolTimes)
        return _changed(times(elements, evaluation), SymbolTimes, elements)


class Power(Builtin):
    """Power[x, y]: x to the power y."""

    attributes = _ARITHMETIC
    summary_text = "exponentiate"
    sympy_name = "Pow"
    messages = {
        "infy": "Infinite expression `1` encountered.",
        "indet": "Indeterminate expression `1` encountered.",
    }
    rules = {"Power[x_]": "x"}

    def eval(self, x, y, evaluation):
        """Power[x_, y_]"""
        return power(x, y, evaluation)


class Sqrt(Builtin):
    """Sqrt[x]: the square root of x."""

    expected_args = 1
    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "square root"
    rules = {"Sqrt[x_]": "x ^ (1/2)"}


class Subtract(Builtin):
    """Subtract[a, b]: a - b."""

    expected_args = 2
    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "subtract"
    rules = {"Subtract[x_, y_]": "Plus[x, Times[-1, y]]"}


class Minus(Builtin):
    """Minus[a]: -a."""

    expected_args = 1
    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "arithmetic negation"
    rules = {"Minus[x_]": "Times[-1, x]"}


class Divide(Builtin):
    """Divide[a, b]: a / b."""

    expected_args = 2
    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "divide"
    rules = {"Divide[x_, y_]": "Times[x, Power[y, -1]]"}


# Larger factorials take seconds and more to work out exactly.
MAX_EXACT_FACTORIAL = 2 * 10**5


class Factorial(MPMathFunction):
    """Factorial[n]: n!, the gamma function of n + 1 for numbers that are not whole."""

    expected_args = 1
    attributes = A_LISTABLE | A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "factorial"
    sympy_name = "factorial"
    mpmath_name = "factorial"

    def eval_integer(self, n, evaluation):
        """Factorial[n_Integer]"""
        if n.value < 0:
            return Expression(SymbolDirectedInfinity)
        if n.value > MAX_EXACT_FACTORIAL:
            return _overflow(evaluation)
        return Integer(math.factorial(n.value))

    def eval_rational(self, n, evaluation):
        """Factorial[n_Rational]"""
        return from_sympy(sympy.gamma(n.to_sympy() + 1))


def _harmonic(first: int, last: int, order: int) -> tuple:
    """(p, q) with p / q the sum of 1 / k ^ order for first <= k < last, by binary splitting."""
    if last - first == 1:
        return 1, first**order
    middle = (first + last) // 2
    p1, q1 = _harmonic(first, middle, order)
    p2, q2 = _harmonic(middle, last, order)
    return p1 * q2 + p2 * q1, q1 * q2


# Exact harmonic numbers are worked out up to this index; beyond it they stay symbolic.
MAX_EXACT_HARMONIC = 10**5


class HarmonicNumber(SympyFunction):
    """HarmonicNumber[n] and HarmonicNumber[n, r]: the sum of 1 / k ^ r for k from 1 to n."""

    expected_args = (1, 2)
    summary_text = "harmonic number"
    sympy_name = "harmonic"

    def eval(self, z, evaluation):
        """HarmonicNumber[z__]"""
        args = z.get_sequence()
        if len(args) > 2:
            return None
        n = args[0]
        order = args[1] if len(args) == 2 else Integer1
        if type(n) is Integer and type(order) is Integer and n.value >= 0 and order.value >= 1:
            if n.value > MAX_EXACT_HARMONIC:
                return None
            if n.value == 0:
                return Integer0
            p, q = _harmonic(1, n.value + 1, order.value)
            return from_fraction(Fraction(p, q))
        if all(isinstance(arg, (Integer, Rational, Real)) for arg in args) and any(
            type(arg) is Real for arg in args
        ):
            return _harmonic_machine(float(n.value), float(order.value))
        return SympyFunction.eval(self, z, evaluation)

    def to_sympy(self, expr, **kwargs):
        # SymPy would sum a huge harmonic number term by term; it has no SymPy form here.
        n = expr.elements[0] if expr.elements else None
        if type(n) is Integer and n.value > MAX_EXACT_HARMONIC:
            return None
        return SympyFunction.to_sympy(self, expr, **kwargs)


def _harmonic_machine(n: float, order: float):
    try:
        with mpmath.workdps(20):
            if order == 1.0:
                value = mpmath.harmonic(n)
            else:
                value = mpmath.zeta(order) - mpmath.zeta(order, n + 1)
    except (ValueError, ZeroDivisionError):
        return None
    if isinstance(value, mpmath.mpc):
        return Complex(Real(float(value.real)), Real(float(value.imag)))
    return Real(float(value))


# Beyond this the n-th prime takes SymPy more than seconds.
MAX_PRIME_INDEX = 10**9


class Prime(SympyFunction):
    """Prime[n]: the n-th prime number."""

    expected_args = 1
    summary_text = "n-th prime number"
    sympy_name = "prime"

    messages = {"largp": "Argument `1` is too large for this implementation."}

    def eval(self, n, evaluation):
        """Prime[n_Integer]"""
        if n.value < 1:
            return None
        if n.value > MAX_PRIME_INDEX:
            evaluation.message("Prime", "largp", n)
            return None
        return Integer(int(sympy.prime(n.value)))


class Overflow(Builtin):
    """Overflow[]: a number too large to be represented."""

    expected_args = 0
    summary_text = "overflow in numeric evaluation"
    messages = {"ovfl": "Overflow occurred in computation."}


class Underflow(Builtin):
    """Underflow[]: a number too small to be represented."""

    expected_args = 0
    summary_text = "underflow in numeric evaluation"
