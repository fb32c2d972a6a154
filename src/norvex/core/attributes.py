"""Attribute flags of symbols, combined by bitwise OR."""

A_NO_ATTRIBUTES = 0
A_CONSTANT = 1 << 0
A_FLAT = 1 << 1
A_HOLD_ALL = 1 << 2
A_HOLD_ALL_COMPLETE = 1 << 3
A_HOLD_FIRST = 1 << 4
A_HOLD_REST = 1 << 5
A_LISTABLE = 1 << 6
A_LOCKED = 1 << 7
A_N_HOLD_ALL = 1 << 8
A_N_HOLD_FIRST = 1 << 9
A_N_HOLD_REST = 1 << 10
A_NUMERIC_FUNCTION = 1 << 11
A_ONE_IDENTITY = 1 << 12
A_ORDERLESS = 1 << 13
A_PROTECTED = 1 << 14
A_READ_PROTECTED = 1 << 15
A_SEQUENCE_HOLD = 1 << 16
A_STUB = 1 << 17
A_TEMPORARY = 1 << 18

# HoldAll holds the first and the rest; the flags are kept apart so either test is one AND.
A_HOLD_ALL |= A_HOLD_FIRST | A_HOLD_REST
A_N_HOLD_ALL |= A_N_HOLD_FIRST | A_N_HOLD_REST

_NAMES = {
    "Constant": A_CONSTANT,
    "Flat": A_FLAT,
    "HoldAll": A_HOLD_ALL,
    "HoldAllComplete": A_HOLD_ALL_COMPLETE,
    "HoldFirst": A_HOLD_FIRST,
    "HoldRest": A_HOLD_REST,
    "Listable": A_LISTABLE,
    "Locked": A_LOCKED,
    "NHoldAll": A_N_HOLD_ALL,
    "NHoldFirst": A_N_HOLD_FIRST,
    "NHoldRest": A_N_HOLD_REST,
    "NumericFunction": A_NUMERIC_FUNCTION,
    "OneIdentity": A_ONE_IDENTITY,
    "Orderless": A_ORDERLESS,
    "Protected": A_PROTECTED,
    "ReadProtected": A_READ_PROTECTED,
    "SequenceHold": A_SEQUENCE_HOLD,
    "Stub": A_STUB,
    "Temporary": A_TEMPORARY,
}


def attribute_flag(name: str) -> int | None:
    """The flag of an attribute given by its short name, or None for an unknown name."""
    return _NAMES.get(name)


def attribute_names(flags: int) -> list[str]:
    """Short names of the attributes in `flags`, sorted; HoldAll stands for its two parts."""
    names = []
    covered = 0
    for name in sorted(_NAMES, key=lambda n: -bin(_NAMES[n]).count("1")):
        flag = _NAMES[name]
        if flags & flag == flag and flag & ~covered:
            names.append(name)
            covered |= flag
    return sorted(names)
