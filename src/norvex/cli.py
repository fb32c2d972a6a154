"""The `norvex` command: evaluate inputs given with -e, read from a file, or typed at a prompt."""

import argparse
import os
import sys
from collections.abc import Callable

import norvex
from norvex.core.forms import FORMS
from norvex.core.parser import IncompleteInput, SyntaxError_
from norvex.core.symbols import BaseElement, SymbolNull

HISTORY_FILE = os.path.join(os.path.expanduser("~"), ".norvex_history")
HISTORY_LENGTH = 1000


def _argument_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="norvex",
        description=(
            "Evaluate expressions of the norvex language. With neither -e nor FILE, open a "
            "prompt (line editing, history in ~/.norvex_history; Ctrl-C aborts an evaluation, "
            "Ctrl-D leaves)."
        ),
        epilog="Example: norvex -e 'Sum[k, {k, 1, n}]' prints n (1 + n) / 2",
    )
    parser.add_argument(
        "-e",
        dest="inputs",
        action="append",
        default=[],
        metavar="EXPR",
        help="evaluate EXPR and print its result; may be repeated, all in one session",
    )
    parser.add_argument(
        "file", nargs="?", metavar="FILE", help="evaluate the inputs of FILE ('-' reads stdin)"
    )
    parser.add_argument(
        "--form",
        choices=[form for form in FORMS if form in ("FullForm", "InputForm", "OutputForm")],
        default="OutputForm",
        help="the form results are printed in (default: OutputForm)",
    )
    parser.add_argument("--version", action="version", version=f"norvex {norvex.__version__}")
    return parser


def _print_message(text: str) -> None:
    sys.stdout.flush()
    print(text, file=sys.stderr, flush=True)


def _print_syntax_error(error: SyntaxError_, source: str) -> None:
    sys.stdout.flush()
    print(f"norvex: {source}:", file=sys.stderr)
    print(error, file=sys.stderr, flush=True)


class _Runner:
    """Evaluates parsed inputs in one session and prints each result."""

    def __init__(self, form: str):
        from norvex.session import Session

        self.form = form
        self.session = Session(on_message=_print_message)

    def result_text(self, expr: BaseElement) -> str | None:
        """The text of the evaluated `expr`, None for Null. Never raises for a bad input."""
        try:
            result = self.session.evaluate_expression(expr)
            if result is SymbolNull:
                return None
            return self.session.format(result, self.form)
        except KeyboardInterrupt:
            return "$Aborted"
        except ValueError as exc:
            _print_message(f"norvex: cannot show the result: {exc}")
        except Exception as exc:  # noqa: BLE001 - one bad input must not end the session
            _print_message(f"norvex: internal error: {type(exc).__name__}: {exc}")
        return None

    def run_inputs(self, inputs: list[BaseElement]) -> None:
        for expr in inputs:
            text = self.result_text(expr)
            if text is not None:
                print(text, flush=True)


def _read_file(path: str) -> str:
    if path == "-":
        return sys.stdin.read()
    with open(path, encoding="utf-8") as file:
        return file.read()


def _run_batch(arguments: argparse.Namespace) -> int:
    """-e inputs, then the file: all read and parsed first, so that bad text runs nothing."""

    sources: list[tuple[str, str]] = [
        (f"-e input {index}", text) for index, text in enumerate(arguments.inputs, 1)
    ]
    if arguments.file is not None:
        try:
            sources.append((arguments.file, _read_file(arguments.file)))
        except (OSError, UnicodeDecodeError) as error:
            print(f"norvex: cannot read {arguments.file}: {error}", file=sys.stderr)
            return 1
    runner = _Runner(arguments.form)
    batches = []
    for source, text in sources:
        try:
            batches.append(runner.session.parse(text))
        except SyntaxError_ as error:
            _print_syntax_error(error, source)
            return 1
    for inputs in batches:
        runner.run_inputs(inputs)
    return 0


class Prompt:
    """The interactive loop: In[n]:= prompts, inputs over several lines while brackets are
    open, Out[n]= results. `read_line(prompt)` gives a line or raises EOFError."""

    def __init__(
        self,
        form: str,
        read_line: Callable[[str], str] = input,
        remember: Callable[[list[str]], None] | None = None,
    ):
        self.runner = _Runner(form)
        self.read_line = read_line
        # called with the lines of each input read over several lines
        self.remember = remember

    def read_input(self) -> list[BaseElement] | None:
        """The inputs of the next complete text, None at the end of input."""
        session = self.runner.session
        prompt = f"In[{session.line_number + 1}]:= "
        lines: list[str] = []
        while True:
            try:
                line = self.read_line(prompt if not lines else " " * len(prompt))
            except EOFError:
                return None
            lines.append(line)
            text = "\n".join(lines)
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
                text = self.runner.result_text(expr)
                if text is not None:
                    label = f"Out[{session.line_number}]= "
                    indent = "\n" + " " * len(label)
                    print(label + text.replace("\n", indent) + "\n", flush=True)


def _start_line_editing() -> None:
    try:
        import readline
    except ImportError:
        return
    readline.set_history_length(HISTORY_LENGTH)
    try:
        readline.read_history_file(HISTORY_FILE)
    except OSError:
        pass


def _remember_as_one_entry(lines: list[str]) -> None:
    """Replace the history entries of the lines of one input by a single entry, so that the
    up arrow brings the whole input back. Inside brackets a line end is a space."""
    import readline

    # readline keeps the lines that were not empty
    typed = [line.strip() for line in lines if line]
    length = readline.get_current_history_length()
    if length < len(typed):
        return
    for position in range(length - 1, length - 1 - len(typed), -1):
        readline.remove_history_item(position)
    readline.add_history(" ".join(line for line in typed if line))


def _save_history() -> None:
    try:
        import readline

        readline.write_history_file(HISTORY_FILE)
    except (ImportError, OSError):
        pass


def _run_prompt(arguments: argparse.Namespace) -> int:
    _start_line_editing()
    print(f"norvex {norvex.__version__}  (Ctrl-D leaves, Ctrl-C aborts an evaluation)\n")
    try:
        remember = _remember_as_one_entry if "readline" in sys.modules else None
        Prompt(arguments.form, remember=remember).loop()
    finally:
        _save_history()
    return 0


def _inputs_attached(argv: list[str]) -> list[str]:
    """`argv` with each text after -e attached to it (-e TEXT as -eTEXT), so that an input
    beginning with "-" (-e '-x') is taken as the input, not as an option."""
    result = []
    index = 0
    while index < len(argv):
        argument = argv[index]
        if argument == "-e" and index + 1 < len(argv) and argv[index + 1]:
            result.append("-e" + argv[index + 1])
            index += 2
            continue
        if argument == "--":
            result.extend(argv[index:])
            break
        result.append(argument)
        index += 1
    return result


def main(argv: list[str] | None = None) -> int:
    """Run the command with `argv` (default: the process arguments); gives the exit code."""
    argv = sys.argv[1:] if argv is None else argv
    arguments = _argument_parser().parse_args(_inputs_attached(argv))
    try:
        if arguments.inputs or arguments.file is not None:
            return _run_batch(arguments)
        if not sys.stdin.isatty():
            arguments.file = "-"
            return _run_batch(arguments)
        return _run_prompt(arguments)
    except KeyboardInterrupt:
        # Ctrl-C outside an evaluation (while the builtins load, say) just ends the command.
        return 130
    except BrokenPipeError:
        # The reader of the output went away (norvex FILE | head): stop quietly.
        sys.stdout = open(os.devnull, "w")  # noqa: SIM115 - replaces the closed stream for good
        return 141


if __name__ == "__main__":
    sys.exit(main())
