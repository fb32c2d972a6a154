"""The interactive loop and the runner that evaluates inputs and prints their results."""

import os
import shutil
import sys
import tempfile
from collections.abc import Callable

from norvex.core.evaluation.evaluator import HOST_MESSAGES
from norvex.core.parser import IncompleteInput, SyntaxError_
from norvex.core.symbols import BaseElement, SymbolNull
from norvex.help import help_request
from norvex.prompt.continuation import OpenInput
from norvex.prompt.wrap import break_lines
from norvex.session import output_form_of


def print_message(text: str) -> None:
    """Show a message on standard error; when that stream cannot be written (closed, full),
    messages are dropped from then on and results still go to standard output."""
    sys.stdout.flush()
    try:
        print(text, file=sys.stderr, flush=True)
    except OSError:
        sys.stderr = open(os.devnull, "w")  # noqa: SIM115 - replaces the stream for good


def terminal_width() -> int:
    """The width to break results at: the terminal's, 0 (no breaking) when output is not a
    terminal, so that scripts and pipes see each result on one line."""
    if not sys.stdout.isatty():
        return 0
    return shutil.get_terminal_size().columns


class Runner:
    """Evaluates parsed inputs in one session and prints each result, broken at `width`."""

    def __init__(self, form: str, width: int = 0):
        from norvex.session import Session

        self.form = form
        self.width = width
        self.session = Session(on_message=print_message)
        # the output form that wrapped the last result shown, None when none did
        self.form_shown: str | None = None

    def result_text(self, expr: BaseElement, indent: int = 0) -> str | None:
        """The text of the evaluated `expr`, None for Null. Never raises for a bad input;
        `form_shown` is then the output form the result was wrapped in, else None."""
        self.form_shown = None
        try:
            result = self.session.evaluate_expression(expr)
            if result is SymbolNull:
                return None
            self.form_shown = output_form_of(result)
            return break_lines(self.session.format(result, self.form), self.width - indent)
        except KeyboardInterrupt:
            return "$Aborted"
        except MemoryError:
            # the result is too big to be shown: the session goes on without it
            print_message(f"General::nomem: {HOST_MESSAGES[('System`General', 'nomem')]}")
            return "$Aborted"
        except ValueError as exc:
            print_message(f"norvex: cannot show the result: {exc}")
        except BrokenPipeError:
            raise  # no reader is left: the command ends
        except Exception as exc:  # noqa: BLE001 - one bad input must not end the session
            print_message(f"norvex: internal error: {type(exc).__name__}: {exc}")
        return None

    def run_inputs(self, inputs: list[BaseElement]) -> None:
        for expr in inputs:
            text = self.result_text(expr)
            if text is not None:
                print(text, flush=True)


class Prompt:
    """The interactive loop: In[n]:= prompts, inputs over several lines while brackets are
    open, Out[n]= results. `read_line(prompt)` gives a line (or a whole input) or raises
    EOFError; `?Name` asks for help."""

    def __init__(
        self,
        form: str,
        read_line: Callable[[str], str] = input,
        remember: Callable[[list[str]], None] | None = None,
        width: int = 0,
    ):
        self.runner = Runner(form, width)
        self.read_line = read_line
        # called with the lines of each input read over several lines
        self.remember = remember
        # where pictures of graphics results go, made with the first one
        self.pictures: str | None = None

    def picture_file(self, result) -> str | None:
        """The PNG file a graphics result is drawn into (a folder of this prompt's own, one file
        per output line), None for anything else or when it cannot be drawn."""
        try:
            from norvex.graphics.render import is_picture, to_png
        except ImportError:  # the plot extra is not installed: the text is all there is
            return None
        if result is None or not is_picture(result):
            return None
        if self.pictures is None:
            self.pictures = tempfile.mkdtemp(prefix="norvex-pictures-")
        path = os.path.join(self.pictures, f"Out-{self.runner.session.line_number}.png")
        try:
            with open(path, "wb") as stream:
                stream.write(to_png(result))
        except (OSError, ValueError) as error:
            print_message(f"norvex: cannot draw the picture: {error}")
            return None
        return path

    def read_input(self) -> list[BaseElement] | None:
        """The inputs of the next complete text, None at the end of input."""
        session = self.runner.session
        prompt = f"In[{session.line_number + 1}]:= "
        lines: list[str] = []
        open_input = OpenInput()
        while True:
            try:
                line = self.read_line(prompt if not lines else " " * len(prompt))
            except EOFError:
                return None
            lines.append(line)
            text = "\n".join(lines)
            request = help_request(text, session.definitions)
            if request is not None:
                return [request]
            if open_input.is_open(text):
                continue
            try:
                inputs = session.parse(text)
            except IncompleteInput:
                continue
            except SyntaxError_ as error:
                print(f"{error}\n", file=sys.stderr, flush=True)
                inputs = []
            if len(lines) > 1 and self.remember is not None:
                self.remember(lines)
            return inputs

    def loop(self) -> None:
        session = self.runner.session
        while True:
            try:
                inputs = self.read_input()
            except KeyboardInterrupt:
                # Ctrl-C while typing drops what was typed.
                print()
                continue
            if inputs is None:
                print()
                return
            for expr in inputs:
                label = f"Out[{session.line_number + 1}]= "
                text = self.runner.result_text(expr, len(label))
                if text is not None:
                    form = self.runner.form_shown
                    shown_in = f"//{form}" if form else ""
                    label = f"Out[{session.line_number}]{shown_in}= "
                    indent = "\n" + " " * len(label)
                    print(label + text.replace("\n", indent), flush=True)
                    picture = self.picture_file(session.outputs.get(session.line_number))
                    if picture:
                        print(" " * len(label) + f"(picture: {picture})", flush=True)
                    print(flush=True)
