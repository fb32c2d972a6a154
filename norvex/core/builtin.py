"""The builtin framework: builtins are declarative classes read once per definitions set."""

import importlib

from norvex.core.attributes import A_PROTECTED
from norvex.core.element import ensure_context
from norvex.core.expression import Expression
from norvex.core.pattern import BasePattern
from norvex.core.symbols import Symbol

# Modules whose classes define the builtins, in the order they are read.
BUILTIN_MODULES = (
    "norvex.builtin.patterns.basic",
    "norvex.builtin.patterns.defaults",
)


class Builtin:
    """A builtin symbol. The class declares it; one instance is made per definitions set."""

    name: str | None = None
    attributes = A_PROTECTED
    options: dict = {}
    messages: dict = {}
    rules: dict = {}
    formats: dict = {}
    summary_text = ""
    sympy_name: str | None = None
    mpmath_name: str | None = None
    numpy_name: str | None = None

    def __new__(cls, *args, **kwargs):
        # The framework makes the builtin with expression=False; any other call builds the
        # unevaluated expression with this head.
        if kwargs.get("expression", None) is False:
            return object.__new__(cls)
        return Expression(Symbol(cls.get_name()), *args)

    def __init__(self, *args, **kwargs):
        pass

    @classmethod
    def get_name(cls) -> str:
        return ensure_context(cls.name or cls.__name__)


class InfixOperator(Builtin):
    """A builtin written as an operator between its operands."""

    operator: str | None = None
    precedence: int | None = None
    grouping = "None"


class PatternObject(Builtin, BasePattern):
    """A builtin that is also a pattern object of the matcher."""

    arg_counts: list | None = None

    def __new__(cls, *args, **kwargs):
        return object.__new__(cls)

    def __init__(self, *args, **kwargs):
        if kwargs.get("expression", None) is False:
            return
        self.init(args[0], evaluation=kwargs.get("evaluation"))

    def init(self, expr, evaluation=None) -> None:
        self.expr = expr
        self.elements = [BasePattern.create(e, evaluation=evaluation) for e in expr.elements]

    def get_match_count(self, vars_dict=None) -> tuple:
        return (1, 1)

    def __reduce__(self):
        return (_rebuild_pattern_object, (type(self), self.expr))


def _rebuild_pattern_object(cls, expr):
    return cls(expr)


def builtin_classes() -> list[type]:
    """The builtin classes of BUILTIN_MODULES, module by module, in definition order."""
    found = []
    for module_name in BUILTIN_MODULES:
        module = importlib.import_module(module_name)
        for value in vars(module).values():
            if (
                isinstance(value, type)
                and issubclass(value, Builtin)
                and value.__module__ == module.__name__
                and not value.__name__.startswith("_")
            ):
                found.append(value)
    return found
