"""The evaluator: the standard evaluation loop, messages, and the limits that end runaway
evaluations.

An expression is evaluated by evaluating its head, then its elements as the head's Hold
attributes allow, splicing `Sequence` elements, flattening (Flat), threading over lists
(Listable) and sorting (Orderless), then trying the up values of its elements and the down
values of its head until one rule rewrites it. The rewritten expression is evaluated in turn,
until no rule changes it any more.
"""

import functools
import math
import os
import re
import sys
import threading
from collections.abc import Callable, Iterator
from contextlib import AbstractContextManager, contextmanager

from norvex.core.atoms import String
from norvex.core.attributes import (
    A_FLAT,
    A_HOLD_ALL_COMPLETE,
    A_HOLD_FIRST,
    A_HOLD_REST,
    A_LISTABLE,
    A_ORDERLESS,
    A_SEQUENCE_HOLD,
    attribute_flag,
)
from norvex.core.current import current_definitions, definitions_in_use
from norvex.core.element import BaseElement, ensure_context
from norvex.core.evaluation.definitions import RuleList
from norvex.core.evaluation.memory import (
    MemoryBound,
    MemoryLimitExceeded,
    default_memory_cap,
    release,
    watch_memory,
)
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.pattern import StopGenerator
from norvex.core.symbols import Atom, Symbol, SymbolList, SymbolNull, SymbolSequence, strip_context
from norvex.core.systemsymbols import (
    SymbolAborted,
    SymbolEvaluate,
    SymbolFunction,
    SymbolInfinity,
    SymbolIterationLimit,
    SymbolMessageName,
    SymbolRecursionLimit,
    SymbolReturn,
    SymbolUnevaluated,
)

DEFAULT_RECURSION_LIMIT = 1024
DEFAULT_ITERATION_LIMIT = 4096
# bytes of resident memory; None: no cap
DEFAULT_MAX_MEMORY = default_memory_cap()

SymbolMaxMemory = Symbol("System`$MaxMemory")
# The symbols whose values the evaluator keeps at hand: it reads them again when they change.
LIMIT_SYMBOLS = frozenset({"System`$RecursionLimit", "System`$IterationLimit", "System`$MaxMemory"})

# Each level of evaluation goes through a handful of Python frames (the rule, the matcher, the
# builtin); while an evaluation runs, Python's own limit leaves room for this many per level of
# $RecursionLimit, so that the evaluator's depth counter is what ends deep evaluations.
_PYTHON_FRAMES_PER_LEVEL = 20
_PYTHON_FRAMES_SPARE = 5000
# With no limit on the levels ($RecursionLimit = Infinity) Python's stack is given this many
# frames: its guard then ends an evaluation too deep for the machine. Python 3.12's frames live
# on the heap, so this, not the C stack, bounds the Python loop: some 50 000 levels of a plain
# recursion, which a few seconds reach (10**7 frames took a minute and 5 GB to run out); the
# native loop's C stack ends at about 12 000.
_PYTHON_FRAMES_UNLIMITED = 2 * 10**5


class _InterpreterSetting:
    """A setting of the interpreter that the blocks running in any thread ask for: while one
    runs, the setting is the one `combined` makes of the interpreter's own and of all those
    asked for; when the last ends, the interpreter's own comes back. (Each block putting back
    what it found would give a thread the setting another thread's block had made, and take
    it away while that block still runs.)"""

    def __init__(self, get: Callable[[], int], put: Callable[[int], None], combined: Callable):
        self.get, self.put, self.combined = get, put, combined
        self.lock = threading.Lock()
        self.asked: list[int] = []
        self.own = 0

    @contextmanager
    def asking(self, value: int) -> Iterator[None]:
        with self.lock:
            if not self.asked:
                self.own = self.get()
            self.asked.append(value)
            self.put(self.combined(self.own, self.asked))
        try:
            yield
        finally:
            with self.lock:
                self.asked.remove(value)
                self.put(self.combined(self.own, self.asked) if self.asked else self.own)

    def after_fork(self) -> None:
        # the lock may have been held by a thread the child process does not have
        self.lock = threading.Lock()


_recursion_limit = _InterpreterSetting(
    sys.getrecursionlimit, sys.setrecursionlimit, lambda own, asked: max(own, *asked)
)
# 0: integers of any number of digits convert to and from text
_int_digits = _InterpreterSetting(
    sys.get_int_max_str_digits, sys.set_int_max_str_digits, lambda own, asked: 0
)
if hasattr(os, "register_at_fork"):
    for _setting in (_recursion_limit, _int_digits):
        os.register_at_fork(after_in_child=_setting.after_fork)


def python_stack_for(levels: float) -> AbstractContextManager[None]:
    """Raise Python's recursion limit for `levels` levels of evaluation (or of nesting, for the
    parser and the output forms) while the block runs; the limit is restored after it."""
    if levels == math.inf:
        needed = _PYTHON_FRAMES_UNLIMITED
    else:
        needed = int(levels) * _PYTHON_FRAMES_PER_LEVEL + _PYTHON_FRAMES_SPARE
    return _recursion_limit.asking(needed)


# The texts of the messages the evaluator, the framework and the modules report, used when the
# definitions carry no text of their own for them.
HOST_MESSAGES: dict[tuple[str, str], str] = {
    ("System`General", "argx"): "`1` called with `2` arguments; 1 argument is expected.",
    ("System`General", "argr"): "`1` called with 1 argument; `2` arguments are expected.",
    ("System`General", "argrx"): "`1` called with `2` arguments; `3` arguments are expected.",
    ("System`General", "argt"): "`1` called with `2` arguments; `3` or `4` arguments are expected.",
    ("System`General", "argb"): (
        "`1` called with `2` arguments; between `3` and `4` arguments are expected."
    ),
    (
        "System`General",
        "argm",
    ): "`1` called with `2` arguments; `3` or more arguments are expected.",
    ("System`General", "argtu"): "`1` called with 1 argument; `2` or `3` arguments are expected.",
    ("System`General", "argbu"): (
        "`1` called with 1 argument; between `2` and `3` arguments are expected."
    ),
    ("System`General", "argmu"): "`1` called with 1 argument; `2` or more arguments are expected.",
    ("System`General", "optx"): "Unknown option `1` in `2`.",
    ("System`General", "interr"): "Evaluation of `1` failed: `2`.",
    ("System`General", "deep"): "The expression is nested too deeply to be computed.",
    ("System`General", "wrsym"): "Symbol `1` is Protected.",
    ("System`General", "string"): "String expected at position `1` in `2`.",
    ("System`General", "sym"): "Argument `1` at position `2` is expected to be a symbol.",
    ("System`$RecursionLimit", "reclim"): "Recursion depth of `1` exceeded.",
    ("System`$IterationLimit", "itlim"): "Iteration limit of `1` exceeded.",
    ("System`Pattern", "nodef"): (
        "Not enough data to determine the default for `1` at position `2` of `3`."
    ),
    ("System`Infinity", "indet"): "Indeterminate expression `1` encountered.",
    ("System`Thread", "tdlen"): "Objects of unequal length in `1` cannot be combined.",
    ("System`General", "stop"): "Further output of `1` will be suppressed during this calculation.",
    ("System`General", "nomem"): (
        "The current computation was aborted because there was insufficient memory available "
        "to complete the computation."
    ),
}

# How often one message is shown in one evaluation before General::stop silences it.
MESSAGE_REPEATS = 3
_GENERAL = "System`General"


class EvaluationInterrupt(Exception):
    """Ends an evaluation early; builtins' failures are reported, these pass through. The one
    that reaches the top level gives what `uncaught` says (and reports what it reports)."""

    def uncaught(self, evaluation: "Evaluation") -> BaseElement:
        return SymbolAborted


class RecursionLimitExceeded(EvaluationInterrupt):
    pass


class IterationLimitExceeded(EvaluationInterrupt):
    pass


class AbortEvaluation(EvaluationInterrupt):
    """The evaluation was stopped (Abort[]); its result is `$Aborted`."""


class MessageScope:
    """A part of an evaluation that watches the messages reported in it: all of them, or those
    named in `names` ((symbol full name, tag) pairs; General::tag stands for every symbol's
    tag). A quiet scope silences them; any scope notes in `reported` that one came."""

    def __init__(self, names: frozenset | None = None, quiet: bool = False):
        self.names = names
        self.quiet = quiet
        self.reported = False

    def covers(self, name: str, tag: str) -> bool:
        names = self.names
        return names is None or (name, tag) in names or (_GENERAL, tag) in names


# What a rule's failure may not swallow: the evaluator's own interruptions, early stops of an
# enclosing matcher, Ctrl-C, and Python's stack guard.
# Heads whose expressions change the one around them, and attributes under which a head
# rewrites its elements: an expression with any of them is never taken as inert data.
_SPLICING_HEADS = frozenset({"System`Sequence", "System`Unevaluated", "System`Evaluate"})
_REWRITING_ATTRIBUTES = A_FLAT | A_LISTABLE | A_ORDERLESS
# the classes of the expressions that may be inert data
_DATA_TYPES = (Expression, ListExpression)

# A closed output pipe ends the command (it has no reader left), so it is no builtin's failure;
# nor is memory running out, which ends the whole evaluation.
_PASS_THROUGH = (
    EvaluationInterrupt,
    StopGenerator,
    KeyboardInterrupt,
    RecursionError,
    BrokenPipeError,
    MemoryError,
)

_PLACEHOLDER = re.compile(r"`(\d+)`")

_TAG_CHARACTERS = frozenset("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$")


def _is_tag(text: str) -> bool:
    return bool(text) and all(c in _TAG_CHARACTERS for c in text)


def _message_argument_text(arg, evaluation) -> str:
    if not isinstance(arg, BaseElement):
        return str(arg)
    text = arg.get_string_value()
    if text is not None:
        return text
    from norvex.core.evaluation.display import message_text

    try:
        return message_text(arg, evaluation)
    except _PASS_THROUGH:
        raise
    except Exception:  # noqa: BLE001 - the message is shown even if an argument is not
        return str(arg)


def _with_definitions_in_use(evaluate: Callable) -> Callable:
    """`evaluate` with the evaluation's definitions in use while it runs (see
    norvex.core.current), unless they already are."""

    @functools.wraps(evaluate)
    def evaluate_in_use(self, expr):
        definitions = self.definitions
        if definitions is None or current_definitions() is definitions:
            return evaluate(self, expr)
        with definitions_in_use(definitions):
            return evaluate(self, expr)

    return evaluate_in_use


class Evaluation:
    """One evaluation context: the definitions, the messages reported, the current expression."""

    def __init__(
        self,
        definitions=None,
        on_message: Callable[[str], None] | None = None,
        on_print: Callable[[str], None] | None = None,
    ):
        self.definitions = definitions
        self.current_expression = None
        self.messages: list[str] = []
        # called with each message text as it is reported (the command line prints them)
        self.on_message = on_message
        # called with each line that Print shows; standard output when None
        self.on_print = on_print
        # the option settings of the rule whose result is being evaluated (OptionValue reads
        # them), None outside such a result
        self.options: dict | None = None
        # Quiet and Check in force, innermost last
        self.message_scopes: list[MessageScope] = []
        # (symbol full name, tag) of the messages turned Off
        self.messages_off: set[tuple[str, str]] = set()
        # how often each message was shown in this evaluation
        self._message_counts: dict[tuple[str, str], int] = {}
        # the rule that made the latest rewrite (a user definition's result may Return)
        self._applied_rule = None
        # math.inf for no limit
        self.recursion_limit: float = DEFAULT_RECURSION_LIMIT
        self.iteration_limit: float = DEFAULT_ITERATION_LIMIT
        # the bytes of resident memory the process may reach while this evaluates, None: no cap
        self.memory_limit: float | None = DEFAULT_MAX_MEMORY
        self._memory_bound: MemoryBound | None = None
        self._depth = 0

    # -- messages ----------------------------------------------------------------------------
    def message(self, symbol, tag: str, *args) -> None:
        """Report `symbol::tag` with the text found for it (or for `General::tag`), `1`, `2` ...
        filled from args."""
        if self.definitions is not None:
            # an evaluation that reported a message is not marked evaluated: evaluated again,
            # it reports the message again
            self.definitions.version.changed()
        if isinstance(symbol, BaseElement):
            name = symbol.get_name() or str(symbol)
        elif symbol is None:
            name = "General"
        else:
            name = str(symbol)
        if not _is_tag(tag) and _is_tag(name) and not args:
            # A report given as (tag, text): file it under the builtin being evaluated.
            name, tag, text = self._current_head_name(), name, tag
        else:
            name = self._full_name(name)
            text = self._message_text(name, tag)
            if text is None:
                text = "-- Message text not found --" + "".join(
                    f" ({_message_argument_text(arg, self)})" for arg in args
                )
            else:
                text = self._filled(text, args)
        if not self._shown(name, tag):
            return
        self._show(f"{self._display_name(name)}::{tag}: {text}")
        if self._message_counts.get((name, tag)) == MESSAGE_REPEATS and self._stops():
            stopped = Expression(SymbolMessageName, Symbol(name), String(tag))
            text = self._filled(self._message_text(_GENERAL, "stop"), (stopped,))
            self._show(f"General::stop: {text}")

    def _shown(self, name: str, tag: str) -> bool:
        """Whether the message name::tag is shown: not Off, not silenced by a Quiet, not
        repeated too often. The Check scopes it reaches take note of it."""
        off = self.messages_off
        if off and ((name, tag) in off or (_GENERAL, tag) in off):
            return False
        for scope in reversed(self.message_scopes):
            if scope.covers(name, tag):
                if scope.quiet:
                    return False
                scope.reported = True
        key = (name, tag)
        count = self._message_counts.get(key, 0) + 1
        self._message_counts[key] = count
        return count <= MESSAGE_REPEATS or not self._stops()

    def _stops(self) -> bool:
        return (_GENERAL, "stop") not in self.messages_off

    def _show(self, report: str) -> None:
        self.messages.append(report)
        if self.on_message is not None:
            self.on_message(report)

    def _filled(self, text: str, args: tuple) -> str:
        """`text` with each placeholder `k` replaced by the text of argument k, in one pass, so
        that an argument's text is never taken for a placeholder."""

        def argument(match: re.Match) -> str:
            index = int(match.group(1))
            if 1 <= index <= len(args):
                return _message_argument_text(args[index - 1], self)
            return match.group(0)

        return _PLACEHOLDER.sub(argument, text)

    def print_line(self, text: str) -> None:
        """Show a line of output (what `Print` shows)."""
        if self.on_print is not None:
            self.on_print(text)
        else:
            print(text, flush=True)

    @staticmethod
    def _full_name(name: str) -> str:
        # Builtins and modules name the symbols of their messages by short System` names.
        return ensure_context(name)

    @staticmethod
    def _display_name(name: str) -> str:
        if name.startswith(("System`", "Global`")):
            return strip_context(name)
        return name

    def _current_head_name(self) -> str:
        current = self.current_expression
        if isinstance(current, Expression):
            name = current.get_head_name()
            if name:
                return name
        return "System`General"

    def _message_text(self, name: str, tag: str) -> str | None:
        definitions = self.definitions
        for owner in (name, "System`General"):
            if definitions is not None:
                text = definitions.get_message(owner, tag)
                if text is not None:
                    return text
            text = HOST_MESSAGES.get((owner, tag))
            if text is not None:
                return text
        return None

    # -- the entry ---------------------------------------------------------------------------
    @_with_definitions_in_use
    def evaluate(self, expr: BaseElement) -> BaseElement:
        """Evaluate `expr` to its final form. At the top level nothing escapes: the limits and
        Ctrl-C give `$Aborted` with their message, and an internal failure a message with the
        input left as it was."""
        if self._depth > 0:
            return expr.evaluate(self)
        self.read_limits()
        self._message_counts = {}
        self.message_scopes = []
        bound = self._memory_bound = watch_memory(self.memory_limit or math.inf)
        try:
            with python_stack_for(self.recursion_limit):
                return expr.evaluate(self)
        except (MemoryError, MemoryLimitExceeded):
            release(bound)
            self.message("General", "nomem")
            return SymbolAborted
        except (RecursionLimitExceeded, RecursionError) as exc:
            depth = exc.args[0] if isinstance(exc, RecursionLimitExceeded) and exc.args else None
            self.message(SymbolRecursionLimit, "reclim", depth or self.recursion_limit)
            return SymbolAborted
        except IterationLimitExceeded as exc:
            self.message(SymbolIterationLimit, "itlim", exc.args[0])
            return SymbolAborted
        except KeyboardInterrupt:
            return SymbolAborted
        except EvaluationInterrupt as exc:
            return exc.uncaught(self)
        except BrokenPipeError:
            raise
        except Exception as exc:  # noqa: BLE001 - the prompt must survive any failure
            self.message("General", "interr", expr, _describe_exception(exc))
            return expr
        finally:
            self._depth = 0
            self._memory_bound = None
            release(bound)

    def read_limits(self) -> None:
        """Take the limits from the values of `$RecursionLimit`, `$IterationLimit` and
        `$MaxMemory` (Infinity: no limit)."""
        self.recursion_limit = self._limit(SymbolRecursionLimit, DEFAULT_RECURSION_LIMIT)
        self.iteration_limit = self._limit(SymbolIterationLimit, DEFAULT_ITERATION_LIMIT)
        memory = self._limit(SymbolMaxMemory, DEFAULT_MAX_MEMORY or math.inf)
        self.memory_limit = None if memory == math.inf else memory
        if self._memory_bound is not None:
            # a setting made while the evaluation runs holds from now on
            self._memory_bound.limit = memory

    def _limit(self, symbol: Symbol, default: float) -> float:
        if self.definitions is None:
            return default
        for rule in self.definitions.get_ownvalues(symbol.name):
            try:
                value = rule.get_replace_value()
            except ValueError:
                continue
            limit = limit_value(value)
            if limit is not None:
                return limit
        return default

    # -- symbols -----------------------------------------------------------------------------
    def evaluate_symbol(self, symbol: Symbol) -> BaseElement:
        definitions = self.definitions
        if definitions is None:
            return symbol
        current = symbol
        iterations = 0
        while True:
            rules = definitions.get_ownvalues(current.name)
            if not rules:
                return current
            result = self._apply_rules(current, rules)
            if result is None:
                return current
            if type(result) is not Symbol:
                return result.evaluate(self)
            iterations += 1
            if iterations > self.iteration_limit:
                raise IterationLimitExceeded(self.iteration_limit)
            current = result

    # -- expressions -------------------------------------------------------------------------
    def evaluate_expression(self, expr: Expression) -> BaseElement:
        definitions = self.definitions
        if definitions is not None and expr._evaluated is definitions.version.current:
            return expr
        if self._depth >= self.recursion_limit:
            raise RecursionLimitExceeded(self.recursion_limit)
        self._depth += 1
        outer_options = self.options
        try:
            iterations = 0
            # the heads of the calls user definitions rewrote, outermost first: Return[v] in
            # the result ends them, as Return[v, h] does for a head h among them
            callers: list | None = None
            while True:
                options = getattr(expr, "options", None)
                if options:
                    # a rule that matched options gave this: its body reads them
                    self.options = options
                new, final = self._rewrite(expr)
                if final:
                    return _returned(new, callers) if callers else new
                rule = self._applied_rule
                if rule is not None and not rule.system:
                    if callers is None:
                        callers = []
                    callers.append(_called(expr))
                if not isinstance(new, Expression):
                    new = new.evaluate(self)
                    return _returned(new, callers) if callers else new
                iterations += 1
                if iterations > self.iteration_limit:
                    raise IterationLimitExceeded(self.iteration_limit)
                expr = new
        except RecursionError:
            # Python's own stack ran out first: the same end as the evaluator's limit.
            raise RecursionLimitExceeded(self._depth) from None
        finally:
            self._depth -= 1
            self.options = outer_options

    def _is_inert(self, expr: Expression) -> bool:
        """Whether evaluating `expr` certainly gives `expr` itself: data such as a list of
        numbers, or of such lists. Its head is a symbol with no values and no attribute that
        rewrites its elements, and every element is a number or string or inert in turn, with
        a head no rule of the enclosing expression can be attached to. A value stored in a
        symbol is then not walked again at every use, and shared parts are looked at once; a
        part marked evaluated under the current version is not looked into.

        When the answer is yes, every part looked at is inert too and is marked evaluated.
        When it is no, the part that is no data and those above it are marked so (see
        Version.rewritable): the evaluation of the elements, which asks again of each, does
        not walk them again. The parts wait on a list, not the Python stack, so data of any
        depth is looked at."""
        definitions = self.definitions
        version = definitions.version
        current = version.current
        rewritable = version.rewritable
        if rewritable is not None and expr._evaluated is rewritable:
            return False
        # (part, index in `looked` of the part it is an element of)
        pending: list = [(expr, -1)]
        looked: list = []
        above: list[int] = []
        seen: set[int] = set()
        while pending:
            part, parent = pending.pop()
            if not _inert_head(part, definitions):
                return _found_rewritable(part, parent, looked, above, version)
            index = len(looked)
            looked.append(part)
            above.append(parent)
            properties = part.elements_properties
            if properties is None:
                part._build_elements_properties()
                properties = part.elements_properties
            if properties.elements_fully_evaluated:
                # no element is a symbol or an expression: numbers and strings only
                continue
            for element in part.elements:
                if type(element) in _DATA_TYPES:
                    if id(element) in seen:
                        continue
                    mark = element._evaluated
                    if mark is current:
                        continue
                    if (rewritable is not None and mark is rewritable) or definitions.get_upvalues(
                        element.get_head_name()
                    ):
                        return _found_rewritable(None, index, looked, above, version)
                    # marked at once: should it not be inert, the answer is no anyway
                    seen.add(id(element))
                    pending.append((element, index))
                elif not isinstance(element, Atom) or type(element) is Symbol:
                    return _found_rewritable(None, index, looked, above, version)
        if version.current is current:
            for part in looked:
                part._evaluated = current
        return True

    def _rewrite(self, expr: Expression) -> tuple[BaseElement, bool]:
        """One step: the expression with evaluated parts and, when a rule applied, the rule's
        result (with False: it is to be evaluated again); otherwise the expression and True.

        The expression given back with True is marked with the definitions version when
        nothing changed the definitions (and no message was reported) during the step, outside
        the body of a rule with options: its elements are then evaluated under that version
        and no rule rewrites it, so evaluating it again would give it back."""
        definitions = self.definitions
        head = expr.head
        if definitions is not None:
            version = definitions.version
            current = version.current
            if expr._evaluated is current or self._is_inert(expr):
                self._applied_rule = None
                return expr, True
        new_head = head.evaluate(self)
        attributes = 0
        if type(new_head) is Symbol and definitions is not None:
            attributes = definitions.get_attributes(new_head.name)
        elif type(new_head) is Expression and new_head.head is SymbolFunction:
            attributes = _function_attributes(new_head)

        if attributes & A_HOLD_ALL_COMPLETE:
            pairs = None
            elements = expr.elements
        else:
            pairs = self._evaluate_elements(expr.elements, attributes)
            if not attributes & A_SEQUENCE_HOLD:
                pairs = _splice(pairs, lambda e: e.head is SymbolSequence)
            if attributes & A_FLAT:
                pairs = _splice(pairs, lambda e: e.head is new_head)
            elements = [element for element, _ in pairs]

        if attributes & A_LISTABLE and pairs is not None:
            threaded = self._thread(new_head, elements)
            if threaded is not None:
                self._applied_rule = None
                return threaded, False

        if attributes & A_ORDERLESS:
            order = sorted(range(len(elements)), key=lambda i: elements[i].element_order)
            elements = [elements[i] for i in order]
            if pairs is not None:
                pairs = [pairs[i] for i in order]

        if new_head is head and _same_items(elements, expr.elements):
            new = expr
        else:
            new = Expression(new_head, *elements)
            new.location = expr.location

        if definitions is not None:
            result = self._apply_definitions(new, new_head, elements, attributes)
            if result is not None:
                return result, False

        if pairs is not None and any(wrapper is not None for _, wrapper in pairs):
            # No rule used the unevaluated arguments: they keep their wrapper.
            kept = Expression(new_head, *(w if w is not None else e for e, w in pairs))
            kept.location = expr.location
            return kept, True
        if definitions is not None and version.current is current and self.options is None:
            new._evaluated = current
        return new, True

    def _evaluate_elements(self, elements, attributes: int) -> list:
        """(evaluated element, its Unevaluated wrapper or None) for each element."""
        pairs = []
        for index, element in enumerate(elements):
            held = attributes & (A_HOLD_FIRST if index == 0 else A_HOLD_REST)
            if isinstance(element, Expression) and element.head is SymbolUnevaluated:
                if len(element.elements) == 1 and not held:
                    pairs.append((element.elements[0], element))
                    continue
            if held and isinstance(element, Expression) and element.head is SymbolEvaluate:
                # Evaluate[e] in a held position: e is evaluated all the same
                pairs.append((element.evaluate(self), None))
            elif held or isinstance(element, Atom) and type(element) is not Symbol:
                pairs.append((element, None))
            else:
                pairs.append((element.evaluate(self), None))
        return pairs

    def _thread(self, head, elements) -> BaseElement | None:
        lengths = {len(e.elements) for e in elements if _is_list(e)}
        if not lengths:
            return None
        if len(lengths) > 1:
            self.message("Thread", "tdlen", Expression(head, *elements))
            return None
        (length,) = lengths
        items = []
        for i in range(length):
            items.append(Expression(head, *(e.elements[i] if _is_list(e) else e for e in elements)))
        return ListExpression(*items)

    def _apply_definitions(self, expr, head, elements, attributes: int):
        definitions = self.definitions
        # A rule for part of the elements of a Flat head applies to that part (f[a, b] := x
        # makes f[a, b, c] f[x, c]), as f[a, b, c] stands for f[f[a, b], c].
        fully = not attributes & A_FLAT
        if not attributes & A_HOLD_ALL_COMPLETE:
            seen = set()
            for element in elements:
                if isinstance(element, Expression) or type(element) is Symbol:
                    name = element.get_lookup_name()
                    if name in seen:
                        continue
                    seen.add(name)
                    rules = definitions.get_upvalues(name)
                    if rules:
                        result = self._apply_rules(expr, rules, fully, attributes)
                        if result is not None:
                            return result
        name = head.get_lookup_name() if type(head) is not Symbol else head.name
        rules = definitions.get_downvalues(name)
        if rules:
            return self._apply_rules(expr, rules, fully, attributes)
        return None

    def _apply_rules(
        self, expr, rules, fully: bool = True, attributes: int = 0
    ) -> BaseElement | None:
        """The result of the first rule that rewrites `expr` (whose head has `attributes`), or
        None. A rule that gives back the expression unchanged does not count; one that fails is
        reported and skipped. Of an indexed list, only the rules that may match are tried."""
        candidates = rules.candidates(expr, attributes) if type(rules) is RuleList else tuple(rules)
        for rule in candidates:
            previous = self.current_expression
            self.current_expression = expr
            try:
                result = rule.apply(expr, self, fully=fully)
            except _PASS_THROUGH:
                raise
            except Exception as exc:  # noqa: BLE001 - a failing builtin is reported, not fatal
                self.current_expression = previous
                self._report_failure(rule, expr, exc)
                continue
            self.current_expression = previous
            if result is None or result is expr:
                continue
            if not isinstance(result, BaseElement):
                self._report_failure(
                    rule, expr, TypeError(f"the result {result!r} is not an expression")
                )
                continue
            if result.sameQ(expr):
                continue
            self._applied_rule = rule
            return result
        return None

    def _report_failure(self, rule, expr, exc: Exception) -> None:
        owner = getattr(rule, "name", None) or expr.get_lookup_name()
        self.message(owner, "interr", expr, _describe_exception(exc))


def _inert_head(part, definitions) -> bool:
    """Whether the head of `part` lets it be inert data: a symbol that splices nothing, with no
    values and no attribute that rewrites elements."""
    head = part.head
    if type(head) is not Symbol or head.name in _SPLICING_HEADS:
        return False
    name = head.name
    if definitions.get_attributes(name) & _REWRITING_ATTRIBUTES:
        return False
    return not (definitions.get_ownvalues(name) or definitions.get_downvalues(name))


def _found_rewritable(part, parent: int, looked: list, above: list, version) -> bool:
    """False, for `Evaluation._is_inert`: `part` (None for looked[parent]) is no inert data,
    nor is any part it is within; each is marked so."""
    mark = version.rewritable_mark()
    if part is not None:
        part._evaluated = mark
    while parent >= 0:
        looked[parent]._evaluated = mark
        parent = above[parent]
    return False


def limit_value(value: BaseElement) -> float | None:
    """The limit `value` sets: a positive integer, or math.inf for Infinity (no limit); None
    for anything else."""
    if value is SymbolInfinity or (
        isinstance(value, Expression)
        and value.has_form("System`DirectedInfinity", 1)
        and value.elements[0].get_int_value() == 1
    ):
        return math.inf
    number = value.get_int_value()
    return number if number is not None and number > 0 else None


def _describe_exception(exc: Exception) -> str:
    text = str(exc)
    return f"{type(exc).__name__}: {text}" if text else type(exc).__name__


def returned_value(result: BaseElement) -> BaseElement | None:
    """v when `result` is Return[v] (Null for Return[]), else None."""
    if isinstance(result, Expression) and result.head is SymbolReturn:
        elements = result.elements
        if not elements:
            return SymbolNull
        if len(elements) == 1:
            return elements[0]
    return None


def _called(expr: Expression) -> BaseElement:
    """The symbol a call is made to: f for f[x] and for f[x][y]."""
    head = expr.head
    while isinstance(head, Expression):
        head = head.head
    return head


def _returned(result: BaseElement, callers: list) -> BaseElement:
    """What user definitions of the heads `callers` give for their evaluated result: v for
    Return[v] and for Return[v, h] with h among them, Null for Return[]."""
    value = returned_value(result)
    if value is not None:
        return value
    if result.has_form("System`Return", 2):
        target = result.elements[1]
        if any(target is head for head in callers):
            return result.elements[0]
    return result


def _function_attributes(function: Expression) -> int:
    """The attributes a pure function Function[params, body, attributes] is given."""
    if len(function.elements) != 3:
        return 0
    given = function.elements[2]
    names = given.elements if given.has_form("System`List", None) else (given,)
    flags = 0
    for name in names:
        if type(name) is Symbol:
            flags |= attribute_flag(strip_context(name.name)) or 0
    return flags


def _is_list(element) -> bool:
    return isinstance(element, Expression) and element.head is SymbolList


def _splice(pairs: list, test) -> list:
    if not any(isinstance(e, Expression) and test(e) for e, _ in pairs):
        return pairs
    spliced = []
    for element, wrapper in pairs:
        if isinstance(element, Expression) and test(element):
            spliced.extend((item, None) for item in element.elements)
        else:
            spliced.append((element, wrapper))
    return spliced


def _same_items(a, b) -> bool:
    return len(a) == len(b) and all(x is y for x, y in zip(a, b, strict=True))


def exact_integer_text() -> AbstractContextManager[None]:
    """While the block runs, integers of any number of digits convert to and from text, so that
    exact results such as 2000! can be read and shown (Python caps that at a few thousand digits
    by default); the cap in force before comes back afterwards."""
    return _int_digits.asking(0)


def _native_engine():
    """The C++ evaluation loop (norvex.core.evaluation.engine), which does what the methods
    evaluate_expression and evaluate_symbol above do; NORVEX_PURE_PYTHON=1 in the environment
    keeps those, the readable definition of the loop."""
    if os.environ.get("NORVEX_PURE_PYTHON", "") not in ("", "0"):
        return None
    from norvex.core.evaluation import engine

    return engine


_engine = _native_engine()
if _engine is not None:
    Evaluation.evaluate_expression = _engine.evaluate_expression  # type: ignore[method-assign]
    Evaluation.evaluate_symbol = _engine.evaluate_symbol  # type: ignore[method-assign]
