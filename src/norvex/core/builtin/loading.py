"""Reading builtin classes into definitions: discovery of the library modules, and
`load_builtins`, which turns each class's declarations into the symbol's definition: the eval
methods into function-application rules, `rules` into replacement rules attached where
evaluation looks for them, `formats` into format values.
"""

import functools
import importlib
import pkgutil
from collections.abc import Callable

from norvex.core.atoms import Integer, String
from norvex.core.builtin.cache import DeclarationCache
from norvex.core.builtin.classes import Builtin, InfixOperator, PatternObject, Predefined
from norvex.core.current import definitions_in_use
from norvex.core.element import BaseElement, ensure_context
from norvex.core.evaluation.definitions import ALL_FORMS, Definitions
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol, strip_context
from norvex.core.systemsymbols import (
    SymbolDefault,
    SymbolInfix,
    SymbolMakeBoxes,
    SymbolOptionsPattern,
)

# The package whose modules (the extension modules among them) define the builtins.
BUILTIN_PACKAGE = "norvex.builtin"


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
    """The builtin modules, imported; one that fails to import is an error."""
    return [importlib.import_module(name) for name in builtin_module_names()]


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


@functools.cache
def _declaration_cache() -> DeclarationCache:
    """The declaration cache of this process, read when first needed."""
    return DeclarationCache()


# Every session reads the same declarations: each text is parsed once (the parsed element
# depends on the text alone, and elements are values that nothing changes in place), and only
# once for all starts of the same package when the declaration cache has it.
@functools.cache
def _parse(text: str, builtin_name: str) -> BaseElement:
    source = text.replace("%(name)s", strip_context(builtin_name))
    cache = _declaration_cache()
    element = cache.get(source)
    if element is None:
        from norvex.core.parser import parse

        element = parse(source, _SystemNames)
        cache.add(source, element)
    return element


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


# Blanks whose head names the symbol an element of a rule's pattern belongs to (x_SeriesData).
_HEADED_BLANKS = frozenset({"System`Blank", "System`BlankSequence", "System`BlankNullSequence"})


def _heads_with(element: BaseElement, name: str) -> bool:
    """Whether the pattern `element` only matches expressions of the symbol `name`: f[…] of
    it, or a blank with that head. A rule of `name`'s class with such an element is one of its
    up values, tried only where such an element is (Plus[s_SeriesData, r___] is not tried for
    every sum)."""
    element = _strip_wrappers(element)
    if not isinstance(element, Expression):
        return False
    if (
        type(element.head) is Symbol
        and element.head.name in _HEADED_BLANKS
        and len(element.elements) == 1
        and type(element.elements[0]) is Symbol
    ):
        return element.elements[0].name == name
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
    # The rules made from the classes' texts find the pattern classes of these definitions.
    with definitions_in_use(definitions):
        _read_classes(definitions, builtin_classes() if classes is None else classes)
    _declaration_cache().save()


def _read_classes(definitions: Definitions, classes: list[type]) -> None:
    from norvex.core.rules import FunctionApplyRule, Rule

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
            definitions.pattern_objects[name] = cls

    for name, builtin in builtins:
        definition = definitions.get_definition(name)
        definition.builtin = builtin
        definition.summary_text = builtin.summary_text
        definition.attributes = builtin.attributes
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

    from norvex.core.evaluation.display import install_display_hooks

    install_display_hooks(definitions)


def _named_blank(variable: str, blank: str) -> Expression:
    return Expression(
        Symbol("System`Pattern"), Symbol("System`" + variable), Expression(Symbol(blank))
    )


def _predefined_value(builtin: Predefined) -> Callable:
    def predefined_value(evaluation):
        return builtin.evaluate(evaluation)

    return predefined_value
