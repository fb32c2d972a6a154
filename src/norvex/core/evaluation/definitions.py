"""Definitions of symbols: attributes, the lists of rules attached to each symbol, messages and
options, and the names the parser resolves against them."""

import bisect
import functools

from norvex.core.atoms import Complex, Integer, Rational, Real, String
from norvex.core.attributes import A_FLAT, A_NO_ATTRIBUTES, A_ORDERLESS
from norvex.core.element import ensure_context
from norvex.core.evaluation.version import Version
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.pattern import AtomPattern, ExpressionPattern
from norvex.core.symbols import Symbol
from norvex.core.systemsymbols import SymbolCondition

# System symbols that no builtin defines but that name fixed things of the language (domains,
# settings, results): the parser puts them in System` so that rules written in builtins, which
# are read in System`, meet what a user types.
SYSTEM_SYMBOL_NAMES = frozenset(
    "System`" + name
    for name in (
        "Algebraics",
        "All",
        "Automatic",
        "Booleans",
        "Center",
        "Complexes",
        "ComplexInfinity",
        "Indeterminate",
        "Infinity",
        "Integers",
        "Left",
        "None",
        "Primes",
        "Rationals",
        "Reals",
        "Right",
        "Undefined",
        "$Aborted",
        "$Failed",
        # heads users write in patterns (_String, _Symbol, _Association ...)
        "Association",
        "ByteArray",
        "Dispatch",
        "Failure",
        "Graphics",
        "Image",
        "Interval",
        "Missing",
        "Quantity",
        "SparseArray",
        "String",
        "Symbol",
        # heads of operator forms the parser reads
        "Composition",
        "Derivative",
        "Factorial2",
        "MapAll",
        "NonCommutativeMultiply",
        "NotElement",
        "RightComposition",
        "Span",
        "TagUnset",
        # the attributes
        "Constant",
        "Flat",
        "HoldAll",
        "HoldAllComplete",
        "HoldFirst",
        "HoldRest",
        "Listable",
        "Locked",
        "NHoldAll",
        "NHoldFirst",
        "NHoldRest",
        "NumericFunction",
        "OneIdentity",
        "Orderless",
        "Protected",
        "ReadProtected",
        "SequenceHold",
        "Stub",
        "Temporary",
    )
)

# Format values that apply in every output form except FullForm are filed under this key.
ALL_FORMS = ""


class Definition:
    """What is defined for one symbol.

    Every list of rules is kept in the order in which evaluation tries it: by the rules'
    `pattern_precedence`, most specific first, rules of equal precedence in definition order.

    `version` is the version of the definitions this belongs to
    (norvex.core.evaluation.version): setting any attribute changes it, as does any change of
    a `RuleList` held here; code that changes another list or dict held here in place calls
    `changed()`.
    """

    version: Version
    name: str
    attributes: int
    ownvalues: list
    downvalues: list
    upvalues: list
    # output form full name (or ALL_FORMS) -> rules
    formatvalues: dict[str, list]
    defaultvalues: list
    messages: dict[str, str]
    # option full name -> default value (an element)
    options: dict
    # the builtin instance defining the symbol (None for user symbols) and its summary
    builtin: object
    summary_text: str

    def __init__(self, name: str, attributes: int = A_NO_ATTRIBUTES, version=None):
        # a new definition changes nothing evaluation reads: the version stays as it is
        fill = object.__setattr__
        version = Version() if version is None else version
        fill(self, "version", version)
        fill(self, "name", name)
        fill(self, "attributes", attributes)
        fill(self, "ownvalues", RuleList(version=version))
        fill(self, "downvalues", RuleList(version=version))
        fill(self, "upvalues", RuleList(version=version))
        fill(self, "formatvalues", {})
        fill(self, "defaultvalues", [])
        fill(self, "messages", {})
        fill(self, "options", {})
        fill(self, "builtin", None)
        fill(self, "summary_text", "")

    def __setattr__(self, name: str, value) -> None:
        if type(value) is RuleList:
            value.version = self.version
        object.__setattr__(self, name, value)
        self.version.changed()

    def changed(self) -> None:
        """Note a change made in place to what this holds."""
        self.version.changed()

    def __repr__(self) -> str:
        return f"<Definition {self.name}>"


def _precedence_key(rule):
    return rule.pattern_precedence


def _precedes(a, b) -> bool:
    """Whether rule `a` is tried strictly before rule `b`. Keys of unlike patterns that cannot
    be compared item by item count as equal, so definition order decides."""
    return _key_precedes(_precedence_key(a), _precedence_key(b))


def _lhs(rule):
    return getattr(rule.pattern, "expr", None)


def _condition_of(rule):
    try:
        replace = rule.get_replace_value()
    except (ValueError, AttributeError):
        return None
    if _is_condition(replace):
        return replace.elements[1]
    return None


def _is_condition(replace) -> bool:
    """Whether a rule's replacement is a Condition form (which gives the rule a key of its own)."""
    return (
        isinstance(replace, Expression)
        and replace.head is SymbolCondition
        and len(replace.elements) == 2
    )


def _same_definition(a, b) -> bool:
    """Whether rule `b` defines what rule `a` defines, so that `b` replaces `a`."""
    if a.system != b.system:
        return False
    lhs_a, lhs_b = _lhs(a), _lhs(b)
    if lhs_a is None or lhs_b is None or not lhs_a.sameQ(lhs_b):
        return False
    cond_a, cond_b = _condition_of(a), _condition_of(b)
    if cond_a is None or cond_b is None:
        return cond_a is cond_b
    return cond_a.sameQ(cond_b)


def insert_rule(rules: list, rule, version: Version | None = None) -> None:
    """Put `rule` into `rules` at its place by precedence; a user rule for the same left side
    (and the same condition) replaces the earlier one. A RuleList notes the change in its own
    version; for a plain list, `version` is that of the definitions holding it."""
    if type(rules) is RuleList:
        rules.add(rule)
        return
    if version is not None:
        version.changed()
    if not rule.system:
        for index, existing in enumerate(rules):
            if _same_definition(existing, rule):
                rules[index] = rule
                return
    position = len(rules)
    while position > 0 and _precedes(rule, rules[position - 1]):
        position -= 1
    rules.insert(position, rule)


def _atom_key(element):
    kind = type(element)
    if kind is Symbol:
        return element
    if kind is Integer or kind is Rational or kind is String:
        return (kind, element.value)
    if kind is Real:
        # a precise real is the same as the machine real of equal value
        return (Real, float(element.value))
    if kind is Complex:
        real, imag = _atom_key(element.real), _atom_key(element.imag)
        if real is None or imag is None:
            return None
        return (Complex, real, imag)
    return None


_HOST_EXPRESSIONS = frozenset({Expression, ListExpression})
# What _expression_key gives when it cannot tell whether an indexed rule matches.
_UNKNOWN = object()


def _expression_key(expr):
    """literal_key of `expr`; for an expression without one, None when no rule indexed by such
    keys can match it (it is no h[...] of a symbol h, or an element is an expression, which is
    never the same as an atom), else _UNKNOWN."""
    if not isinstance(expr, Expression) or type(expr.head) is not Symbol:
        return None
    keys = [expr.head]
    for element in expr.elements:
        # integers, the commonest arguments of memoised values, first
        key = (Integer, element.value) if type(element) is Integer else _atom_key(element)
        if key is None:
            return None if type(element) in _HOST_EXPRESSIONS else _UNKNOWN
        keys.append(key)
    return tuple(keys)


def literal_key(expr):
    """The key under which a rule for `expr` is indexed when `expr` is `h[a1, a2, ...]` with a
    symbol `h` and atoms `ai`: (h, key of a1, ...), a number or string keyed by its type and
    value; None for any other expression. Two such expressions that are the same (SameQ) have
    the same key."""
    key = _expression_key(expr)
    return key if type(key) is tuple else None


@functools.cache
def rule_class() -> type:
    """norvex.core.rules.Rule (that module imports this package: it is read once both are
    loaded)."""
    from norvex.core.rules import Rule

    return Rule


def _rule_key(rule):
    """The index key of a user's rule `lhs = value` whose left side has literal atoms only (a
    memoised value), else None."""
    if rule.system or type(rule) is not rule_class():
        return None
    pattern = rule.pattern
    if type(pattern) is not ExpressionPattern or pattern.attributes is not None:
        return None
    for element in pattern.elements:
        if type(element) is not AtomPattern:
            return None
    if _is_condition(rule.replace):
        return None
    return literal_key(pattern.expr)


# Heads under which a rule's literal arguments may match other arguments than their own.
_UNORDERED = A_FLAT | A_ORDERLESS


class RuleList(list):
    """The rules of one kind of a symbol, in the order evaluation tries them, with an index of
    their leading run of memoised values (`f[2] = 5`: literal atoms as arguments, no condition),
    by `literal_key`: `index` maps each key to its rule, and the first `indexed` rules are
    those. The first rule that can rewrite such an expression is then its indexed rule or one
    after the run, so a thousand memoised values cost one look-up, and a new one is put in its
    place by bisection (`keys` holds the precedence keys of all the rules). Any change made to
    the list other than by `add` indexes it anew. Every change changes `version`, the version of
    the definitions holding the list (None for a list held by none)."""

    __slots__ = ("index", "indexed", "keys", "version")

    def __init__(self, rules=(), version: Version | None = None):
        super().__init__(rules)
        self.version = version
        self._reindex()

    def __reduce__(self):
        return (RuleList, (list(self),))

    def _reindex(self) -> None:
        index: dict = {}
        for rule in self:
            key = _rule_key(rule)
            if key is None or key in index:
                break
            index[key] = rule
        self.index = index
        self.indexed = len(index)
        self.keys = [_precedence_key(rule) for rule in self]

    def candidates(self, expr, attributes: int) -> tuple:
        """The rules that may rewrite `expr` (whose head has `attributes`), in order."""
        count = self.indexed
        if not count or attributes & _UNORDERED:
            return tuple(self)
        key = _expression_key(expr)
        if key is _UNKNOWN:
            return tuple(self)
        rule = self.index.get(key) if key is not None else None
        tail = self[count:]
        return tuple(tail) if rule is None else (rule, *tail)

    def add(self, rule) -> None:
        """`insert_rule` for this list: the same places, found with the index and the kept
        precedence keys."""
        if self.version is not None:
            self.version.changed()
        if len(self) == 1 and not rule.system and not self.indexed:
            # The commonest change of all, a symbol's value replaced by the next one, which
            # shares the pattern of the one before: the same left side and precedence key
            # (neither value being a Condition, which would change the key).
            existing = list.__getitem__(self, 0)
            if (
                existing.pattern is rule.pattern
                and type(rule) is rule_class()
                and type(existing) is type(rule)
                and not existing.system
                and not _is_condition(existing.replace)
                and not _is_condition(rule.replace)
            ):
                list.__setitem__(self, 0, rule)
                return
        key = _rule_key(rule)
        count = self.indexed
        keys = self.keys
        if not rule.system:
            existing = self.index.get(key) if key is not None else None
            if existing is not None and _same_definition(existing, rule):
                precedence = _precedence_key(rule)
                position = self._position_in_run(existing, precedence)
                list.__setitem__(self, position, rule)
                keys[position] = precedence
                self.index[key] = rule
                return
            for position in range(count if key is not None else 0, len(self)):
                existing = self[position]
                if key is not None and not _may_be_literal(existing):
                    continue
                if _same_definition(existing, rule):
                    list.__setitem__(self, position, rule)
                    keys[position] = _precedence_key(rule)
                    if position < count:
                        self._reindex()
                    return
        precedence = _precedence_key(rule)
        position = len(self)
        while position > count and _key_precedes(precedence, keys[position - 1]):
            position -= 1
        if position == count and key is not None and key not in self.index:
            try:
                # values are mostly memoised in order: the end of the run is tried first
                if count and precedence < keys[count - 1]:
                    position = bisect.bisect_right(keys, precedence, 0, count - 1)
            except TypeError:
                pass
            else:
                list.insert(self, position, rule)
                keys.insert(position, precedence)
                self.index[key] = rule
                self.indexed = count + 1
                return
        while position > 0 and _key_precedes(precedence, keys[position - 1]):
            position -= 1
        list.insert(self, position, rule)
        keys.insert(position, precedence)
        if position < count:
            self._reindex()

    def _position_in_run(self, rule, precedence) -> int:
        """The place of `rule`, one of the indexed run, whose precedence key is `precedence`:
        found by bisection of the run's keys, which are in order, else by a search."""
        try:
            position = bisect.bisect_left(self.keys, precedence, 0, self.indexed)
        except TypeError:
            position = -1
        for place in range(max(position, 0), self.indexed):
            if list.__getitem__(self, place) is rule:
                return place
            if position < 0 or self.keys[place] != precedence:
                break
        return list.index(self, rule)


def _may_be_literal(rule) -> bool:
    """Whether the left side of `rule` may be the same as h[a1, ...] with atoms ai, a memoised
    value's: not when it is an atom, or has an expression among its elements (f[n_])."""
    lhs = _lhs(rule)
    if not isinstance(lhs, Expression):
        return False
    if type(lhs).sameQ is not Expression.sameQ:
        return True
    for element in lhs.elements:
        if isinstance(element, Expression) and type(element).sameQ is Expression.sameQ:
            return False
    return True


def _key_precedes(a, b) -> bool:
    """`_precedes` for two precedence keys."""
    try:
        return a < b
    except TypeError:
        return False


def _reindexing(name: str):
    method = getattr(list, name)

    def change(self, *args, **kwargs):
        result = method(self, *args, **kwargs)
        self._reindex()
        if self.version is not None:
            self.version.changed()
        return result

    change.__name__ = name
    return change


for _name in (
    "__setitem__", "__delitem__", "__iadd__", "__imul__",
    "append", "extend", "insert", "remove", "pop", "clear", "sort", "reverse",
):  # fmt: skip
    setattr(RuleList, _name, _reindexing(_name))
del _name


class Definitions:
    """All symbol definitions of one session."""

    def __init__(self, add_builtin: bool = False):
        # changed by every change of these definitions (see norvex.core.evaluation.version)
        self.version = Version()
        self._definitions: dict[str, Definition] = {}
        # full names the parser puts in System` (builtins and the fixed system symbols)
        self._system_names: set[str] = set(SYSTEM_SYMBOL_NAMES)
        self.builtin: dict[str, object] = {}
        # How the output forms reach these definitions (see norvex.core.forms.boxes): the
        # builtins install the Format and MakeBoxes lookups; the box builders of the displays
        # in progress stack up here.
        self.format_hook = None
        self.display_hook = None
        self.box_builders: list = []
        # the builtin pattern classes (Blank, Pattern, Optional ...) by the full name of their head
        self.pattern_objects: dict[str, type] = {}
        # SymPy function names -> the full names of the builtins that convert to them
        self.sympy_names: dict[str, str] | None = None
        if add_builtin:
            from norvex.core.builtin import load_builtins

            load_builtins(self)

    # -- names -------------------------------------------------------------------------------
    def lookup_name(self, name: str) -> str:
        """The full name of the symbol a user means by `name`."""
        if "`" in name:
            return "Global" + name if name.startswith("`") else name
        system = "System`" + name
        if system in self._system_names:
            return system
        return "Global`" + name

    def add_system_name(self, full_name: str) -> None:
        self._system_names.add(full_name)

    def names(self) -> set[str]:
        """The full names of the system symbols and of every symbol with a definition."""
        return self._system_names | self._definitions.keys()

    # -- definitions -------------------------------------------------------------------------
    def get_definition(self, name: str, create: bool = True) -> Definition | None:
        name = ensure_context(name)
        definition = self._definitions.get(name)
        if definition is None and create:
            definition = self._definitions[name] = Definition(name, version=self.version)
        return definition

    def get_attributes(self, name: str) -> int:
        definition = self._definitions.get(name)
        return definition.attributes if definition is not None else A_NO_ATTRIBUTES

    def set_attributes(self, name: str, attributes: int) -> None:
        self.get_definition(name).attributes = attributes

    def get_ownvalues(self, name: str) -> list:
        return self._rules(name, "ownvalues")

    def get_downvalues(self, name: str) -> list:
        return self._rules(name, "downvalues")

    def get_upvalues(self, name: str) -> list:
        return self._rules(name, "upvalues")

    def get_formats(self, name: str, form: str = ALL_FORMS) -> list:
        """Format rules of `name` for `form` (a form's full name), then those for every form."""
        definition = self._definitions.get(name)
        if definition is None:
            return []
        rules = []
        if form != ALL_FORMS:
            rules.extend(definition.formatvalues.get(form, ()))
        rules.extend(definition.formatvalues.get(ALL_FORMS, ()))
        return rules

    def _rules(self, name: str, kind: str) -> list:
        definition = self._definitions.get(name)
        return getattr(definition, kind) if definition is not None else []

    def add_rule(self, name: str, rule, kind: str = "downvalues") -> None:
        """Attach `rule` to the symbol `name` as one of its `kind` values ("ownvalues",
        "downvalues", "upvalues", "defaultvalues")."""
        insert_rule(getattr(self.get_definition(name), kind), rule, self.version)

    def add_format(self, name: str, rule, form: str = ALL_FORMS) -> None:
        rules = self.get_definition(name).formatvalues.setdefault(form, [])
        insert_rule(rules, rule, self.version)

    # -- messages and options ----------------------------------------------------------------
    def get_message(self, name: str, tag: str):
        definition = self._definitions.get(name)
        return definition.messages.get(tag) if definition is not None else None

    def set_message(self, name: str, tag: str, text: str) -> None:
        self.get_definition(name).messages[tag] = text
        self.version.changed()

    def get_options(self, name: str) -> dict:
        definition = self._definitions.get(name)
        return definition.options if definition is not None else {}
