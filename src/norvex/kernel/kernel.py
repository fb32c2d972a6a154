"""A Jupyter kernel on ipykernel: the cells of a notebook evaluate in one session."""

from ipykernel.kernelbase import Kernel

import norvex
from norvex.core.convert.python import GRAPHICS_HEADS
from norvex.core.parser import IncompleteInput, SyntaxError_
from norvex.core.symbols import BaseElement, SymbolNull
from norvex.help import help_request, symbol_help
from norvex.prompt.completion import completions, word_before


def result_data(session, result: BaseElement) -> dict[str, object]:
    """The representations of a result: text, TeX, and a picture for graphics when the
    graphics renderer is there."""
    data: dict[str, object] = {"text/plain": session.format(result)}
    if result.get_head_name() not in GRAPHICS_HEADS:
        try:
            data["text/latex"] = "$$" + session.format(result, "TeXForm") + "$$"
        except ValueError:
            pass
    else:
        import base64

        try:
            from norvex.graphics.render import to_png, to_svg  # type: ignore[import-not-found]

            data["image/png"] = base64.b64encode(to_png(result)).decode("ascii")
            data["image/svg+xml"] = to_svg(result)
        except ImportError:
            # no renderer (or no matplotlib under it): the text stands alone
            pass
    return data


class NorvexKernel(Kernel):
    implementation = "norvex"
    implementation_version = norvex.__version__
    banner = f"norvex {norvex.__version__}: a term-rewriting engine for symbolic computation"
    language_info = {
        "name": "norvex",
        "version": norvex.__version__,
        "mimetype": "text/x-norvex",
        "file_extension": ".nx",
        "pygments_lexer": "norvex",
    }

    def __init__(self, **kwargs):
        super().__init__(**kwargs)
        self.norvex_session = self._new_session()

    def _new_session(self):
        from norvex.session import Session

        return Session(
            on_message=lambda text: self._stream("stderr", text),
            on_print=lambda text: self._stream("stdout", text),
        )

    def _stream(self, name: str, text: str) -> None:
        self.send_response(self.iopub_socket, "stream", {"name": name, "text": text + "\n"})

    def _error(self, ename: str, evalue: str, traceback: list[str]) -> dict:
        content = {"ename": ename, "evalue": evalue, "traceback": traceback}
        self.send_response(self.iopub_socket, "error", content)
        return {"status": "error", "execution_count": self.execution_count, **content}

    def do_execute(
        self, code, silent, store_history=True, user_expressions=None, allow_stdin=False
    ):
        session = self.norvex_session
        request = help_request(code, session.definitions)
        try:
            inputs = [request] if request is not None else session.parse(code)
        except SyntaxError_ as error:
            return self._error("SyntaxError", str(error).splitlines()[0], str(error).splitlines())
        for expr in inputs:
            try:
                result = session.evaluate_expression(expr)
            except SystemExit:
                self._stream("stdout", "Quit: the session ends; a fresh one takes the next cell.")
                self.norvex_session = self._new_session()
                break
            if result is SymbolNull or silent:
                continue
            try:
                data = result_data(session, result)
            except ValueError as error:
                self._stream("stderr", f"norvex: cannot show the result: {error}")
                continue
            content = {"execution_count": self.execution_count, "data": data, "metadata": {}}
            self.send_response(self.iopub_socket, "execute_result", content)
        return {
            "status": "ok",
            "execution_count": self.execution_count,
            "payload": [],
            "user_expressions": {},
        }

    def do_complete(self, code, cursor_pos):
        prefix = word_before(code[:cursor_pos])
        return {
            "status": "ok",
            "matches": completions(self.norvex_session.definitions, prefix),
            "cursor_start": cursor_pos - len(prefix),
            "cursor_end": cursor_pos,
            "metadata": {},
        }

    def do_inspect(self, code, cursor_pos, detail_level=0, omit_sections=()):
        end = cursor_pos
        while end < len(code) and (code[end].isalnum() or code[end] in "$`"):
            end += 1
        name = word_before(code[:end])
        definitions = self.norvex_session.definitions
        if not name or definitions.get_definition(definitions.lookup_name(name), False) is None:
            return {"status": "ok", "found": False, "data": {}, "metadata": {}}
        help_ = symbol_help(
            definitions, definitions.lookup_name(name), self.norvex_session.evaluation
        )
        text = help_.text(long=detail_level > 0)
        return {"status": "ok", "found": True, "data": {"text/plain": text}, "metadata": {}}

    def do_is_complete(self, code):
        try:
            self.norvex_session.parse(code)
        except IncompleteInput:
            return {"status": "incomplete", "indent": ""}
        except SyntaxError_:
            return {"status": "invalid"}
        return {"status": "complete"}
