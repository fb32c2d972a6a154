"""Functions as values: Function and its slots, composition, threading, and the repeated
application of Nest, NestWhile, FixedPoint and Fold."""

from tests.language.table import language_test

INTNM = "Non-negative machine-sized integer expected at position 3 in"

test_function = language_test(
    [
        ("#^2 &[3]", "9"),
        ("{##} &[a, b, c]", "{a, b, c}"),
        ("Function[x, x + 1][2]", "3"),
        ("Function[{x, y}, x y][3, 4]", "12"),
        # #0 is the function itself: anonymous recursion
        ("If[#1 <= 1, 1, #1 #0[#1 - 1]] &[5]", "120"),
        ("If[#1 <= 1, 1, #1 Slot[0][#1 - 1]] &[6]", "720"),
        ("Function[Null, If[# == 0, 0, # + #0[# - 1]]][4]", "10"),
        # the third argument gives the function attributes
        ("Function[x, Hold[x], HoldAll][1 + 1]", "Hold[1 + 1]"),
        ("Function[x, Hold[x]][1 + 1]", "Hold[2]"),
        ("Function[x, x^2, Listable][{1, 2, 3}]", "{1, 4, 9}"),
        ("Function[Null, Hold[#], HoldFirst][1 + 1]", "Hold[1 + 1]"),
        ("Function[{x, y}, {x, y}, Orderless][b, a]", "{a, b}"),
        # an inner function keeps its own parameter
        ("Function[x, Function[x, x]][1]", "Function[x, x]"),
        ("Function[x, Function[y, x + y]][1][2]", "3"),
        # currying with definitions
        ("f[a_][b_] := a + b; f[1][2]", "3"),
        ("f[a_][b_][c_] := {a, b, c}; f[1][2][3]", "{1, 2, 3}"),
        ("Identity[f[a]]", "f[a]"),
        (
            "Identity[1, 2]",
            "Identity[1, 2]",
            ["Identity::argx: Identity called with 2 arguments; 1 argument is expected."],
        ),
    ]
)

# The slots as Function[body] fills them; the same on the native route and through the builtin.
SLOTN = "Function::slotn: Slot number"
test_slots = language_test(
    [
        ("{##2} &[1, 2, 3]", "{2, 3}"),
        ("{##5} &[1, 2]", "{}"),
        ("{##} &[]", "{}"),
        ("(#1 #2 &)[3, 4, 5]", "12"),
        ("f[#, g[#2]] &[a, b]", "f[a, g[b]]"),
        ("x = 2; (# + x &)[1]", "3"),
        ("Nest[{#} &, 1, 3]", "{{{1}}}"),
        ("{Map[#^2 &, {1, 2, 3}], Select[Range[5], # > 2 &]}", "{{1, 4, 9}, {3, 4, 5}}"),
        # the slots of an inner function are its own
        ("{#, Function[#2][x, y]} &[a]", "{a, y}"),
        ("Function[#[1]] &[Function[# + 1]]", "#1[1] &"),
        # a held body is filled all the same; an argument is as evaluated, or as given
        ("Hold[#] &[1 + 1]", "Hold[2]"),
        ("Hold[#] &[Unevaluated[1 + 1]]", "Hold[1 + 1]"),
        ("# &[Sequence[1, 2]]", "1"),
        # what is no slot of an integer stays
        (
            "{Slot[x] &[a], Slot[1, 2] &[a], Slot[1.5] &[a], SlotSequence[0] &[a]}",
            "{Slot[x], Slot[1, 2], Slot[1.5], ##0}",
        ),
        ("#0 &[1]", "#0 &"),
        ("#3 &[1]", "(#3 &)[1]", [f"{SLOTN} 3 in #3 & cannot be filled from (#3 &)[1]."]),
        ("Function[#][]", "(#1 &)[]", [f"{SLOTN} 1 in #1 & cannot be filled from (#1 &)[]."]),
        # a rule of the user's for Function, or an up value of an argument, comes first
        (
            "Unprotect[Function]; Function[x_][y_] := {x, y}; Protect[Function]; #^2 &[3]",
            "{#1 ^ 2, 3}",
        ),
        ("u /: Function[b_][u] := up; {#^2 &[u], #^2 &[2]}", "{up, 4}"),
    ]
)

test_composition = language_test(
    [
        ("Composition[f, g][x]", "f[g[x]]"),
        ("Composition[f, g, h][x, y]", "f[g[h[x, y]]]"),
        ("Composition[f, g]", "f@*g"),
        ("Composition[f, Composition[g, h]]", "f@*g@*h"),
        ("Composition[f, Identity, g]", "f@*g"),
        ("Composition[f]", "f"),
        ("Composition[]", "Identity"),
        ("Composition[#^2 &, # + 1 &][2]", "9"),
        ("RightComposition[f, g][x]", "g[f[x]]"),
        ("RightComposition[f, g, h]", "f/*g/*h"),
        ("RightComposition[#^2 &, # + 1 &][2]", "5"),
        ("Through[{f, g}[x]]", "{f[x], g[x]}"),
        ("Through[p[f, g][x, y]]", "p[f[x, y], g[x, y]]"),
        ("Through[p[f, g][x], p]", "p[f[x], g[x]]"),
        ("Through[p[f, g][x], q]", "p[f, g][x]"),
        ("Through[f[x]]", "f[x]"),
    ]
)

test_thread = language_test(
    [
        ("Thread[f[{a, b}, c]]", "{f[a, c], f[b, c]}"),
        ("Thread[f[{a, b}, {c, d}]]", "{f[a, c], f[b, d]}"),
        ("Thread[{x, y} -> {1, 2}]", "{x -> 1, y -> 2}"),
        ("Thread[f[a, b]]", "f[a, b]"),
        ("Thread[f[g[a, b], c], g]", "g[f[a, c], f[b, c]]"),
        (
            "Thread[f[{a, b}, {c}]]",
            "Thread[f[{a, b}, {c}]]",
            ["Thread::tdlen: Objects of unequal length in f[{a, b}, {c}] cannot be combined."],
        ),
        ("MapThread[f, {{a, b}, {c, d}}]", "{f[a, c], f[b, d]}"),
        ("MapThread[f, {{a, b}, {c, d}, {e, g}}]", "{f[a, c, e], f[b, d, g]}"),
        ("MapThread[Plus, {{{1, 2}}, {{3, 4}}}, 2]", "{{4, 6}}"),
        ("MapThread[f, {{{1, 2}}, {{3, 4}}}]", "{f[{1, 2}, {3, 4}]}"),
        ("MapThread[f, {}]", "{}"),
        (
            "MapThread[f, {{a, b}, {c}}]",
            "MapThread[f, {{a, b}, {c}}]",
            [
                "MapThread::mptc: Incompatible dimensions of objects at positions {2, 1} and "
                "{2, 2} of MapThread[f, {{a, b}, {c}}]; dimensions are {2} and {1}."
            ],
        ),
        (
            "MapThread[f, {{a, b}, c}]",
            "MapThread[f, {{a, b}, c}]",
            [
                "MapThread::mptd: Object c at position {2, 2} in MapThread[f, {{a, b}, c}] "
                "has only 0 of required 1 dimensions."
            ],
        ),
        (
            "MapThread[f, x]",
            "MapThread[f, x]",
            ["MapThread::list: List expected at position 2 in MapThread[f, x]."],
        ),
    ]
)

test_nest = language_test(
    [
        ("Nest[f, x, 3]", "f[f[f[x]]]"),
        ("Nest[f, x, 0]", "x"),
        ("Nest[(# + 2/#)/2 &, 1, 3]", "577 / 408"),
        ("NestList[f, x, 2]", "{x, f[x], f[f[x]]}"),
        ("NestList[2 # &, 1, 4]", "{1, 2, 4, 8, 16}"),
        ("Nest[f, x, -1]", "Nest[f, x, -1]", [f"Nest::intnm: {INTNM} Nest[f, x, -1]."]),
        (
            "Nest[f, x, 10^20]",
            "Nest[f, x, 100000000000000000000]",
            [f"Nest::intnm: {INTNM} Nest[f, x, 100000000000000000000]."],
        ),
        (
            "NestList[f, x, a]",
            "NestList[f, x, a]",
            [f"NestList::intnm: {INTNM} NestList[f, x, a]."],
        ),
        ("NestWhile[#/2 &, 48, IntegerQ]", "3 / 2"),
        ("NestWhileList[#/2 &, 48, IntegerQ]", "{48, 24, 12, 6, 3, 3 / 2}"),
        ("NestWhile[# + 1 &, 1, # < 1 &]", "1"),
        # m: the latest m results go to the test, once there are m of them
        ("NestWhile[If[# > 3, # - 3, #] &, 10, UnsameQ, 2]", "1"),
        ("NestWhileList[If[# > 3, # - 3, #] &, 10, UnsameQ, 2]", "{10, 7, 4, 1, 1}"),
        ("NestWhileList[# + 1 &, 1, Length[{##}] < 3 &, All]", "{1, 2, 3}"),
        # max applications, then n more (or -n steps back)
        ("NestWhileList[# + 1 &, 1, True &, 1, 3]", "{1, 2, 3, 4}"),
        ("NestWhileList[# + 1 &, 1, # < 3 &, 1, Infinity, 2]", "{1, 2, 3, 4, 5}"),
        ("NestWhile[# + 1 &, 1, # < 5 &, 1, Infinity, -1]", "4"),
        ("FixedPoint[If[# > 3, # - 3, #] &, 10]", "1"),
        ("FixedPointList[If[# > 3, # - 3, #] &, 10]", "{10, 7, 4, 1, 1}"),
        ("FixedPoint[(# + 2/#)/2 &, 1.]", "1.41421"),
        # these steps swing between two neighbouring reals: they count as the same
        ("FixedPoint[# - (#^2 - 2)/(2 #) &, 1.]", "1.41421"),
        ("FixedPointList[# + 1 &, 1, 3]", "{1, 2, 3, 4}"),
        ("FixedPoint[f, x, 2]", "f[f[x]]"),
        ("FixedPoint[# + 1 &, 1, SameTest -> (#2 > 4 &)]", "5"),
        ("FixedPointList[# + 1 &, 1, 10, SameTest -> (#2 > 3 &)]", "{1, 2, 3, 4}"),
        ("Fold[f, x, {a, b, c}]", "f[f[f[x, a], b], c]"),
        ("Fold[f, x, {}]", "x"),
        ("Fold[Plus, {1, 2, 3}]", "6"),
        ("Fold[f, {}]", "Fold[f, {}]"),
        ("FoldList[f, x, {a, b}]", "{x, f[x, a], f[f[x, a], b]}"),
        ("FoldList[Plus, 0, {1, 2, 3}]", "{0, 1, 3, 6}"),
        ("FoldList[Times, {1, 2, 3, 4}]", "{1, 2, 6, 24}"),
        ("FoldList[f, {}]", "{}"),
        (
            "Fold[f, x, y]",
            "Fold[f, x, y]",
            ["Fold::normal: Nonatomic expression expected at position 3 in Fold[f, x, y]."],
        ),
    ]
)
