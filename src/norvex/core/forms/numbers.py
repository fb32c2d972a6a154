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
