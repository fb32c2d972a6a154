"""Writes the reference of the builtins as static HTML: an index and one page per builtin
with its summary, usage, attributes, options and examples, all read from the builtins.

Usage: python docs/generate.py [OUTPUT_DIRECTORY]   (default: docs/build)
"""

import html
import sys
from pathlib import Path
from urllib.parse import quote

from norvex.core.symbols import strip_context
from norvex.help import SymbolHelp, symbol_help

_STYLE = """
body { font-family: system-ui, sans-serif; max-width: 50em; margin: 2em auto; padding: 0 1em;
       line-height: 1.5; color: #222; }
code, pre { font-family: ui-monospace, monospace; background: #f4f4f4; }
pre { padding: 0.6em; overflow-x: auto; }
table { border-collapse: collapse; } td { padding: 0.2em 1em 0.2em 0; vertical-align: top; }
.summary { color: #555; }
"""


def _page(title: str, body: str) -> str:
    return (
        '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
        f"<title>{html.escape(title)}</title>\n<style>{_STYLE}</style>\n</head>\n"
        f"<body>\n{body}\n</body>\n</html>\n"
    )


def page_name(name: str) -> str:
    return quote(name, safe="") + ".html"


def builtin_page(help_: SymbolHelp) -> str:
    """The HTML page of one builtin."""
    parts = [
        '<p><a href="index.html">All builtins</a></p>',
        f"<h1><code>{html.escape(help_.name)}</code></h1>",
    ]
    if help_.summary:
        parts.append(f'<p class="summary">{html.escape(help_.summary)}</p>')
    if help_.usage:
        parts.append("<h2>Usage</h2>\n<pre>" + html.escape("\n".join(help_.usage)) + "</pre>")
    if help_.attributes:
        listed = ", ".join(f"<code>{html.escape(name)}</code>" for name in help_.attributes)
        parts.append(f"<h2>Attributes</h2>\n<p>{listed}</p>")
    if help_.options:
        rows = "".join(f"<li><code>{html.escape(option)}</code></li>" for option in help_.options)
        parts.append(f"<h2>Options</h2>\n<ul>{rows}</ul>")
    if help_.examples:
        rows = "".join(
            f"<tr><td><code>{html.escape(source)}</code></td>"
            f"<td>gives <code>{html.escape(result)}</code></td></tr>"
            for source, result in help_.examples
        )
        parts.append(f"<h2>Examples</h2>\n<table>{rows}</table>")
    return _page(f"{help_.name} — norvex", "\n".join(parts))


def index_page(topics: dict[str, list[SymbolHelp]]) -> str:
    """The index: the builtins by topic (the module that defines them), each with its
    summary."""
    sections = []
    for topic, helps in sorted(topics.items()):
        rows = "".join(
            f'<tr><td><a href="{page_name(help_.name)}"><code>{html.escape(help_.name)}</code>'
            f"</a></td><td>{html.escape(help_.summary)}</td></tr>"
            for help_ in helps
        )
        sections.append(f"<h2>{html.escape(topic)}</h2>\n<table>{rows}</table>")
    return _page("norvex builtins", "<h1>norvex builtins</h1>\n" + "\n".join(sections))


def _topic(cls: type) -> str:
    """The topic of a builtin: the last part of the name of the module that defines it."""
    return cls.__module__.rsplit(".", 1)[-1].replace("_", " ").capitalize()


def generate(output: Path) -> list[Path]:
    """Write the index and the pages under `output`; the paths written."""
    from norvex.core.builtin import builtin_classes
    from norvex.core.evaluation.definitions import Definitions

    definitions = Definitions(add_builtin=True)
    topics: dict[str, list[SymbolHelp]] = {}
    output.mkdir(parents=True, exist_ok=True)
    written = []
    for cls in sorted(builtin_classes(), key=lambda cls: strip_context(cls.get_name())):
        help_ = symbol_help(definitions, cls.get_name())
        topics.setdefault(_topic(cls), []).append(help_)
        path = output / page_name(help_.name)
        path.write_text(builtin_page(help_), encoding="utf-8")
        written.append(path)
    index = output / "index.html"
    index.write_text(index_page(topics), encoding="utf-8")
    return [index, *written]


if __name__ == "__main__":
    target = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / "build")
    pages = generate(target)
    print(f"docs: {len(pages) - 1} pages and the index in {target}")
