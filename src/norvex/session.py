"""A session: definitions and an evaluation kept across inputs, for embedding and the prompt."""

import functools
from collections.abc import Callable

from norvex.core.atoms import Integer
from norvex.core.evaluation.evaluator import exact_integer_text, python_stack_for
from norvex.core.expression import Expression
from norvex.core.forms import format_expr
from norvex.core.parser import parse_all
from norvex.core.symbols import BaseElement, SymbolNull
from norvex.core.systemsymbols import SymbolOut


def _as_a_session_runs(method: Callable) -> Callable:
    """`method` with what Python needs to read, evaluate and show deep expressions and long
    integers in force while it runs, and the interpreter's own settings back afterwards."""

    @functools.wraps(method)
    def run(self, *args, **kwargs):
        with exact_integer_text(), python_stack_for(self.evaluation.recursion_limit):
            return method(self, *args, **kwargs)

    return run


class Session:
    """Evaluates input texts one after another with shared definitions.

    >>> session = Session()
    >>> session.run("Sum[k, {k, 1, n}]")
    'n (1 + n) / 2'

    Each input gets the next number n (In[n], Out[n]); `%`, `%%` and `%n` in an input stand
    for earlier results. `messages` holds the messages ("Symbol::tag: text") reported while
    the last `evaluate` or `evaluate_expression` call ran; `on_message`, when given, is also
    called with each message as it is reported.
    """

    def __init__(self, on_message: Callable[[str], None] | None = None):
        from norvex.core.evaluation import Evaluation
        from norvex.core.evaluation.definitions import Definitions

        self.definitions = Definitions(add_builtin=True)
        self.evaluation = Evaluation(self.definitions, on_message=on_message)
        self.messages: list[str] = []
        self.line_number = 0
        self.outputs: dict[int, BaseElement] = {}

    @_as_a_session_runs
    def parse(self, text: str) -> list[BaseElement]:
        """The inputs of `text`, in order. Raises `norvex.core.parser.SyntaxError_`."""
        return parse_all(text, self.definitions)

    @_as_a_session_runs
    def evaluate_expression(self, expr: BaseElement) -> BaseElement:
        """Evaluate one input as the next numbered line."""
        self.line_number += 1
        start = len(self.evaluation.messages)
        result = self.evaluation.evaluate(self._with_outputs(expr))
        self.outputs[self.line_number] = result
        self.messages = self.evaluation.messages[start:]
        return result

    def evaluate(self, text: str) -> BaseElement:
        """Evaluate every input of `text`; the result of the last (Null when there is none)."""
        start = len(self.evaluation.messages)
        result = SymbolNull
        for expr in self.parse(text):
            result = self.evaluate_expression(expr)
        self.messages = self.evaluation.messages[start:]
        return result

    @_as_a_session_runs
    def format(self, expr: BaseElement, form: str = "OutputForm") -> str:
        """The text of `expr` in `form` (FullForm, InputForm, OutputForm ...)."""
        return format_expr(expr, form, self.evaluation)

    def run(self, text: str, form: str = "OutputForm") -> str | None:
        """Evaluate `text` and give the text of the result, or None when it is Null."""
        result = self.evaluate(text)
        if result is SymbolNull:
            return None
        return self.format(result, form)

    def _with_outputs(self, expr: BaseElement) -> BaseElement:
        """`expr` with Out[], Out[-k] and Out[n] replaced by the results they name."""
        if not isinstance(expr, Expression):
            return expr
        if expr.head is SymbolOut and len(expr.elements) <= 1:
            if not expr.elements:
                index = self.line_number - 1
            elif type(expr.elements[0]) is Integer:
                index = expr.elements[0].value
                if index < 0:
                    index += self.line_number
            else:
                return expr
            return self.outputs.get(index, expr)
        head = self._with_outputs(expr.head)
        elements = [self._with_outputs(element) for element in expr.elements]
        if head is expr.head and all(
            new is old for new, old in zip(elements, expr.elements, strict=True)
        ):
            return expr
        return Expression(head, *elements)
