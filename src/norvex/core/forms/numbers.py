"""Texts of machine real numbers."""

import math
from decimal import Decimal

# Machine reals between 10^-5 and 10^6 are written out; others take a *^ exponent.
_SMALLEST_PLAIN_EXPONENT = -5
_LARGEST_PLAIN_EXPONENT = 5


def real_text(value: float) -> str:
    """The shortest digits that read back as `value`: 3.2, 1., 2.8679719907924413*^-10."""
    if math.isnan(value):
        return "Indeterminate"
    if math.isinf(value):
        return "Infinity" if value > 0 else "-Infinity"
    if value == 0.0:
        return "0."
    sign, digits, exponent = Decimal(repr(value)).as_tuple()
    text = "".join(map(str, digits)).rstrip("0") or "0"
    scientific = len(digits) + exponent - 1
    prefix = "-" if sign else ""
    if _SMALLEST_PLAIN_EXPONENT <= scientific <= _LARGEST_PLAIN_EXPONENT:
        if scientific < 0:
            return f"{prefix}0.{'0' * (-scientific - 1)}{text}"
        whole = text[: scientific + 1].ljust(scientific + 1, "0")
        return f"{prefix}{whole}.{text[scientific + 1 :]}"
    return f"{prefix}{text[0]}.{text[1:]}*^{scientific}"


# Significant digits a machine real shows in OutputForm.
_SHOWN_DIGITS = 6


def real_output_text(value: float) -> str:
    """The text of a machine real in OutputForm: at most six significant digits, trailing
    zeros dropped (0.333333, 3.14159, 3.); beyond 10^5 or below 10^-5 as 1.5 × 10 ^ 20."""
    if math.isnan(value) or math.isinf(value) or value == 0.0:
        return real_text(value)
    mantissa, exponent_text = f"{abs(value):.{_SHOWN_DIGITS - 1}e}".split("e")
    exponent = int(exponent_text)
    digits = mantissa.replace(".", "").rstrip("0") or "0"
    prefix = "-" if value < 0 else ""
    if _SMALLEST_PLAIN_EXPONENT <= exponent <= _LARGEST_PLAIN_EXPONENT:
        if exponent < 0:
            return f"{prefix}0.{'0' * (-exponent - 1)}{digits}"
        whole = digits[: exponent + 1].ljust(exponent + 1, "0")
        return f"{prefix}{whole}.{digits[exponent + 1 :]}"
    return f"{prefix}{digits[0]}.{digits[1:]} × 10 ^ {exponent}"


def precise_real_text(value, precision: float, marked: bool) -> str:
    """The text of a real of arbitrary precision: its digits up to its precision, and with
    `marked` the precision after a backquote (3.14159265358979323846`20)."""
    from norvex.core.libraries import mpmath

    mark = f"`{_precision_text(precision)}" if marked else ""
    if not value:
        return "0." + mark
    digits = max(1, int(precision))
    with mpmath.workdps(digits + 5):
        text = mpmath.nstr(value, digits, strip_zeros=False, min_fixed=-5, max_fixed=digits)
    mantissa, _, exponent = text.partition("e")
    if "." not in mantissa:
        mantissa += "."
    if exponent:
        power = int(exponent)
        return f"{mantissa}{mark}*^{power}" if marked else f"{mantissa} × 10 ^ {power}"
    return mantissa + mark


def _precision_text(precision: float) -> str:
    return str(int(precision)) if precision == int(precision) else repr(precision)
