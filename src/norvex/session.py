"""A session: definitions and an evaluation kept across inputs, for embedding and the prompt."""

import collections
import functools
import math
import os
import sys
import threading
from collections.abc import Callable

from norvex.core.atoms import Integer
from norvex.core.evaluation.evaluator import (
    SymbolMaxMemory,
    exact_integer_text,
    python_stack_for,
)
from norvex.core.expression import Expression
from norvex.core.forms import format_expr
from norvex.core.parser import parse_all
from norvex.core.symbols import BaseElement, Symbol, SymbolNull
from norvex.core.systemsymbols import SymbolInfinity

IN, OUT, LINE = "System`In", "System`Out", "System`$Line"
SymbolIn, SymbolOut, SymbolLine = Symbol(IN), Symbol(OUT), Symbol(LINE)
HISTORY_LENGTH = "System`$HistoryLength"
# A result wrapped in one of these shows in the form; Out keeps what it wraps.
OUTPUT_FORM_WRAPPERS = frozenset(
    "System`" + name
    for name in (
        "FullForm", "InputForm", "OutputForm", "StandardForm", "TraditionalForm", "TeXForm",
        "MathMLForm", "MatrixForm", "TableForm", "NumberForm", "ScientificForm", "BaseForm",
        "Short", "Shallow",
    )
)  # fmt: skip
# An input that is one of these symbols alone ends the session, as their call with no
# arguments does.
_LEAVING = (Symbol("System`Quit"), Symbol("System`Exit"))

# What Session.evaluate takes: the text of inputs, an expression, or a SymPy object.
Input = object


# The classes every part of the evaluator (and the native modules) tells expressions apart by.
# Once one of their modules is loaded again (importlib.reload) there are two classes of each
# name and no session evaluates right any more: a session says so rather than give wrong
# results.
_CORE_CLASSES = (
    ("norvex.core.element", "BaseElement", BaseElement),
    ("norvex.core.symbols", "Symbol", Symbol),
    ("norvex.core.expression", "Expression", Expression),
)


class ModulesReloaded(RuntimeError):
    """A module of norvex's core was loaded again after sessions were made."""


def _check_core_classes() -> None:
    for module_name, name, cls in _CORE_CLASSES:
        module = sys.modules.get(module_name)
        if module is not None and vars(module).get(name) is not cls:
            raise ModulesReloaded(
                f"{module_name} was loaded again (importlib.reload): norvex cannot evaluate in "
                "this process any more; start a new one"
            )


def _as_a_session_runs(method: Callable) -> Callable:
    """`method` run by one thread of the process at a time (a session is one line of work:
    two threads that share it take turns, each input whole), with what Python needs to read,
    evaluate and show deep expressions and long integers in force while it runs, and the
    interpreter's own settings back afterwards."""

    @functools.wraps(method)
    def run(self, *args, **kwargs):
        _check_core_classes()
        with self._turn(), exact_integer_text(), python_stack_for(self.evaluation.recursion_limit):
            return method(self, *args, **kwargs)

    return run


class Session:
    """Evaluates input texts one after another with shared definitions.

    >>> session = Session()
    >>> session.run("Sum[k, {k, 1, n}]")
    'n (1 + n) / 2'

    Each input gets the next number n: `In[n]` gives it again and `Out[n]` (`%n`) its result;
    `%`, `%%` and `$Line` work as at the prompt. `messages` holds the messages
    ("Symbol::tag: text") reported while the last `evaluate` or `evaluate_expression` call
    ran; `on_message`, when given, is also called with each message as it is reported, and
    `on_print` with each line `Print` shows (else it goes to standard output).
    """

    def __init__(
        self,
        on_message: Callable[[str], None] | None = None,
        on_print: Callable[[str], None] | None = None,
    ):
        from norvex.core.evaluation import Evaluation
        from norvex.core.evaluation.definitions import Definitions

        self.definitions = Definitions(add_builtin=True)
        self.evaluation = Evaluation(self.definitions, on_message=on_message, on_print=on_print)
        self.messages: list[str] = []
        self.line_number = 0
        self.outputs: dict[int, BaseElement] = {}
        self._lock = threading.RLock()
        self._lock_pid = os.getpid()
        # (line, its In rule, its Out rule) of the lines kept, oldest first
        self._history: collections.deque = collections.deque()

    def _turn(self) -> threading.RLock:
        """The lock a thread holds while it works in this session. A child process made by
        os.fork has a new one: the thread that held the parent's may not be there."""
        if self._lock_pid != os.getpid():
            self._lock = threading.RLock()
            self._lock_pid = os.getpid()
        return self._lock

    @_as_a_session_runs
    def parse(self, text: str) -> list[BaseElement]:
        """The inputs of `text`, in order. Raises `norvex.core.parser.SyntaxError_`."""
        return parse_all(text, self.definitions)

    @_as_a_session_runs
    def evaluate_expression(self, expr: BaseElement) -> BaseElement:
        """Evaluate one input as the next numbered line. `Quit[code]` raises SystemExit."""
        from norvex.core.rules import Rule

        if expr in _LEAVING:
            raise SystemExit(0)
        self.line_number = self._line_setting() + 1
        line = Integer(self.line_number)
        self._set_line(line)
        given = Rule(Expression(SymbolIn, line), expr)
        self.definitions.add_rule(IN, given)
        # the evaluation's list holds this input's messages only: a long session keeps none
        self.evaluation.messages = []
        result = self.evaluation.evaluate(expr)
        kept = unwrapped(result)
        self.outputs[self.line_number] = kept
        out = Rule(Expression(SymbolOut, line), kept)
        self.definitions.add_rule(OUT, out)
        self._history.append((self.line_number, given, out))
        self._forget_lines()
        self.messages = self.evaluation.messages
        return result

    def evaluate(self, source: Input) -> BaseElement:
        """Evaluate every input of the text `source` and give the result of the last (Null
        when there is none); `source` may also be one expression, or a SymPy object."""
        if not isinstance(source, str):
            return self.evaluate_expression(_as_element(source))
        with self._turn():
            messages: list[str] = []
            result: BaseElement = SymbolNull
            for expr in self.parse(source):
                result = self.evaluate_expression(expr)
                messages.extend(self.messages)
            self.messages = messages
            return result

    @_as_a_session_runs
    def format(self, expr: BaseElement, form: str = "OutputForm") -> str:
        """The text of `expr` in `form` (FullForm, InputForm, OutputForm, TeXForm ...)."""
        return format_expr(expr, form, self.evaluation)

    def run(self, text: str, form: str = "OutputForm") -> str | None:
        """Evaluate `text` and give the text of the result, or None when it is Null."""
        with self._turn():
            result = self.evaluate(text)
            if result is SymbolNull:
                return None
            return self.format(result, form)

    def limit_memory(self, size: float) -> None:
        """Cap the memory the process may hold while this session evaluates at `size` bytes
        (math.inf: no cap), as `$MaxMemory = size` does."""
        from norvex.core.rules import Rule

        value = SymbolInfinity if size == math.inf else Integer(int(size))
        definition = self.definitions.get_definition("System`$MaxMemory")
        assert definition is not None  # made when missing
        definition.ownvalues = [Rule(SymbolMaxMemory, value)]
        self.evaluation.read_limits()

    def _forget_lines(self) -> None:
        """Keep the In and Out of the last `$HistoryLength` lines only."""
        length = self._history_length()
        history = self._history
        if len(history) <= length:
            return
        gone_in, gone_out = set(), set()
        while len(history) > length:
            line, given, out = history.popleft()
            self.outputs.pop(line, None)
            gone_in.add(id(given))
            gone_out.add(id(out))
        for name, gone in ((IN, gone_in), (OUT, gone_out)):
            definition = self.definitions.get_definition(name)
            assert definition is not None
            definition.downvalues = [r for r in definition.downvalues if id(r) not in gone]

    def _history_length(self) -> float:
        """`$HistoryLength`: a number of lines, math.inf for Infinity or a setting of no use."""
        for rule in self.definitions.get_ownvalues(HISTORY_LENGTH):
            value = getattr(rule, "replace", None)
            if type(value) is Integer and value.value >= 0:
                return value.value
        return math.inf

    def _line_setting(self) -> int:
        """The number of the last line: `$Line` as the last input left it (a user may set it)."""
        for rule in self.definitions.get_ownvalues(LINE):
            value = getattr(rule, "replace", None)
            if type(value) is Integer and value.value >= 0:
                return value.value
        return self.line_number

    def _set_line(self, line: Integer) -> None:
        from norvex.core.rules import Rule

        definition = self.definitions.get_definition(LINE)
        assert definition is not None  # made when missing
        definition.ownvalues = [Rule(SymbolLine, line)]


def output_form_of(result: BaseElement) -> str | None:
    """The short name of the output form `result` is wrapped in, None when it is not."""
    if isinstance(result, Expression) and result.elements:
        name = result.get_head_name()
        if name in OUTPUT_FORM_WRAPPERS:
            return name[len("System`") :]
    return None


def unwrapped(result: BaseElement) -> BaseElement:
    """`result` without its output form wrapper: what `Out` keeps."""
    if output_form_of(result) is not None:
        assert isinstance(result, Expression)
        return result.elements[0]
    return result


def _as_element(source: object) -> BaseElement:
    if isinstance(source, BaseElement):
        return source
    from norvex.core.convert.sympy import from_sympy

    return from_sympy(source)
