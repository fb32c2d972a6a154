"""Conversions between elements and the objects of other libraries (SymPy)."""
