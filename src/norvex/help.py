"""Help on symbols, read from the builtins' documentation: what `?Name`, `??Name`, the
prompt's completion, the kernel's inspection and the reference pages show."""

import inspect
import re
from dataclasses import dataclass, field

from norvex.core.attributes import attribute_names
from norvex.core.symbols import strip_context

# An example line of a docstring: the input, some space, "gives", the output.
_EXAMPLE = re.compile(r"^\s*(?P<input>\S.*?)\s+gives\s+(?P<output>.+?)\s*$")


@dataclass
class SymbolHelp:
    """What is known about one symbol, in the words the user reads."""

    name: str
    summary: str = ""
    usage: list[str] = field(default_factory=list)
    examples: list[tuple[str, str]] = field(default_factory=list)
    attributes: list[str] = field(default_factory=list)
    options: list[str] = field(default_factory=list)
    definitions: list[str] = field(default_factory=list)
    builtin: bool = False

    def text(self, long: bool = False) -> str:
        """The text `?Name` (or `??Name` when `long`) shows."""
        parts = []
        if self.usage:
            usage = "\n".join(self.usage)
            if self.summary and self.summary.lower() not in usage.lower():
                usage = f"{self.name}: {self.summary}\n{usage}"
            parts.append(usage)
        elif self.summary:
            parts.append(f"{self.name}: {self.summary}")
        else:
            qualified = self.builtin or "`" in self.name
            parts.append(self.name if qualified else f"Global`{self.name}")
        if self.definitions:
            parts.append("\n".join(self.definitions))
        if self.attributes:
            parts.append(f"Attributes[{self.name}] = {{{', '.join(self.attributes)}}}")
        if long and self.options:
            parts.append(f"Options[{self.name}] = {{{', '.join(self.options)}}}")
        if long and self.examples:
            width = max(len(source) for source, _ in self.examples)
            lines = [
                f"    {source.ljust(width)}  gives {result}" for source, result in self.examples
            ]
            parts.append("Examples:\n" + "\n".join(lines))
        return "\n\n".join(parts)


def docstring_parts(doc: str | None) -> tuple[list[str], list[tuple[str, str]]]:
    """The usage lines and the (input, output) examples of a builtin's docstring. Examples
    are the indented lines of the form `input   gives output`, or a line `>> input` with the
    output on the line under it; the other lines are usage, with the code quotes taken
    away."""
    usage: list[str] = []
    examples: list[tuple[str, str]] = []
    lines = inspect.cleandoc(doc or "").splitlines()
    index = 0
    while index < len(lines):
        line = lines[index]
        index += 1
        example = _EXAMPLE.match(line) if line.startswith(" ") else None
        if example:
            examples.append((example["input"], example["output"]))
        elif line.lstrip().startswith(">> "):
            # under it: messages (": text") and printed lines ("| text"), then the result
            # ("= text", continued by ". text"), or a line of its own
            shown: list[str] = []
            while index < len(lines) and lines[index].strip():
                text = lines[index].strip()
                if text.startswith(">>") or (shown and not text.startswith(".")):
                    break
                index += 1
                if not text.startswith((":", "|")):
                    shown.append(text.removeprefix("=").removeprefix(".").strip())
            examples.append((line.lstrip()[3:].strip(), "\n".join(shown).strip()))
        elif line.strip():
            usage.append(line.replace("`", "").rstrip())
    return usage, examples


def symbol_help(definitions, full_name: str, evaluation=None) -> SymbolHelp:
    """Help on the symbol `full_name` as `definitions` define it."""
    from norvex.core.forms import format_expr

    name = strip_context(full_name) if full_name.startswith(("System`", "Global`")) else full_name
    definition = definitions.get_definition(full_name, create=False)
    help_ = SymbolHelp(name)
    if definition is None:
        return help_
    builtin = definition.builtin
    if builtin is not None:
        help_.builtin = True
        help_.summary = definition.summary_text
        help_.usage, help_.examples = docstring_parts(type(builtin).__doc__)
    usage = definition.messages.get("usage")
    if isinstance(usage, str):
        # name::usage = "..." is what the user says the symbol is for
        help_.usage = usage.splitlines()
    help_.attributes = attribute_names(definition.attributes)

    if builtin is None and evaluation is not None:
        # a symbol of the user shows the inputs that define it, as Definition does
        from norvex.builtin.definition_values import _definition_lines

        help_.definitions = _definition_lines(full_name, evaluation)
        help_.attributes = []
        return help_
    for key, value in definition.options.items():
        help_.options.append(f"{strip_context(key)} -> {format_expr(value, 'InputForm')}")
    return help_


def name_matcher(pattern: str) -> re.Pattern:
    """The names a string pattern of `Names` matches: `*` stands for any characters, `@` for
    lower-case letters, everything else for itself."""
    parts = []
    for char in pattern:
        if char == "*":
            parts.append(".*")
        elif char == "@":
            parts.append("[a-z]+")
        else:
            parts.append(re.escape(char))
    return re.compile("".join(parts))


def matching_names(definitions, pattern: str) -> list[str]:
    """The names (short ones for System` and Global`) that `pattern` matches, sorted."""
    matcher = name_matcher(pattern)
    found = set()
    for full_name in definitions.names():
        short = strip_context(full_name) if "`" in full_name else full_name
        shown = short if full_name.count("`") == 1 else full_name
        if matcher.fullmatch(shown) or matcher.fullmatch(full_name):
            found.add(shown)
    return sorted(found)


_HELP_REQUEST = re.compile(r"^\s*(\?\??)\s*(\S+)\s*$")


def help_request(text: str, definitions):
    """The `Information[...]` expression that `?Name`, `??Name` or `?Str*` asks for, or None
    when `text` is no such request."""
    from norvex.core.atoms import String
    from norvex.core.expression import Expression
    from norvex.core.symbols import Symbol

    match = _HELP_REQUEST.match(text)
    if not match or not re.fullmatch(r"[\w`$*@]+", match[2]):
        return None
    marks, name = match.groups()
    if "*" in name or "@" in name:
        subject = String(name)
    else:
        subject = Symbol(definitions.lookup_name(name))
    options = [Expression("System`Rule", Symbol("System`LongForm"), Symbol("System`True"))]
    return Expression("System`Information", subject, *(options if marks == "??" else []))
