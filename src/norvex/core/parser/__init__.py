"""The input language: text to expressions."""

from norvex.core.parser.exceptions import IncompleteInput, SyntaxError_
from norvex.core.parser.parser import is_incomplete, parse, parse_all

__all__ = ["IncompleteInput", "SyntaxError_", "is_incomplete", "parse", "parse_all"]
