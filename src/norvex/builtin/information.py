"""Help at the prompt: `Information` (what `?Name` and `??Name` show) and `Names`."""

from norvex.core.atoms import String
from norvex.core.attributes import A_HOLD_ALL, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolNull, SymbolTrue


class Information(Builtin):
    """`Information[symbol]` or `?symbol`: shows the usage of `symbol` and its attributes.
    `Information[symbol, LongForm -> True]` or `??symbol` adds its options, examples and
    definitions. `Information["pattern"]` or `?pattern` lists the names that match, `*`
    standing for any characters."""

    attributes = A_HOLD_ALL | A_PROTECTED
    messages = {"notfound": "Symbol `1` not found."}
    options = {"LongForm": "False"}
    expected_args = (1, 2)
    summary_text = "show information about a symbol"

    def eval(self, symbol, evaluation, options=None):
        "Information[symbol_Symbol, OptionsPattern[Information]]"
        from norvex.help import symbol_help

        long = self.get_option(options, "LongForm", evaluation) is SymbolTrue
        if evaluation.definitions.get_definition(symbol.get_name(), create=False) is None:
            evaluation.message("Information", "notfound", symbol)
            return SymbolNull
        help_ = symbol_help(evaluation.definitions, symbol.get_name(), evaluation)
        evaluation.print_line(help_.text(long))
        return SymbolNull

    def eval_names(self, pattern, evaluation, options=None):
        "Information[pattern_String, OptionsPattern[Information]]"
        from norvex.help import matching_names

        names = matching_names(evaluation.definitions, pattern.value)
        if len(names) == 1:
            symbol = Symbol(evaluation.definitions.lookup_name(names[0]))
            return self.eval(symbol, evaluation, options)
        evaluation.print_line("\n".join(names) if names else f"No names match {pattern.value}")
        return SymbolNull


class Names(Builtin):
    """`Names["pattern"]`: the list of the names of symbols that match the string pattern,
    `*` standing for any characters and `@` for lower-case letters. `Names[]` lists every
    name.

    >> Names["StringJ*"]
     = {StringJoin}
    """

    expected_args = (0, 1)
    summary_text = "find a list of symbols with names matching a pattern"

    def eval_all(self, evaluation):
        "Names[]"
        return self.eval(String("*"), evaluation)

    def eval(self, pattern, evaluation):
        "Names[pattern_String]"
        from norvex.help import matching_names

        return ListExpression(*map(String, matching_names(evaluation.definitions, pattern.value)))
