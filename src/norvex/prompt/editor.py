"""The line editor of the prompt, on prompt_toolkit: a whole input is edited at once over
several lines, coloured by the language's lexer, with the matching bracket shown, Tab
completion of names, and history kept in ~/.norvex_history as each input is accepted (Up
brings back the inputs that begin as the typed text does, Ctrl-R searches)."""

import os

from prompt_toolkit import PromptSession
from prompt_toolkit.completion import CompleteEvent, Completer, Completion
from prompt_toolkit.document import Document
from prompt_toolkit.history import FileHistory
from prompt_toolkit.key_binding import KeyBindings
from prompt_toolkit.layout.processors import HighlightMatchingBracketProcessor
from prompt_toolkit.lexers import PygmentsLexer

from norvex.core.parser import IncompleteInput, SyntaxError_
from norvex.help import help_request
from norvex.prompt.completion import completions, word_before
from norvex.prompt.continuation import OpenInput
from norvex.prompt.lexer import NorvexLexer

HISTORY_FILE = os.path.join(os.path.expanduser("~"), ".norvex_history")


class _History(FileHistory):
    """The history file; a file that cannot be read or written leaves the history to this
    session alone rather than ending it."""

    def load_history_strings(self):
        try:
            yield from super().load_history_strings()
        except OSError:
            return

    def store_string(self, string: str) -> None:
        try:
            super().store_string(string)
        except OSError:
            pass


class NameCompleter(Completer):
    """Completes the name before the cursor from the session's definitions, with each
    builtin's summary beside it in the menu."""

    def __init__(self, session):
        self.session = session

    def get_completions(self, document: Document, complete_event: CompleteEvent):
        prefix = word_before(document.text_before_cursor)
        definitions = self.session.definitions
        for name in completions(definitions, prefix):
            definition = definitions.get_definition(definitions.lookup_name(name), create=False)
            meta = definition.summary_text if definition is not None else ""
            yield Completion(name, start_position=-len(prefix), display_meta=meta)


def _is_complete(session, text: str, open_input: OpenInput | None = None) -> bool:
    """Whether Enter ends the input: it parses (or fails for good), no bracket is open.
    With `open_input` following the input, an open bracket, string or comment is found
    without parsing the whole text again."""
    if not text.strip() or help_request(text, session.definitions) is not None:
        return True
    if open_input is not None and open_input.is_open(text):
        return False
    try:
        session.parse(text)
    except IncompleteInput:
        return False
    except SyntaxError_:
        return True
    return True


def _key_bindings(session) -> KeyBindings:
    bindings = KeyBindings()
    open_input = OpenInput()

    @bindings.add("enter")
    def _(event):
        buffer = event.current_buffer
        if buffer.complete_state is not None and buffer.complete_state.current_completion:
            buffer.apply_completion(buffer.complete_state.current_completion)
        elif _is_complete(session, buffer.text, open_input):
            buffer.validate_and_handle()
        else:
            buffer.insert_text("\n")

    @bindings.add("escape", "enter")
    def _(event):
        event.current_buffer.insert_text("\n")

    return bindings


def line_reader(session):
    """A `read_line(prompt)` for `norvex.prompt.Prompt` that gives whole inputs."""
    system = {
        name[len("System`") :] for name in session.definitions.names() if name.startswith("System`")
    }
    lexer = type("SessionLexer", (NorvexLexer,), {"builtin_names": frozenset(system)})
    editor: PromptSession = PromptSession(
        history=_History(HISTORY_FILE),
        lexer=PygmentsLexer(lexer),
        completer=NameCompleter(session),
        key_bindings=_key_bindings(session),
        input_processors=[HighlightMatchingBracketProcessor(chars="[](){}")],
        multiline=True,
        enable_history_search=True,
        complete_while_typing=False,
    )

    def read_line(prompt: str) -> str:
        width = len(prompt)
        return editor.prompt(prompt, prompt_continuation=lambda *_: " " * width)

    return read_line
