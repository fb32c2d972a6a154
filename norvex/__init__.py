"""norvex: a term-rewriting engine for symbolic computation."""

__version__ = "0.1.0"
