"""The interactive prompt of the `norvex` command."""

from norvex.prompt.loop import Prompt, Runner, print_message, terminal_width

__all__ = ["Prompt", "Runner", "print_message", "run_prompt", "terminal_width"]


def run_prompt(form: str, banner: str) -> None:
    """Open the prompt on the terminal until Ctrl-D, `Quit` or `Exit`."""
    from norvex.prompt.editor import line_reader

    prompt = Prompt(form, width=terminal_width())
    prompt.read_line = line_reader(prompt.runner.session)
    print(banner + "\n")
    prompt.loop()
