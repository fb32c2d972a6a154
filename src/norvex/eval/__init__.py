"""Evaluation helpers shared by the library builtins and the extension modules, each under the
dotted name the modules import it by: `nevaluator` (the numeric value N gives), `numeric` (the
sign of an expression), `inference` (the assumptions in force and conditions under them),
`patterns` (the default value of an omitted argument) and `test` (compiled: whether an
expression is free of a form)."""
