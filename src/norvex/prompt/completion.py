"""Completion of the names a session knows: the builtins and the user's definitions."""

import re

from norvex.core.symbols import strip_context

# The name being typed: letters, digits, `$` and context marks before the cursor.
_WORD_BEFORE = re.compile(r"[A-Za-z$][A-Za-z0-9$`]*$")


def word_before(text: str) -> str:
    """The part of a name that ends `text`, empty when `text` does not end in one."""
    match = _WORD_BEFORE.search(text)
    return match.group(0) if match else ""


def completions(definitions, prefix: str) -> list[str]:
    """The names that begin with `prefix`, sorted: short names for System` and Global`."""
    if not prefix:
        return []
    found = set()
    for full_name in definitions.names():
        shown = strip_context(full_name) if full_name.count("`") == 1 else full_name
        if full_name.startswith("Global`") and not _is_defined(definitions, full_name):
            continue
        if shown.startswith(prefix):
            found.add(shown)
    return sorted(found)


def _is_defined(definitions, full_name: str) -> bool:
    definition = definitions.get_definition(full_name, create=False)
    return definition is not None and bool(
        definition.ownvalues
        or definition.downvalues
        or definition.upvalues
        or definition.attributes
    )
