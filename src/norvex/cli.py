"""The `norvex` command: evaluate inputs given with -e, read from a file, or typed at a prompt."""

import argparse
import os
import sys

import norvex
from norvex.core.forms import FORMS
from norvex.core.parser import SyntaxError_
from norvex.prompt import Prompt, Runner, terminal_width

__all__ = ["Prompt", "main"]


def _argument_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="norvex",
        description=(
            "Evaluate expressions of the norvex language. With neither -e nor FILE, open a "
            "prompt (multi-line editing, Tab completion, ?Name for help, history in "
            "~/.norvex_history; Ctrl-C aborts an evaluation, Ctrl-D or Quit[] leaves)."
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
        choices=[
            form
            for form in FORMS
            if form in ("FullForm", "InputForm", "OutputForm", "TeXForm", "MathMLForm")
        ],
        default="OutputForm",
        help="the form results are printed in (default: OutputForm)",
    )
    parser.add_argument(
        "--max-memory",
        type=_memory_size,
        default=None,
        metavar="SIZE",
        help=(
            "the memory an evaluation may take before it is aborted, in bytes or with K, M or G "
            "(default: half of the machine's memory; $MaxMemory in the session)"
        ),
    )
    parser.add_argument("--version", action="version", version=f"norvex {norvex.__version__}")
    return parser


_SIZE_UNITS = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30, "T": 1 << 40}


def _memory_size(text: str) -> int:
    """The bytes of a size such as 500M, 2G or 1000000."""
    number, unit = text.strip(), ""
    if number[-1:].upper() in _SIZE_UNITS:
        number, unit = number[:-1], number[-1].upper()
    try:
        size = float(number) * _SIZE_UNITS[unit]
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a size: {text!r}") from None
    if not 0 < size < 1 << 62:
        raise argparse.ArgumentTypeError(f"not a size: {text!r}")
    return int(size)


def _limit_memory(runner: Runner, size: int | None) -> None:
    """Cap the memory of the session's evaluations at `size` (the default cap when None), and
    the address space of the process with it."""
    from norvex.core.evaluation.evaluator import DEFAULT_MAX_MEMORY
    from norvex.core.evaluation.memory import cap_address_space

    if size is not None:
        runner.session.limit_memory(size)
    cap_address_space(size or DEFAULT_MAX_MEMORY)


def _print_syntax_error(error: SyntaxError_, source: str) -> None:
    sys.stdout.flush()
    print(f"norvex: {source}:", file=sys.stderr)
    print(error, file=sys.stderr, flush=True)


def _read_file(path: str) -> str:
    if path == "-":
        return sys.stdin.read()
    with open(path, encoding="utf-8") as file:
        return file.read()


def _run_batch(arguments: argparse.Namespace) -> int:
    """-e inputs, then the file, in one session. A text with a syntax error runs nothing of
    its own, the others still run; the exit code is then 1 (`Quit[n]` exits with n)."""
    from norvex.help import help_request

    sources: list[tuple[str, str]] = [
        (f"-e input {index}", text) for index, text in enumerate(arguments.inputs, 1)
    ]
    if arguments.file is not None:
        try:
            sources.append((arguments.file, _read_file(arguments.file)))
        except (OSError, UnicodeDecodeError) as error:
            print(f"norvex: cannot read {arguments.file}: {error}", file=sys.stderr)
            return 1
    runner = Runner(arguments.form, terminal_width())
    _limit_memory(runner, arguments.max_memory)
    failed = False
    for source, text in sources:
        request = help_request(text, runner.session.definitions)
        if request is not None:
            runner.run_inputs([request])
            continue
        try:
            inputs = runner.session.parse(text)
        except SyntaxError_ as error:
            _print_syntax_error(error, source)
            failed = True
            continue
        runner.run_inputs(inputs)
    return 1 if failed else 0


def _run_prompt(arguments: argparse.Namespace) -> int:
    from norvex.prompt import run_prompt

    run_prompt(
        arguments.form,
        f"norvex {norvex.__version__}  (?Name: help, Tab: complete, Ctrl-C: abort, Quit[]: leave)",
        lambda runner: _limit_memory(runner, arguments.max_memory),
    )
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
    _usable_streams()
    arguments = _argument_parser().parse_args(_inputs_attached(argv))
    try:
        if arguments.inputs or arguments.file is not None:
            return _run_batch(arguments)
        if not sys.stdin.isatty():
            arguments.file = "-"
            return _run_batch(arguments)
        return _run_prompt(arguments)
    except SystemExit as leaving:
        # Quit[code] or Exit[code] in an input
        return leaving.code if isinstance(leaving.code, int) else 0
    except KeyboardInterrupt:
        # Ctrl-C outside an evaluation (while the builtins load, say) just ends the command.
        return 130
    except BrokenPipeError:
        # The reader of the output went away (norvex FILE | head): stop quietly.
        sys.stdout = open(os.devnull, "w")  # noqa: SIM115 - replaces the closed stream for good
        return 141
    except OSError as error:
        # standard output cannot take the results (a full disk, > /dev/full)
        sys.stdout = open(os.devnull, "w")  # noqa: SIM115 - as above
        print(f"norvex: cannot write the results: {error.strerror or error}", file=sys.stderr)
        return 1


def _usable_streams() -> None:
    """A standard stream closed before the command started (<&-, >&-, 2>&-) reads as empty and
    takes writes to nowhere, so that the other streams still work."""
    if sys.stdin is None:
        sys.stdin = open(os.devnull)  # noqa: SIM115 - stands for the stream for good
    for name in ("stdout", "stderr"):
        if getattr(sys, name) is None:
            setattr(sys, name, open(os.devnull, "w"))  # noqa: SIM115 - as above


if __name__ == "__main__":
    sys.exit(main())
