"""The host's pattern builtins that wrap other patterns: names, alternatives, conditions, tests,
literal and held patterns, and options.

Each is a builtin (attributes, messages) and at the same time the matcher's pattern object for
expressions with its head. They pass the bindings on as they receive them, except `Pattern`,
which binds its name, `Alternatives`, which binds the names of the other alternatives to
`Sequence[]`, and `OptionsPattern`, which adds the options it matched: each in a new dict.
"""

from norvex.core.attributes import A_HOLD_ALL, A_HOLD_FIRST, A_HOLD_REST, A_PROTECTED
from norvex.core.builtin import Builtin, PatternObject
from norvex.core.element import ensure_context
from norvex.core.expression import Expression
from norvex.core.keycomparable import (
    ALTERNATIVES_PATTERN_SORT_KEY,
    BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY,
    LITERAL_PATTERN_SORT_KEY,
    OPTIONS_PATTERN_SORT_KEY,
    PATTERN_SORT_KEY_CONDITIONAL,
    PATTERN_SORT_KEY_PATTERNTEST,
    VERBATIM_PATTERN_SORT_KEY,
)
from norvex.core.list import ListExpression
from norvex.core.pattern import BasePattern, sequence_of
from norvex.core.symbols import Atom, Symbol, SymbolList, SymbolSequence, SymbolTrue
from norvex.core.systemsymbols import (
    SymbolOptionValue,
    SymbolPattern,
    SymbolRule,
    SymbolRuleDelayed,
)

# Matched options travel among the bindings under this prefix; rules move them to `options`.
_OPTION_PREFIX = "_option_"


def _with_first_key(key: tuple, mask: int) -> tuple:
    return (key[0] & mask, *key[1:])


def _matched_part(expression, rest):
    """What a pattern that matched part of `expression` stands for: the elements not in `rest`."""
    if rest is None:
        return expression
    before, after = rest
    items = list(expression.elements[len(before) :])
    for element in reversed(after):
        for k in range(len(items) - 1, -1, -1):
            if items[k] is element:
                del items[k]
                break
    if len(items) == 1:
        return items[0]
    return Expression(expression.head, *items)


def _same_binding(bound, candidate) -> bool:
    if bound.sameQ(candidate):
        return True
    # x_ bound to a, then x__ offered Sequence[a]: the same elements.
    ours = bound.get_sequence()
    theirs = candidate.get_sequence()
    return len(ours) == len(theirs) and all(a.sameQ(b) for a, b in zip(ours, theirs, strict=True))


class _Wrapping(PatternObject):
    """A pattern object around one inner pattern, made from element `inner_index` of its
    expression; it matches through that pattern and takes its counts and precedence."""

    inner_index = 0

    def init(self, expr, evaluation=None) -> None:
        self.expr = expr
        self.pattern = BasePattern.create(expr.elements[self.inner_index], evaluation=evaluation)
        self.elements = [self.pattern]
        self.single_element_inner = self.pattern

    def match_reporting_to(self, expression, pattern_context, yield_func) -> None:
        """Match the inner pattern with `yield_func` in place of the caller's callback."""
        context = pattern_context.copy()
        context["yield_func"] = yield_func
        self.pattern.match(expression, context)

    def get_match_count(self, vars_dict=None) -> tuple:
        return self.pattern.get_match_count(vars_dict)

    @property
    def pattern_precedence(self) -> tuple:
        return self.pattern.pattern_precedence


class Pattern(_Wrapping):
    """`Pattern[x, p]`, written `x:p` and `x_`: matches what `p` matches and names it `x`.

    Every occurrence of `x` in one pattern must stand for the same expression.
    """

    attributes = A_HOLD_FIRST | A_PROTECTED
    arg_counts = [2]
    messages = {"patvar": "First element in pattern `1` is not a valid pattern name."}
    summary_text = "a named pattern"

    @staticmethod
    def is_well_formed(expr) -> bool:
        return type(expr.elements[0]) is Symbol

    def eval_invalid_name(self, name, pattern, evaluation):
        "Verbatim[Pattern][name_, pattern_]"
        if type(name) is not Symbol:
            evaluation.message("Pattern", "patvar", Expression(SymbolPattern, name, pattern))
        return None

    inner_index = 1

    def init(self, expr, evaluation=None) -> None:
        super().init(expr, evaluation)
        self.varname = expr.elements[0].name

    def match(self, expression, pattern_context) -> None:
        vars_dict = pattern_context["vars_dict"]
        name = self.varname
        bound = vars_dict.get(name)
        if bound is not None:
            if _same_binding(bound, expression):
                self.pattern.match(expression, pattern_context)
            return
        if pattern_context.get("fully", True):
            bindings = vars_dict.copy()
            bindings[name] = expression
            # The context is lent to the wrapped pattern with the new bindings, then given back
            # as it came: the caller may offer it again with other candidates.
            pattern_context["vars_dict"] = bindings
            try:
                self.pattern.match(expression, pattern_context)
            finally:
                pattern_context["vars_dict"] = vars_dict
            return
        # The wrapped pattern may match a part of the expression: bind what it matched.
        yield_func = pattern_context["yield_func"]

        def bind(vars_, rest):
            part = _matched_part(expression, rest)
            if name in vars_:
                if not _same_binding(vars_[name], part):
                    return
                yield_func(vars_, rest)
                return
            bindings = vars_.copy()
            bindings[name] = part
            yield_func(bindings, rest)

        self.match_reporting_to(expression, pattern_context, bind)


def _pattern_names(expr) -> list[str]:
    """The names the pattern `expr` binds, in order of first appearance."""
    if isinstance(expr, Atom):
        return []
    found = []
    if expr.head is SymbolPattern and len(expr.elements) == 2:
        name = expr.elements[0]
        if type(name) is Symbol:
            found.append(name.name)
    for part in (expr.head, *expr.elements):
        for name in _pattern_names(part):
            if name not in found:
                found.append(name)
    return found


def _match_binding_nothing(pattern, candidate, pattern_context, names) -> None:
    yield_func = pattern_context["yield_func"]

    def bind_nothing(vars_, rest):
        missing = [name for name in names if name not in vars_]
        if missing:
            vars_ = vars_.copy()
            for name in missing:
                vars_[name] = sequence_of(())
        yield_func(vars_, rest)

    context = pattern_context.copy()
    context["yield_func"] = bind_nothing
    pattern.match(candidate, context)


class Alternatives(PatternObject):
    """`Alternatives[p1, p2, ...]`, written `p1 | p2 | ...`: matches what any `pi` matches, trying
    them in order. Names bound only in other alternatives stand for nothing (`Sequence[]`)."""

    attributes = A_PROTECTED
    summary_text = "match to any of several patterns"

    def init(self, expr, evaluation=None) -> None:
        self.expr = expr
        self.elements = [BasePattern.create(e, evaluation=evaluation) for e in expr.elements]
        self.counts = [alternative.get_match_count() for alternative in self.elements]
        # Names that other alternatives bind: when this one matches they stand for nothing.
        names = [_pattern_names(e) for e in expr.elements]
        every = [name for found in names for name in found]
        unbound = [tuple(dict.fromkeys(n for n in every if n not in found)) for found in names]
        self.unbound = unbound if any(unbound) else None

    def match(self, expression, pattern_context) -> None:
        unbound = self.unbound
        if type(expression) is not Expression or not expression.pattern_sequence:
            for k, alternative in enumerate(self.elements):
                if unbound is None or not unbound[k]:
                    alternative.match(expression, pattern_context)
                else:
                    _match_binding_nothing(alternative, expression, pattern_context, unbound[k])
            return
        # A run offered because some alternative takes runs: each alternative is offered only
        # the runs its own count allows, a run of one as the element itself to a single one.
        run = expression.elements
        length = len(run)
        for k, alternative in enumerate(self.elements):
            least, most = self.counts[k]
            if length < least or (most is not None and length > most):
                continue
            candidate = run[0] if most == 1 and length == 1 else expression
            if unbound is None or not unbound[k]:
                alternative.match(candidate, pattern_context)
            else:
                _match_binding_nothing(alternative, candidate, pattern_context, unbound[k])

    def get_match_count(self, vars_dict=None) -> tuple:
        counts = [alternative.get_match_count(vars_dict) for alternative in self.elements]
        if not counts:
            return (1, 1)
        least = min(count[0] for count in counts)
        if any(count[1] is None for count in counts):
            return (least, None)
        return (least, max(count[1] for count in counts))

    @property
    def pattern_precedence(self) -> tuple:
        keys = tuple(alternative.pattern_precedence for alternative in self.elements)
        first = LITERAL_PATTERN_SORT_KEY
        for key in keys:
            first |= key[0]
        return (first, ALTERNATIVES_PATTERN_SORT_KEY, keys)


def _contains_head(expr, head) -> bool:
    if isinstance(expr, Atom):
        return False
    if expr.head is head:
        return True
    return _contains_head(expr.head, head) or any(_contains_head(e, head) for e in expr.elements)


def _evaluate_with_options(expr, vars_dict, evaluation):
    """Evaluate `expr` with the options matched so far in force, for the OptionValue in it."""
    matched = {
        name[len(_OPTION_PREFIX) :]: value
        for name, value in vars_dict.items()
        if name.startswith(_OPTION_PREFIX)
    }
    previous = getattr(evaluation, "options", None)
    evaluation.options = {**previous, **matched} if previous else matched
    try:
        return expr.evaluate(evaluation)
    finally:
        evaluation.options = previous


class Condition(_Wrapping):
    """`Condition[p, test]`, written `p /; test`: matches what `p` matches when `test`, with the
    bindings of the match put in, evaluates to True. An `OptionValue` in `test` sees the
    options matched so far."""

    attributes = A_HOLD_ALL | A_PROTECTED
    arg_counts = [2]
    summary_text = "conditional definition"

    def init(self, expr, evaluation=None) -> None:
        super().init(expr, evaluation)
        self.test = expr.elements[1]
        self.reads_options = _contains_head(self.test, SymbolOptionValue)

    def match(self, expression, pattern_context) -> None:
        yield_func = pattern_context["yield_func"]
        evaluation = pattern_context["evaluation"]
        test = self.test
        reads_options = self.reads_options

        def check(vars_, rest):
            test_now = test.replace_vars(vars_)
            if reads_options:
                verdict = _evaluate_with_options(test_now, vars_, evaluation)
            else:
                verdict = test_now.evaluate(evaluation)
            if verdict is SymbolTrue:
                yield_func(vars_, rest)

        self.match_reporting_to(expression, pattern_context, check)

    @property
    def pattern_precedence(self) -> tuple:
        return _with_first_key(self.pattern.pattern_precedence, PATTERN_SORT_KEY_CONDITIONAL)


class PatternTest(_Wrapping):
    """`PatternTest[p, f]`, written `p?f`: matches what `p` matches when `f[candidate]` evaluates
    to True; for a run, `f` must give True for each of its elements."""

    attributes = A_HOLD_REST | A_PROTECTED
    arg_counts = [2]
    summary_text = "match to expressions that pass a test"

    def init(self, expr, evaluation=None) -> None:
        super().init(expr, evaluation)
        self.test = expr.elements[1]

    def passes(self, candidate, evaluation) -> bool:
        test = self.test
        if type(candidate) is Expression and candidate.head is SymbolSequence:
            items = candidate.elements
        else:
            items = (candidate,)
        for item in items:
            if Expression(test, item).evaluate(evaluation) is not SymbolTrue:
                return False
        return True

    def match(self, expression, pattern_context) -> None:
        yield_func = pattern_context["yield_func"]
        evaluation = pattern_context["evaluation"]
        # The test depends on the candidate only: run it once, on the first match of `p`.
        verdict = []

        def check(vars_, rest):
            if not verdict:
                verdict.append(self.passes(expression, evaluation))
            if verdict[0]:
                yield_func(vars_, rest)

        self.match_reporting_to(expression, pattern_context, check)

    @property
    def pattern_precedence(self) -> tuple:
        return _with_first_key(self.pattern.pattern_precedence, PATTERN_SORT_KEY_PATTERNTEST)


class Verbatim(PatternObject):
    """`Verbatim[e]`: matches `e` itself, taken literally even when it is a pattern."""

    attributes = A_HOLD_ALL | A_PROTECTED
    arg_counts = [1]
    summary_text = "take pattern elements as literals"

    def init(self, expr, evaluation=None) -> None:
        self.expr = expr
        self.content = content = expr.elements[0]
        self.elements = []
        # Verbatim[Blank] as the head of a pattern is compared like a literal head.
        self.literal_atom = content if isinstance(content, Atom) else None

    def match(self, expression, pattern_context) -> None:
        if expression.sameQ(self.content):
            pattern_context["yield_func"](pattern_context["vars_dict"], None)

    @property
    def pattern_precedence(self) -> tuple:
        return (LITERAL_PATTERN_SORT_KEY, VERBATIM_PATTERN_SORT_KEY, self.content.element_order)


class HoldPattern(_Wrapping):
    """`HoldPattern[p]`: matches what `p` matches; it keeps `p` from being evaluated."""

    attributes = A_HOLD_ALL | A_PROTECTED
    arg_counts = [1]
    summary_text = "a pattern kept from evaluation"

    def match(self, expression, pattern_context) -> None:
        self.pattern.match(expression, pattern_context)


def _is_option(element) -> bool:
    if not isinstance(element, Expression):
        return False
    head = element.head
    if head is SymbolRule or head is SymbolRuleDelayed:
        return len(element.elements) == 2
    if head is SymbolList:
        return all(_is_option(item) for item in element.elements)
    return False


def _option_name(key) -> str | None:
    if type(key) is Symbol:
        return key.name
    text = key.get_string_value()
    return ensure_context(text) if text is not None else None


def _collect_options(elements, into: dict) -> bool:
    """Enter the settings of the rules in `elements` (lists of rules too) in `into`, the first
    setting of a name winning; False when an element is not an option."""
    for element in elements:
        if not _is_option(element):
            return False
        if element.head is SymbolList:
            if not _collect_options(element.elements, into):
                return False
            continue
        name = _option_name(element.elements[0])
        if name is None:
            return False
        into.setdefault(name, element.elements[1])
    return True


class OptionsPattern(PatternObject):
    """`OptionsPattern[f]`: matches a run of options `name -> value` (or lists of them); the
    settings reach the rule as its options."""

    attributes = A_PROTECTED
    arg_counts = [0, 1]
    summary_text = "a sequence of optional named arguments"

    def init(self, expr, evaluation=None) -> None:
        self.expr = expr
        self.elements = []
        self.defaults_of = expr.elements[0] if expr.elements else None

    def match(self, expression, pattern_context) -> None:
        settings: dict = {}
        if not _collect_options(expression.get_sequence(), settings):
            return
        vars_dict = pattern_context["vars_dict"]
        if settings:
            vars_dict = vars_dict.copy()
            for name, value in settings.items():
                vars_dict[_OPTION_PREFIX + name] = value
        pattern_context["yield_func"](vars_dict, None)

    def get_match_count(self, vars_dict=None) -> tuple:
        return (0, None)

    @property
    def pattern_precedence(self) -> tuple:
        return (BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY, OPTIONS_PATTERN_SORT_KEY, ())


class OptionValue(Builtin):
    """`OptionValue[name]`: the setting of option `name` in the rule being applied;
    `OptionValue[f, name]` falls back on the default of `f`, `OptionValue[f, opts, name]` reads
    the settings `opts` first. `name` may be a list of names."""

    attributes = A_PROTECTED
    messages = {"optnf": "Option name `1` not found in defaults for `2`."}
    summary_text = "retrieve values of options inside a definition"

    def eval(self, optnames, evaluation):
        "OptionValue[optnames_]"
        return self._values(None, None, optnames, evaluation)

    def eval_with_function(self, f, optnames, evaluation):
        "OptionValue[f_, optnames_]"
        return self._values(f, None, optnames, evaluation)

    def eval_with_settings(self, f, opts, optnames, evaluation):
        "OptionValue[f_, opts_, optnames_]"
        return self._values(f, opts, optnames, evaluation)

    def _values(self, f, opts, optnames, evaluation):
        sources = []
        if opts is not None:
            given: dict = {}
            if not _collect_options(opts.get_sequence(), given):
                return None
            sources.append(given)
        current = getattr(evaluation, "options", None)
        if current:
            sources.append(current)
        if f is not None:
            sources.append(_default_options(f, evaluation))
        if optnames.has_form("List", None):
            values = [self._value(name, f, sources, evaluation) for name in optnames.elements]
            if any(value is None for value in values):
                return None
            return ListExpression(*values)
        return self._value(optnames, f, sources, evaluation)

    def _value(self, optname, f, sources, evaluation):
        name = _option_name(optname)
        if name is not None:
            short = name.rsplit("`", 1)[-1]
            for source in sources:
                for key in (name, short):
                    if key in source:
                        return source[key]
        if f is not None:
            evaluation.message("OptionValue", "optnf", optname, f)
        return None


def _default_options(f, evaluation) -> dict:
    definitions = getattr(evaluation, "definitions", None)
    if type(f) is not Symbol or definitions is None:
        return {}
    return definitions.get_definition(f.name).options
