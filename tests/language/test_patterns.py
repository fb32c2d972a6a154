"""Patterns as a user writes them: heads, repeated runs, optional arguments and their defaults,
Orderless and OneIdentity heads, and the list of all matches."""

from tests.language.table import language_test

test_heads_in_patterns = language_test(
    [
        ('MatchQ["a", _String]', "True"),
        ("MatchQ[x, _Symbol]", "True"),
        ("MatchQ[{1, 1/2, 2.5, 1 + I}, {_Integer, _Rational, _Real, _Complex}]", "True"),
        ("MatchQ[{1, 2}, _List]", "True"),
        ('{MatchQ[1, _String], MatchQ["a", _Symbol]}', "{False, False}"),
        ('f[s_String] := 1; f[x_Symbol] := 2; {f["a"], f[b], f[3]}', "{1, 2, f[3]}"),
    ]
)

test_repeated = language_test(
    [
        ("MatchQ[{a, a, a}, {a..}]", "True"),
        ("MatchQ[{a, b}, {a..}]", "False"),
        ("{MatchQ[{}, {a..}], MatchQ[{}, {a...}]}", "{False, True}"),
        ("MatchQ[{1, 2, 3}, x : {__Integer..}]", "True"),
        ("MatchQ[{1, x}, {__Integer..}]", "False"),
        ("{MatchQ[{a, a}, {x_..}], MatchQ[{a, b}, {x_..}]}", "{True, False}"),
        ("{a, a, b} /. {x_.., y_} :> {x, y}", "{a, b}"),
        ("MatchQ[f[1, 2, a, b], f[_Integer.., _Symbol..]]", "True"),
        (
            "{MatchQ[{a, a}, {Repeated[a, 2]}], MatchQ[{a, a, a}, {Repeated[a, 2]}]}",
            "{True, False}",
        ),
        ("MatchQ[{a, a, a}, {Repeated[a, {1, 2}], a}]", "True"),
        (
            "{MatchQ[{a, a}, {Repeated[a, {3}]}], MatchQ[{a, a, a}, {Repeated[a, {3}]}]}",
            "{False, True}",
        ),
        ("f[x : {_Integer..}] := Length[x]; {f[{1, 2}], f[{1, a}]}", "{2, f[{1, a}]}"),
    ]
)

test_defaults = language_test(
    [
        ("{Default[Plus], Default[Times], Default[Power, 2]}", "{0, 1, 1}"),
        ("x /. a_. x -> a", "1"),
        ("{x, 3 x, x^2} /. c_. x^n_. :> {c, n}", "{{1, 1}, {3, 1}, {1, 2}}"),
        ("{x, x + 2} /. x + b_. -> b", "{0, 2}"),
        ("f[x_, y_.] := {x, y}; Default[f] = 5; f[1]", "{1, 5}"),
    ]
)

test_orderless_and_one_identity = language_test(
    [
        (
            "SetAttributes[fc, Orderless]; n = 0; "
            "fc[a, b, a, a, b] /. fc[_, _, _, y_, y_] /; (n++; False) :> y; n",
            "2",
        ),
        ("SetAttributes[fc, Orderless]; fc[a, b, a, a, b] /. fc[_, _, _, y_, y_] :> y", "b"),
        (
            "SetAttributes[fi, OneIdentity]; "
            "ReplaceList[fi[c, a], fi[o_:a, fi[o2_:b, a]] :> {o, o2}]",
            "{{c, b}, {a, c}}",
        ),
    ]
)

test_replace_list = language_test(
    [
        ("ReplaceList[{a, b, c}, {___, x_, ___} -> x]", "{a, b, c}"),
        ("ReplaceList[{a, b, c}, {___, x_, ___} -> x, 2]", "{a, b}"),
        ("ReplaceList[a + b, x_ + y_ -> {x, y}]", "{{a, b}, {b, a}}"),
        ("ReplaceList[{a, b, c}, {x__, y__} :> {{x}, {y}}]", "{{{a}, {b, c}}, {{a, b}, {c}}}"),
        ("ReplaceList[{a, b}, {{x_, y_} -> 1, {x__} -> {x}}]", "{1, {a, b}}"),
        (
            "ReplaceList[{x___, y___} -> {{x}, {y}}][{1, 2}]",
            "{{{}, {1, 2}}, {{1}, {2}}, {{1, 2}, {}}}",
        ),
        (
            "SetAttributes[fc, Orderless]; "
            "ReplaceList[fc[a, b, a, a, b], fc[_, _, _, y_, y_] :> y]",
            "{b, a}",
        ),
        ("ReplaceList[f[a], g[x_] -> x]", "{}"),
        (
            "ReplaceList[{a}, 1]",
            "ReplaceList[{a}, 1]",
            ["ReplaceList::reps: 1 is not a valid replacement rule."],
        ),
        (
            "ReplaceList[{a}, x_ -> x, -1]",
            "ReplaceList[{a}, x_ -> x, -1]",
            [
                "ReplaceList::innf: Non-negative integer or Infinity expected at position 3 in "
                "ReplaceList[{a}, x_ -> x, -1]."
            ],
        ),
    ]
)

test_replace_and_replace_repeated = language_test([
    ("Replace[x, x -> 1]", "1"),
    ("Replace[{x, {x}}, x -> 1]", "{x, {x}}"),
    ("Replace[{x, {x}}, x -> 1, All]", "{1, {1}}"),
    ("Replace[{x, {x}}, x -> 1, {2}]", "{x, {1}}"),
    # the parts inside a part are replaced first
    ("Replace[{1, {2}}, y_List :> f[y], All]", "f[{1, f[{2}]}]"),
    ("Replace[f[x], f -> g, {1}, Heads -> True]", "g[x]"),
    ("Replace[x, {{x -> 1}, {x -> 2}}]", "{1, 2}"),
    ("Replace[x -> 1][x]", "1"),
    ("Replace[x, 3]", "Replace[x, 3]", ["Replace::reps: 3 is not a valid replacement rule."]),
    ("Replace[{a}, a -> b, x]", "Replace[{a}, a -> b, x]",
     ["Replace::level: Level specification x is not of the form n, {n}, or {m, n}."]),
    ("f[f[f[x]]] //. f[y_] :> y", "x"),
    ("ReplaceRepeated[f[f[x]], f[y_] -> y]", "x"),
    ("{a, b} //. {a -> b, b -> c}", "{c, c}"),
    ("f[5] //. f[n_ /; n > 0] :> n f[n - 1]", "120 f[0]"),
    ("x^2 + y //. {x -> y, y -> 2}", "6"),
    ("ReplaceRepeated[x, x -> x + 1, MaxIterations -> 5]", "5 + x",
     ["ReplaceRepeated::rrlim: Exiting after x scanned 5 times."]),
    ("x //. 1", "x //. 1", ["ReplaceRepeated::reps: 1 is not a valid replacement rule."]),
])  # fmt: skip

# The test of a condition is evaluated, a symbol as any expression.
test_a_condition_test_is_evaluated = language_test(
    [
        ("flag = True; f[x_] := yes /; flag; f[1]", "yes"),
        ("flag = False; f[x_] := yes /; flag; f[1]", "f[1]"),
        ("f[x_] := yes /; undefined; f[1]", "f[1]"),
        ("flag = True; g[x_ /; flag] := yes; g[1]", "yes"),
    ]
)
