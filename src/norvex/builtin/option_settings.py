"""Changing the default settings of a function's options."""

from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, strip_context

_OPTION_RULES = ("System`Rule", "System`RuleDelayed")


def option_list(name: str, evaluation) -> ListExpression:
    """The default settings of the options of `name`, as Options[name] gives them."""
    options = evaluation.definitions.get_options(name)
    return ListExpression(
        *(Expression("System`Rule", Symbol(key), value) for key, value in options.items())
    )


def _settings(elements) -> list | None:
    """The rules name -> value of SetOptions' arguments after the first (lists of rules taken
    apart), or None when one is no such rule."""
    rules = []
    for element in elements:
        items = element.elements if element.has_form("System`List", None) else (element,)
        for item in items:
            if not item.has_form(_OPTION_RULES, 2):
                return None
            rules.append(item)
    return rules


def _option_name(key, options: dict) -> str | None:
    """The full name under which `options` holds the option `key` (a symbol or a string, named
    in any context), None if it holds none."""
    name = key.get_name() or key.get_string_value()
    if not name:
        return None
    if name in options:
        return name
    short = strip_context(name)
    return next((full for full in options if strip_context(full) == short), None)


class SetOptions(Builtin):
    """`SetOptions[f, name -> value, ...]`: makes value the default of f's option name, and
    gives all of f's options.

    >> Options[f] = {a -> 1, b -> 2}; SetOptions[f, a -> 3]
     = {a -> 3, b -> 2}
    """

    messages = {
        "optnf": "`1` is not a known option for `2`.",
        "sym": "Argument `1` at position `2` is expected to be a symbol.",
        "rep": "`1` is not a valid replacement rule.",
    }
    summary_text = "set the defaults of a function's options"

    def eval(self, f, settings, evaluation):
        "SetOptions[f_, settings___]"
        targets = f.elements if f.has_form("System`List", None) else (f,)
        for target in targets:
            if type(target) is not Symbol:
                evaluation.message("SetOptions", "sym", target, 1)
                return None
        rules = _settings(settings.get_sequence())
        if rules is None:
            for element in settings.get_sequence():
                if _settings((element,)) is None:
                    evaluation.message("SetOptions", "rep", element)
            return None
        results = []
        definitions = evaluation.definitions
        for target in targets:
            options = dict(definitions.get_options(target.name))
            for rule in rules:
                key, value = rule.elements
                full = _option_name(key, options)
                if full is None:
                    evaluation.message("SetOptions", "optnf", key, target)
                    return None
                options[full] = value
            # a new dict: setting it notes the change (see Definition)
            definitions.get_definition(target.name).options = options
            results.append(option_list(target.name, evaluation))
        return results[0] if f is targets[0] else ListExpression(*results)
