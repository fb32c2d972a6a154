"""Hypothesis strategies for programs of the language: numbers, strings, symbols, calls of the
builtins, operators, lists, definitions, rules, patterns, loops, scoping — and the same texts
deliberately broken, as a careless or hostile user types them."""

from hypothesis import strategies as st

# Builtins a program may not call: they leave the session, touch files or the process, or
# wait.
UNSAFE = frozenset(
    {
        "Exit",
        "Quit",
        "Export",
        "Import",
        "Get",
        "Put",
        "PutAppend",
        "Save",
        "Run",
        "RunProcess",
        "DeleteFile",
        "CreateFile",
        "CreateDirectory",
        "DeleteDirectory",
        "SetDirectory",
        "ResetDirectory",
        "CopyFile",
        "RenameFile",
        "OpenWrite",
        "OpenAppend",
        "OpenRead",
        "Pause",
        "Install",
        "Needs",
        "SeedRandom",
        "Abort",
        "Interrupt",
    }
)

SYMBOLS = ("x", "y", "z", "a", "b", "f", "g", "n", "list")
CONSTANTS = ("Pi", "E", "I", "True", "False", "Null", "Infinity", "All", "None")

_small_integers = st.integers(min_value=-12, max_value=40).map(str)
_big_integers = st.sampled_from(["10^20", "2^64", "-7^13", "100!", "3^(1/2)"])
_reals = st.sampled_from(["0.5", "-2.25", "1.*^-5", "3.14159", "0.", "1.5*^10"])
_rationals = st.sampled_from(["1/2", "-3/4", "22/7"])
_strings = st.text(alphabet="abc xyz012,.-", max_size=8).map(lambda s: '"' + s + '"')
_symbols = st.sampled_from(SYMBOLS + CONSTANTS)

atoms = st.one_of(_small_integers, _big_integers, _reals, _rationals, _strings, _symbols)


def _call(name: str, arguments: list[str]) -> str:
    return f"{name}[{', '.join(arguments)}]"


def expressions(builtins: list[str]) -> st.SearchStrategy[str]:
    """Expressions: atoms, calls of `builtins` and of user functions, operators, lists, pure
    functions, patterns and rules, nested a few levels deep."""
    names = st.sampled_from(builtins)

    def extend(inner: st.SearchStrategy[str]) -> st.SearchStrategy[str]:
        pair = st.tuples(inner, inner)
        return st.one_of(
            st.builds(_call, names, st.lists(inner, max_size=3)),
            st.builds(_call, st.sampled_from(["f", "g"]), st.lists(inner, max_size=2)),
            st.lists(inner, max_size=4).map(lambda items: "{" + ", ".join(items) + "}"),
            st.builds(
                lambda op, ab: f"({ab[0]}) {op} ({ab[1]})",
                st.sampled_from(
                    ["+", "-", "*", "/", "^", "==", "!=", "<", "&&", "||", "->", ":>", "/.", "<>"]
                    + ["===", "@@", "/@", ";;", "~~", "|"]
                ),
                pair,
            ),
            inner.map(lambda e: f"-({e})"),
            inner.map(lambda e: f"({e})!"),
            inner.map(lambda e: f"({e}) // N"),
            st.builds(
                lambda e, i: f"({e})[[{i}]]",
                inner,
                st.sampled_from(["1", "-1", "2", "All", "1;;2"]),
            ),
            inner.map(lambda e: f"(#^2 + {e} &)"),
            inner.map(lambda e: f"Function[{{u}}, u + {e}]"),
            st.builds(
                lambda e, r: f"({e}) /. {r}",
                inner,
                st.sampled_from(
                    [
                        "x -> 2",
                        "f[u_] :> u^2",
                        "{a -> b, b -> 1}",
                        "_Integer -> 0",
                        "x_ /; x > 1 -> big",
                    ]
                ),
            ),
            st.builds(
                lambda e, p: f"MatchQ[{e}, {p}]",
                inner,
                st.sampled_from(
                    [
                        "_",
                        "_Integer",
                        "x_ + y_",
                        "{__}",
                        "f[_, ___]",
                        "_?NumericQ",
                        "a | b",
                        "x_ /; x > 0",
                    ]
                ),
            ),
            st.builds(lambda e, i: f"Table[{e}, {{i, {i}}}]", inner, st.integers(-1, 4)),
            st.builds(lambda e: f"Module[{{t = 1}}, t + {e}]", inner),
            st.builds(lambda c, t, e: f"If[{c}, {t}, {e}]", inner, inner, inner),
        )

    return st.recursive(atoms, extend, max_leaves=8)


def programs(builtins: list[str]) -> st.SearchStrategy[str]:
    """A few inputs separated by semicolons or new lines: definitions, assignments, loops and
    expressions, the last one's value being the result."""
    expr = expressions(builtins)
    statement = st.one_of(
        expr,
        expr.map(lambda e: f"x = {e}"),
        expr.map(lambda e: f"f[u_] := {e}"),
        expr.map(lambda e: f"g[u_Integer] := g[u - 1] + {e}; g[0] = 1"),
        expr.map(lambda e: f"Do[s = {e}, {{i, 3}}]"),
        expr.map(lambda e: f"k = 0; While[k < 3, k = k + 1; {e}]"),
        expr.map(lambda e: f"SetAttributes[f, Listable]; f[{{1, 2}}] + {e}"),
    )
    separator = st.sampled_from(["; ", "\n"])
    return st.builds(
        lambda items, sep: sep.join(items), st.lists(statement, min_size=1, max_size=3), separator
    )


_BREAKERS = ["[", "]", "{", "}", ",", "=", ";", ":=", "_", "\\", '"', "(*", "#", "&", "@", "^^"]


def broken_programs(builtins: list[str]) -> st.SearchStrategy[str]:
    """Programs with a piece cut out or a stray character put in."""

    def damage(text: str, data: tuple[int, int, str]) -> str:
        at, cut, insert = data
        at = at % (len(text) + 1)
        return text[:at] + insert + text[at + cut :]

    edit = st.tuples(st.integers(0, 200), st.integers(0, 3), st.sampled_from(_BREAKERS + [""]))
    return st.builds(damage, programs(builtins), edit)
