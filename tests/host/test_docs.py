"""`make docs`: the generator writes an index and a page per builtin from its docstring."""

import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def test_the_generator_writes_a_page_for_sin(tmp_path):
    done = subprocess.run(
        [sys.executable, str(ROOT / "docs" / "generate.py"), str(tmp_path)],
        capture_output=True,
        text=True,
        timeout=120,
    )
    assert done.returncode == 0, done.stderr
    page = (tmp_path / "Sin.html").read_text(encoding="utf-8")
    assert "<h1><code>Sin</code></h1>" in page
    assert "Sin[z]: the sine of z (in radians)." in page
    assert "<code>Listable</code>, <code>NumericFunction</code>, <code>Protected</code>" in page
    assert '<a href="Sin.html"><code>Sin</code></a>' in (tmp_path / "index.html").read_text()


def test_examples_and_options_are_on_the_page(tmp_path):
    subprocess.run([sys.executable, str(ROOT / "docs" / "generate.py"), str(tmp_path)], check=True)
    page = (tmp_path / "Sum.html").read_text(encoding="utf-8")
    assert "<td><code>Sum[k, {k, 1, 10}]</code></td><td>gives <code>55</code></td>" in page
    information = (tmp_path / "Information.html").read_text(encoding="utf-8")
    assert "<code>LongForm -&gt; False</code>" in information


def test_docstring_examples_in_both_ways_of_writing_them():
    from norvex.help import docstring_parts

    usage, examples = docstring_parts(
        """`F[x]`: the f of x.

            F[1]     gives 2
        >> F[y]
        G[y]
        >> F[0]
         : F::zero: no f of zero.
         = F[0]
        """
    )
    assert usage == ["F[x]: the f of x."]
    assert examples == [("F[1]", "2"), ("F[y]", "G[y]"), ("F[0]", "F[0]")]
