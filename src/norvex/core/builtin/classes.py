"""The builtin classes: what a library module subclasses to declare a builtin symbol.

A builtin class names its symbol (`name`, else the class name), declares its `attributes`,
`options`, `messages`, `rules` and `formats`, and carries evaluation methods whose names begin
with "eval" and whose documentation string is the pattern they serve.
"""

from norvex.core.attributes import A_NUMERIC_FUNCTION, A_PROTECTED
from norvex.core.current import current_definitions
from norvex.core.element import ensure_context
from norvex.core.expression import Expression, declared_numeric_functions
from norvex.core.pattern import BasePattern, register_pattern_objects, unbound_pattern_objects
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue, strip_context


class Builtin:
    """A builtin symbol. The class declares it; one instance is made per definitions set."""

    name: str | None = None
    attributes = A_PROTECTED
    options: dict = {}
    messages: dict = {}
    rules: dict = {}
    formats: dict = {}
    # whether the framework adds the display of an operator class (see InfixOperator)
    default_formats = True
    summary_text = ""
    sympy_name: str | None = None
    mpmath_name: str | None = None
    numpy_name: str | None = None
    # Number of arguments the builtin takes, when the framework is to report other counts: an
    # int, or a pair (least, most) with most None for no upper bound.
    expected_args: int | tuple | None = None

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        if cls.attributes & A_NUMERIC_FUNCTION:
            declared_numeric_functions.add(cls.get_name())

    def __new__(cls, *args, **kwargs):
        # The framework makes the builtin with expression=False; any other call builds the
        # unevaluated expression with this head.
        if kwargs.get("expression", None) is False:
            return object.__new__(cls)
        return Expression(Symbol(cls.get_name()), *args)

    def __init__(self, *args, **kwargs):
        pass

    def __reduce__(self):
        # the instance stands for its class in a session: a rule made by one of its methods
        # comes back bound to that session's instance
        return (_builtin_instance, (type(self),))

    @classmethod
    def get_name(cls) -> str:
        return ensure_context(cls.name or cls.__name__)

    def get_option(self, options: dict | None, name: str, evaluation):
        """The evaluated setting of the option `name`: from `options` (the settings matched by
        an OptionsPattern, None for none), else the builtin's default; None when neither has
        it."""
        value = _find_option(options, name) if options else None
        if value is None and evaluation is not None and evaluation.definitions is not None:
            value = _find_option(evaluation.definitions.get_options(self.get_name()), name)
        if value is None:
            return None
        return value.evaluate(evaluation) if evaluation is not None else value


def _find_option(options: dict, name: str):
    short = strip_context(name)
    for key, value in options.items():
        if strip_context(key) == short:
            return value
    return None


class Predefined(Builtin):
    """A builtin symbol with a value: `evaluate(evaluation)` gives it (None: no value)."""

    def evaluate(self, evaluation):
        return None


class Test(Builtin):
    """A predicate: `test(expr)` decides, the builtin gives True or False."""

    expected_args = 1

    def eval(self, expr, evaluation):
        "%(name)s[expr_]"
        return SymbolTrue if self.test(expr) else SymbolFalse

    def test(self, expr) -> bool:
        raise NotImplementedError


class Operator(Builtin):
    """A builtin with an operator notation."""

    operator: str | None = None
    precedence: int | None = None


class PrefixOperator(Operator):
    """A builtin written as an operator before its operand."""


class PostfixOperator(Operator):
    """A builtin written as an operator after its operand."""


class InfixOperator(Operator):
    """A builtin written as an operator between its operands. With an `operator` text, the
    framework displays f[a, b, ...] as a op b op ... unless `default_formats` is false."""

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


def _builtin_instance(cls: type[Builtin]) -> Builtin:
    """The instance of the builtin class `cls` in the definitions in use (a fresh one outside
    every session's work)."""
    definitions = current_definitions()
    if definitions is not None:
        builtin = definitions.builtin.get(cls.get_name())
        if type(builtin) is cls:
            return builtin
    return cls(expression=False)


def _rebuild_pattern_object(cls, expr):
    if current_definitions() is None and not unbound_pattern_objects:
        # unpickled before any session's work (a fresh process): the builtin pattern classes
        # are made known, or the pattern's blanks would be rebuilt as literal expressions
        register_pattern_objects()
    return cls(expr)
