"""The builtin framework: builtins are declarative classes, read once per definitions set.

A builtin class names its symbol (`name`, else the class name), declares its `attributes`,
`options`, `messages`, `rules` and `formats`, and carries evaluation methods whose names begin
with "eval" and whose documentation string is the pattern they serve. `load_builtins` turns all
of that into the symbol's definition: the methods into function-application rules, `rules` into
replacement rules attached where evaluation looks for them, `formats` into format values.
"""

import functools
import importlib
import pkgutil
from collections.abc import Callable

from norvex.core.atoms import Integer, String
from norvex.core.attributes import A_NUMERIC_FUNCTION, A_PROTECTED
from norvex.core.definitions import ALL_FORMS, Definitions
from norvex.core.element import BaseElement, ensure_context
from norvex.core.expression import Expression, numeric_function_names
from norvex.core.pattern import BasePattern, pattern_objects
from norvex.core.symbols import Symbol, SymbolFalse, SymbolTrue, strip_context

# The package whose modules (the extension modules among them) define the builtins.
BUILTIN_PACKAGE = "norvex.builtin"

# Not built yet in every tree: its absence (and only its own) is no error.
_OPTIONAL_MODULES = frozenset({"norvex.builtin.arithmetic"})

SymbolInfix = Symbol("System`Infix")
SymbolDefault = Symbol("System`Default")
SymbolMakeBoxes = Symbol("System`MakeBoxes")
SymbolOptionsPattern = Symbol("System`OptionsPattern")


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


def _rebuild_pattern_object(cls, expr):
    return cls(expr)


# -- discovery ------------------------------------------------------------------------------

_discovered: list[type] | None = None


def builtin_module_names() -> list[str]:
    """Every module under the builtin package, sorted by name."""

    def fail(name):
        raise ImportError(f"the builtin package {name} cannot be read")

    package = importlib.import_module(BUILTIN_PACKAGE)
    found = pkgutil.walk_packages(package.__path__, BUILTIN_PACKAGE + ".", onerror=fail)
    return sorted(info.name for info in found)


def builtin_modules() -> list:
    modules = []
    for name in builtin_module_names():
        try:
            modules.append(importlib.import_module(name))
        except ModuleNotFoundError as exc:
            if name in _OPTIONAL_MODULES and exc.name == name:
                continue
            raise
    return modules


def builtin_classes() -> list[type]:
    """The builtin classes of the builtin modules, module by module, in definition order."""
    global _discovered
    if _discovered is None:
        found = []
        for module in builtin_modules():
            for value in vars(module).values():
                if (
                    isinstance(value, type)
                    and issubclass(value, Builtin)
                    and value.__module__ == module.__name__
                    and not value.__name__.startswith("_")
                ):
                    found.append(value)
        _discovered = found
    return list(_discovered)


# -- reading the classes into definitions ---------------------------------------------------


class _SystemNames:
    """Name resolution for the texts of builtins: every unqualified name is in System`."""

    @staticmethod
    def lookup_name(name: str) -> str:
        return name if "`" in name else "System`" + name


# Every session reads the same declarations: each text is parsed once per process (the parsed
# element depends on the text alone, and elements are values that nothing changes in place).
@functools.cache
def _parse(text: str, builtin_name: str) -> BaseElement:
    from norvex.core.parser import parse

    return parse(text.replace("%(name)s", strip_context(builtin_name)), _SystemNames)


def _as_element(value, builtin, what: str) -> BaseElement:
    """The element a declaration of `builtin` gives as text (or as an element)."""
    if isinstance(value, BaseElement):
        return value
    try:
        return _parse(str(value), builtin.get_name())
    except Exception as exc:
        raise ValueError(
            f"{type(builtin).__qualname__}.{what}: {value!r} does not parse: {exc}"
        ) from exc


# Heads that wrap a pattern without changing which symbol's definitions it belongs to.
_PATTERN_WRAPPERS = {
    "System`HoldPattern": 0,
    "System`Condition": 0,
    "System`PatternTest": 0,
    "System`Pattern": 1,
    "System`Optional": 0,
}


def pattern_lookup_name(pattern: BaseElement) -> str:
    """The name of the symbol whose definitions hold a rule for `pattern`."""
    while isinstance(pattern, Expression):
        head = pattern.head
        if type(head) is Symbol:
            index = _PATTERN_WRAPPERS.get(head.name)
            if index is not None and len(pattern.elements) > index:
                pattern = pattern.elements[index]
                continue
            if head.name == "System`Verbatim" and pattern.elements:
                pattern = pattern.elements[0]
                continue
            return head.name
        pattern = head
    if type(pattern) is Symbol:
        return pattern.name
    return pattern.get_lookup_name()


def _strip_wrappers(pattern: BaseElement) -> BaseElement:
    while isinstance(pattern, Expression) and type(pattern.head) is Symbol:
        index = _PATTERN_WRAPPERS.get(pattern.head.name)
        if index is None or len(pattern.elements) <= index:
            break
        pattern = pattern.elements[index]
    return pattern


def rule_place(pattern: BaseElement, owner: str) -> tuple[str, str]:
    """(symbol name, kind of values) where a rule for `pattern` declared by the builtin `owner`
    is attached so that evaluation finds it."""
    target = pattern_lookup_name(pattern)
    core = _strip_wrappers(pattern)
    if target == SymbolMakeBoxes.name:
        return target, "downvalues"
    if target == SymbolDefault.name and core.elements and type(core.elements[0]) is Symbol:
        # Default[f, ...] is where optional arguments of f find their values
        return core.elements[0].name, "defaultvalues"
    if target == owner:
        if type(core) is Symbol:
            return owner, "ownvalues"
        return owner, "downvalues"
    if isinstance(core, Expression):
        for element in core.elements:
            if _heads_with(element, owner):
                return owner, "upvalues"
    return target, "downvalues"


def _heads_with(element: BaseElement, name: str) -> bool:
    element = _strip_wrappers(element)
    if not isinstance(element, Expression):
        return False
    return pattern_lookup_name(element) == name


def _contains_options_pattern(pattern: BaseElement):
    """The OptionsPattern expressions inside `pattern`."""
    if not isinstance(pattern, Expression):
        return []
    if pattern.head is SymbolOptionsPattern:
        return [pattern]
    found = []
    for part in (pattern.head, *pattern.elements):
        found.extend(_contains_options_pattern(part))
    return found


def options_checker(owner: str | None) -> Callable:
    """The check of option names against the options of `owner` (None: the head of the
    expression being evaluated), reporting unknown ones as `optx`."""

    def check_options(options: dict, evaluation) -> bool:
        name = owner
        current = evaluation.current_expression
        if name is None:
            name = current.get_lookup_name() if current is not None else ""
        definitions = evaluation.definitions
        known = definitions.get_options(name) if definitions is not None else {}
        known_short = {strip_context(key) for key in known}
        for key in options:
            if strip_context(key) not in known_short:
                evaluation.message(Symbol(name), "optx", strip_context(key), current)
                return False
        return True

    return check_options


def _check_options_for(pattern: BaseElement) -> Callable | None:
    found = _contains_options_pattern(pattern)
    if not found:
        return None
    first = found[0]
    owner = None
    if first.elements and type(first.elements[0]) is Symbol:
        owner = first.elements[0].name
    return options_checker(owner)


def eval_methods(builtin) -> list[tuple[str, Callable]]:
    """(attribute name, bound method) of each evaluation method, base classes' first."""
    names: dict[str, None] = {}
    for klass in reversed(type(builtin).__mro__):
        for attr in vars(klass):
            if attr == "eval" or attr.startswith("eval_"):
                names[attr] = None
    methods = []
    for attr in names:
        method = getattr(builtin, attr, None)
        if callable(method) and (method.__doc__ or "").strip():
            methods.append((attr, method))
    return methods


def _argument_count_check(builtin, name: str):
    expected = builtin.expected_args
    if isinstance(expected, int):
        least = most = expected
    else:
        least, most = expected

    def check_argument_count(evaluation, args=None, **_):
        count = len(args.get_sequence()) if args is not None else 0
        if count >= least and (most is None or count <= most):
            return None
        symbol = Symbol(name)
        if least == most:
            if least == 1:
                evaluation.message(symbol, "argx", symbol, count)
            elif count == 1:
                evaluation.message(symbol, "argr", symbol, least)
            else:
                evaluation.message(symbol, "argrx", symbol, count, least)
            return None
        # a call with one argument has its own text ("called with 1 argument")
        if most is None:
            tag, bounds = "argm", (least,)
        elif most == least + 1:
            tag, bounds = "argt", (least, most)
        else:
            tag, bounds = "argb", (least, most)
        if count == 1:
            evaluation.message(symbol, tag + "u", symbol, *bounds)
        else:
            evaluation.message(symbol, tag, symbol, count, *bounds)
        return None

    return check_argument_count


def _infix_format(operator: str, precedence, grouping: str):
    def infix(evaluation, items=None, **_):
        parts = items.get_sequence() if items is not None else ()
        if len(parts) < 2:
            return None
        from norvex.core.list import ListExpression

        return Expression(
            SymbolInfix,
            ListExpression(*(Expression("System`HoldForm", part) for part in parts)),
            String(operator),
            Integer(precedence if precedence is not None else 0),
            Symbol(ensure_context(grouping)),
        )

    return infix


def _form_names(forms) -> list[str]:
    if isinstance(forms, str):
        forms = (forms,)
    return [ALL_FORMS if not form else ensure_context(form) for form in forms]


def load_builtins(definitions: Definitions, classes: list[type] | None = None) -> None:
    """Read the builtin classes (by default all of the builtin package) into `definitions`."""
    from norvex.core.rules import FunctionApplyRule, Rule

    if classes is None:
        classes = builtin_classes()
    builtins = []
    defined_by: dict[str, type] = {}
    for cls in classes:
        name = cls.get_name()
        if name in defined_by:
            raise ValueError(
                f"{name} is defined twice: by {defined_by[name].__module__}."
                f"{defined_by[name].__qualname__} and by {cls.__module__}.{cls.__qualname__}"
            )
        defined_by[name] = cls
        builtin = cls(expression=False)
        builtins.append((name, builtin))
        definitions.builtin[name] = builtin
        definitions.add_system_name(name)
        if issubclass(cls, PatternObject):
            pattern_objects[name] = cls

    for name, builtin in builtins:
        definition = definitions.get_definition(name)
        definition.builtin = builtin
        definition.summary_text = builtin.summary_text
        definition.attributes = builtin.attributes
        if builtin.attributes & A_NUMERIC_FUNCTION:
            numeric_function_names.add(name)
        definition.messages.update(builtin.messages)
        for key, value in builtin.options.items():
            definition.options[ensure_context(key)] = _as_element(value, builtin, "options")

        for pattern_text, replace_text in builtin.rules.items():
            pattern = _as_element(pattern_text, builtin, "rules")
            rule = Rule(pattern, _as_element(replace_text, builtin, "rules"), system=True)
            target, kind = rule_place(pattern, name)
            definitions.add_rule(target, rule, kind)

        for attr, method in eval_methods(builtin):
            pattern = _as_element(method.__doc__.strip(), builtin, attr)
            rule = FunctionApplyRule(
                name, pattern, method, _check_options_for(pattern), system=True
            )
            target, kind = rule_place(pattern, name)
            definitions.add_rule(target, rule, kind)

        if isinstance(builtin, Predefined) and type(builtin).evaluate is not Predefined.evaluate:
            value = _predefined_value(builtin)
            rule = FunctionApplyRule(name, Symbol(name), value, None, system=True)
            definitions.add_rule(name, rule, "ownvalues")

        if builtin.expected_args is not None:
            pattern = Expression(Symbol(name), _named_blank("args", "BlankNullSequence"))
            check = _argument_count_check(builtin, name)
            definitions.add_rule(name, FunctionApplyRule(name, pattern, check, None, True))

        for key, replace_text in builtin.formats.items():
            forms, pattern_text = key if isinstance(key, tuple) else (ALL_FORMS, key)
            pattern = _as_element(pattern_text, builtin, "formats")
            rule = Rule(pattern, _as_element(replace_text, builtin, "formats"), system=True)
            for form in _form_names(forms):
                definitions.add_format(pattern_lookup_name(pattern), rule, form)

        operator = getattr(builtin, "operator", None)
        if isinstance(builtin, InfixOperator) and operator and builtin.default_formats:
            pattern = Expression(Symbol(name), _named_blank("items", "BlankSequence"))
            display = _infix_format(operator, builtin.precedence, builtin.grouping)
            definitions.add_format(name, FunctionApplyRule(name, pattern, display, None, True))

    from norvex.core.display import install_display_hooks

    install_display_hooks()


def _named_blank(variable: str, blank: str) -> Expression:
    return Expression(
        Symbol("System`Pattern"), Symbol("System`" + variable), Expression(Symbol(blank))
    )


def _predefined_value(builtin: Predefined) -> Callable:
    def predefined_value(evaluation):
        return builtin.evaluate(evaluation)

    return predefined_value


# The mathematical bases live in norvex.core.mathbuiltin, which builds on this module; they are
# offered here too, resolved on first use so that either module may be imported first.
_MATHEMATICAL_BASES = frozenset(
    {"IterationFunction", "MPMathFunction", "SympyFunction", "SympyObject"}
)


def __getattr__(attr: str):
    if attr in _MATHEMATICAL_BASES:
        from norvex.core import mathbuiltin

        value = getattr(mathbuiltin, attr)
        globals()[attr] = value
        return value
    raise AttributeError(f"module {__name__!r} has no attribute {attr!r}")
