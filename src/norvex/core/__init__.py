"""The core of norvex, by layer:

- the expression model, directly in this package (the extension modules import it by these
  names): `element` (what every element offers), `symbols` and `systemsymbols` (symbols, one
  object per name), `atoms` (numbers and strings), `expression` and `list` (compound
  expressions), `expression_predefined`, `attributes` (the attribute flags), `keycomparable`
  (the orders of elements and patterns), `monomial`;
- `pattern`: the matcher; rule application is the extension module `rules`;
- `evaluation`: the evaluator, the definitions of a session and the display of results;
- `builtin`: the framework the library builtins (`norvex.builtin`) are written in;
- `forms`: the output forms (boxes and their text);
- `parser`: text to expressions;
- `convert`: to and from SymPy.

Nothing here imports the library."""
