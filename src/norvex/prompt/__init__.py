"""The interactive prompt of the `norvex` command."""

from collections.abc import Callable

from norvex.prompt.loop import Prompt, Runner, print_message, terminal_width

__all__ = ["Prompt", "Runner", "print_message", "run_prompt", "terminal_width"]


def run_prompt(form: str, banner: str, prepare: Callable[[Runner], None] | None = None) -> None:
    """Open the prompt on the terminal until Ctrl-D, `Quit` or `Exit`; `prepare` is called with
    the prompt's runner first."""
    prompt = Prompt(form, width=terminal_width())
    if prepare is not None:
        prepare(prompt.runner)
    try:
        from norvex.prompt.editor import line_reader
    except ImportError:
        # without prompt_toolkit: plain lines, edited by readline where Python has it
        try:
            import readline  # noqa: F401 - input() edits lines once it is loaded
        except ImportError:
            pass
    else:
        prompt.read_line = line_reader(prompt.runner.session)
    print(banner + "\n")
    prompt.loop()
