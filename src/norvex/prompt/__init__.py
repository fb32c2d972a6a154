"""The interactive prompt of the `norvex` command."""

from norvex.prompt.loop import Prompt, Runner, print_message, terminal_width

__all__ = ["Prompt", "Runner", "print_message", "run_prompt", "terminal_width"]


def run_prompt(form: str, banner: str) -> None:
    """Open the prompt on the terminal until Ctrl-D, `Quit` or `Exit`."""
    prompt = Prompt(form, width=terminal_width())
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
