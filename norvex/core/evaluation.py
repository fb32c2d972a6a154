"""The evaluation context: messages, the expression being evaluated, and the evaluator's entry."""

from norvex.core.element import ensure_context


class Evaluation:
    """One evaluation: it reports messages and knows the current expression."""

    def __init__(self, definitions=None):
        self.definitions = definitions
        self.current_expression = None
        self.messages: list[str] = []

    def message(self, symbol, tag: str, *args) -> None:
        """Report `symbol::tag` with the text found for it, `1`, `2` ... filled from args."""
        name = symbol if isinstance(symbol, str) else symbol.get_name()
        name = ensure_context(name)
        text = self._message_text(name, tag)
        for index, arg in enumerate(args, 1):
            text = text.replace(f"`{index}`", str(arg))
        short = name.rsplit("`", 1)[-1]
        self.messages.append(f"{short}::{tag}: {text}")

    def _message_text(self, name: str, tag: str) -> str:
        definitions = self.definitions
        if definitions is not None:
            for owner in (name, "System`General"):
                text = definitions.get_message(owner, tag)
                if text is not None:
                    return text
        return f"-- Message text not found -- ({tag})"

    def evaluate_symbol(self, symbol):
        return symbol

    def evaluate_expression(self, expr):
        return expr
