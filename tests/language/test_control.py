"""Conditionals, loops and the ways out of an evaluation: If, Which, Switch, Do, For, While,
Return, Break, Continue, Catch/Throw, Reap/Sow, Abort, TimeConstrained, Timing, Echo."""

from tests.language.table import language_test

ITERB = "Do::iterb: Iterator {i, a} does not have appropriate bounds."
ITFORM = "Do::itform: Argument `1` at position `2` does not have the correct form for an iterator."

test_conditionals = language_test(
    [
        ("If[1 < 2, a, b]", "a"),
        ("If[1 > 2, a, b]", "b"),
        ("If[1 > 2, a]", None),
        ("If[x, a, b]", "If[x, a, b]"),
        ("If[x, a, b, c]", "c"),
        ("If[True, Print[1]; 2, Print[3]; 4]", "2"),
        ("x = 5; Which[x < 0, neg, x == 0, zero, True, pos]", "pos"),
        ("Which[False, 1]", None),
        ("Which[]", None),
        ("Which[False, 1, y, 2, True, 3]", "Which[y, 2, True, 3]"),
        ("Which[True, 1, Print[no], 2]", "1"),
        ("Which[1]", "Which[1]", ["Which::argctu: Which called with 1 argument."]),
        ("Which[a, b, c]", "Which[a, b, c]", ["Which::argct: Which called with 3 arguments."]),
        ('Switch[3, _String, "s", _Integer, "i"]', "i"),
        ('Switch[{1, 2}, _Integer, "one", {__}, "several"]', "several"),
        ("Switch[f[2], f[_], x = 1; x + 1, _, 0]", "2"),
        ("Switch[z, 1, a, 2, b]", "Switch[z, 1, a, 2, b]"),
        ("Reap[Switch[1, 1, Sow[one], 1, Sow[again]]]", "{one, {{one}}}"),
        (
            "Switch[1, 2]",
            "Switch[1, 2]",
            [
                "Switch::argct: Switch called with 2 arguments. "
                "Switch must be called with an odd number of arguments."
            ],
        ),
    ]
)

test_do = language_test(
    [
        ("s = 0; Do[s = s + i, {i, 100}]; s", "5050"),
        ("Do[i, {i, 3}]", None),
        ("Reap[Do[Sow[x], {3}]]", "{Null, {{x, x, x}}}"),
        ("Reap[Do[Sow[i], {i, 3, 5}]]", "{Null, {{3, 4, 5}}}"),
        ("Reap[Do[Sow[i], {i, 10, 1, -4}]]", "{Null, {{10, 6, 2}}}"),
        ("Reap[Do[Sow[i], {i, 0, 1, 1/3}]]", "{Null, {{0, 1 / 3, 2 / 3, 1}}}"),
        ("Reap[Do[Sow[i], {i, 1.5, 3}]]", "{Null, {{1.5, 2.5}}}"),
        ("Reap[Do[Sow[i], {i, {a, b, c}}]]", "{Null, {{a, b, c}}}"),
        ("Reap[Do[Sow[i], {i, n, n + 2}]]", "{Null, {{n, 1 + n, 2 + n}}}"),
        ("Reap[Do[Sow[i], {i, 5, 1}]]", "{Null, {}}"),
        # bounds far beyond machine reals are counted exactly
        ("n = 0; Do[n = n + 1, {i, 10^18, 10^18 + 3}]; n", "4"),
        ("Reap[Do[Sow[i], {i, 1, 2, 2/3}]]", "{Null, {{1, 5 / 3}}}"),
        ("Reap[Do[Sow[i], {i, 1, 3, Infinity}]]", "{Null, {{1}}}"),
        ("Reap[Do[Sow[{i, j}], {i, 2}, {j, i, 2}]]", "{Null, {{{1, 1}, {1, 2}, {2, 2}}}}"),
        (
            "Reap[Do[Sow[i j k], {i, 2}, {j, 2}, {k, {1, 10}}]]",
            "{Null, {{1, 10, 2, 20, 2, 20, 4, 40}}}",
        ),
        # the variable is local to the loop, and seen by what the body calls
        ("i = 7; Do[i, {i, 3}]; i", "7"),
        ("f[] := i^2; Reap[Do[Sow[f[]], {i, 3}]]", "{Null, {{1, 4, 9}}}"),
        ("n = 3; Do[n = n + 1, {n}]; n", "6"),
        ("Reap[Do[Sow[x], 3]]", "{Null, {{x, x, x}}}"),
        ("n = 2; Reap[Do[Sow[x], n]]", "{Null, {{x, x}}}"),
        ("Do[x, {i, a}]", "Do[x, {i, a}]", [ITERB]),
        (
            "Do[x, y]",
            "Do[x, y]",
            [ITFORM.replace("`1`", "y").replace("`2`", "2")],
        ),
        (
            "Do[x, {i, 2}, {1, 2}]",
            "Do[x, {i, 2}, {1, 2}]",
            [ITFORM.replace("`1`", "{1, 2}").replace("`2`", "3")],
        ),
        (
            "Do[x]",
            "Do[x]",
            ["Do::argmu: Do called with 1 argument; 2 or more arguments are expected."],
        ),
    ]
)

test_loops = language_test(
    [
        ("Reap[For[i = 1, i < 4, i = i + 1, Sow[i]]]", "{Null, {{1, 2, 3}}}"),
        ("For[i = 1, i < 1000, i = 2 i]; i", "1024"),
        ("For[i = 0, i < 3, i = i + 1, If[i == 1, Return[done]]]", "done"),
        ("i = 0; While[i < 5, i = i + 1]; i", "5"),
        ("i = 0; While[(i = i + 1) < 5]; i", "5"),
        ("i = 0; While[True, i = i + 1; If[i > 3, Break[]]]; i", "4"),
        ("i = 0; While[i < 10, i = i + 1; If[i == 2, Return[i]]]", "2"),
        (
            "Reap[i = 0; While[i < 4, i = i + 1; If[i == 2, Continue[]]; Sow[i]]]",
            "{Null, {{1, 3, 4}}}",
        ),
    ]
)

test_return_break_continue = language_test(
    [
        ("Reap[Do[If[i > 2, Break[]]; Sow[i], {i, 5}]]", "{Null, {{1, 2}}}"),
        ("Reap[Do[If[i == 2, Continue[]]; Sow[i], {i, 3}]]", "{Null, {{1, 3}}}"),
        # Break leaves the innermost loop only
        (
            "Reap[Do[Do[If[j > 1, Break[]]; Sow[{i, j}], {j, 3}], {i, 2}]]",
            "{Null, {{{1, 1}, {2, 1}}}}",
        ),
        ("Do[If[i == 3, Return[i]], {i, 10}]", "3"),
        ("Do[If[i == 3, Return[]], {i, 10}]", None),
        ("f[x_] := (If[x > 0, Return[positive]]; other); {f[1], f[-1]}", "{positive, other}"),
        ("f[] := Return[]; f[]", None),
        ("f[x_] := Module[{y = x}, Return[2 y]; 0]; f[4]", "8"),
        # Return in a loop ends the loop, and the definition goes on
        ("f[] := (Do[If[i == 2, Return[i]], {i, 5}]; after); f[]", "after"),
        ("g[] := (Return[1]; 2); h[] := (g[]; 3); h[]", "3"),
        ("Return[5]", "Return[5]"),
        # Return[v, h] leaves the loops up to the one with head h
        ("Do[If[i == 3, Return[i, Do]], {i, 10}]", "3"),
        ("k = 0; While[True, k++; Do[If[k j == 6, Return[{k, j}, While]], {j, 3}]]", "{2, 3}"),
        ("Do[Do[If[j == 2, Return[j, Do]], {j, 3}]; Sow[i], {i, 2}] // Reap", "{Null, {{1, 2}}}"),
        ("For[i = 1, True, i++, Do[If[i == 4, Return[i, For]], {2}]]", "4"),
        ("Do[Return[x, f], {3}]", "Return[x, f]"),
        # ... or the call of the user's function h, through loops, scopes and other calls
        ("f[x_] := (Do[If[i > 2, Return[i, f]], {i, 10}]; 0); f[1]", "3"),
        ("f[x_] := (Do[Do[If[j > 1, Return[{i, j}, f]], {j, 3}], {i, 2}]; 0); f[1]", "{1, 2}"),
        ("f[x_] := (g[x]; 0); g[x_] := (Return[x, f]; 1); f[7]", "7"),
        ("f[x_] := (Module[{}, Return[1, f]]; 2); f[0]", "1"),
        ("f[0] := Return[zero, f]; f[0]", "zero"),
        ("f[x_][y_] := (Do[Return[{x, y}, f], {2}]; 0); f[1][2]", "{1, 2}"),
        ("f[x_] := g[x]; g[x_] := (While[True, Return[x, f]]; 0); f[5]", "5"),
        ("Module[{y = 1}, Return[7, Module]; 8]", "7"),
        ("f[x_] := (Module[{}, Return[1, Module]]; 2); f[0]", "2"),
        ("Block[{y}, Do[Return[6, Block], {2}]; 8]", "6"),
        ("With[{y = 1}, If[y > 0, Return[up, With]]; down]", "up"),
        ("Module[{}, Return[1, Block]; 2]", "Return[1, Block]"),
        # Return in Scan ends the scan
        ("Scan[If[# > 2, Return[#]] &, {1, 2, 3, 4}]", "3"),
        ("Reap[Scan[(Sow[#]; If[# > 1, Return[]]) &, {1, 2, 3}]]", "{Null, {{1, 2}}}"),
        ("Scan[If[# > 1, Return[#, Scan]] &, {1, 2, 3}]", "2"),
        ("f[] := (Scan[If[# > 1, Return[#, f]] &, {1, 2, 3}]; 0); f[]", "2"),
        (
            "Break[]",
            "Hold[Break[]]",
            ["Break::nofwd: No enclosing For, While, or Do found for Break[]."],
        ),
        (
            "Continue[]",
            "Hold[Continue[]]",
            ["Continue::nofwd: No enclosing For, While, or Do found for Continue[]."],
        ),
    ]
)

test_catch_throw = language_test(
    [
        ("Catch[a; Throw[b]; c]", "b"),
        ("Catch[a]", "a"),
        ("Catch[Do[If[i^2 > 10, Throw[i]], {i, 10}]]", "4"),
        ("Catch[Throw[1 + 1]]", "2"),
        ("Catch[f[Throw[x]]]", "x"),
        ("Catch[Throw[1, t], t]", "1"),
        ("Catch[Throw[1, x], x | y, List]", "{1, x}"),
        ("Catch[Catch[Throw[1, a], b], a]", "1"),
        ("Catch[Catch[Throw[1, a]]; 2, _]", "1"),
        ("Catch[Catch[Throw[1]] + 1]", "2"),
        ("g[x_] := Throw[x]; Catch[g[5]; 6]", "5"),
        (
            "Throw[1]",
            "Hold[Throw[1]]",
            ["Throw::nocatch: Uncaught Throw[1] returned to top level."],
        ),
        (
            "Catch[Throw[1, x]]",
            "Hold[Throw[1, x]]",
            ["Throw::nocatch: Uncaught Throw[1, x] returned to top level."],
        ),
        # Block gives the values back however the evaluation ends
        ("x = 1; Catch[Block[{x = 2}, Throw[x]]] + x", "3"),
        ("x = 1; CheckAbort[Block[{x = 2}, Abort[]], x]", "1"),
        ("Print[1]; Abort[]; Print[2]", "$Aborted"),
        ("CheckAbort[Abort[]; 1, 2]", "2"),
    ]
)

test_reap_sow = language_test(
    [
        ("Reap[Sow[1]; Sow[2]; 3]", "{3, {{1, 2}}}"),
        ("Reap[x]", "{x, {}}"),
        ("Reap[Sow[1, a]; Sow[2, b]; Sow[3, a]]", "{3, {{1, 3}, {2}}}"),
        ("Reap[Sow[1, a]; Sow[2, b]; Sow[3, a], a]", "{3, {{1, 3}}}"),
        ("Reap[Sow[1, a]; Sow[2, b], {a, c}]", "{2, {{{1}}, {}}}"),
        ("Reap[Sow[1, f[1]]; Sow[2, g[1]]; Sow[3, f[2]], f[_]]", "{3, {{1}, {3}}}"),
        ("Reap[Sow[1, a]; Sow[2, b]; Sow[3, a], _, Rule]", "{3, {a -> {1, 3}, b -> {2}}}"),
        ("Reap[Sow[x, {a, b}], _, List]", "{x, {{a, {x}}, {b, {x}}}}"),
        # the innermost Reap that takes the tag gets the value
        ("Reap[Reap[Sow[1, a]; Sow[2, b], a]]", "{{2, {{1}}}, {{2}}}"),
        ("Sow[3]", "3"),
        ("Reap[Sow[1]; Catch[Sow[2]; Throw[0]]; Sow[3]]", "{3, {{1, 2, 3}}}"),
    ]
)

test_time = language_test(
    [
        ('TimeConstrained[While[True], 0.2, "too long"]', "too long"),
        ("TimeConstrained[While[True], 1/5]", "$Aborted"),
        ("TimeConstrained[1 + 1, 10]", "2"),
        # a long library computation (SymPy's simplification) is stopped as promptly
        ("TimeConstrained[Simplify[Sum[Sin[k x]^2/k!, {k, 1, 60}]], 0.3, slow]\n1 + 1", "2"),
        ("TimeConstrained[Simplify[Sum[Sin[k x]^2/k!, {k, 1, 60}]], 0.3, slow]", "slow"),
        ("TimeConstrained[Pause[5]; done, 0.2]", "$Aborted"),
        ("TimeConstrained[Pause[0.01]; done, 5]", "done"),
        # waits beyond what the clock can sleep in one go, and endless ones, are stopped too
        ("TimeConstrained[Pause[10^20]; done, 0.2]", "$Aborted"),
        ("TimeConstrained[Pause[Infinity], 0.2, late]", "late"),
        (
            "Pause[x]",
            "Pause[x]",
            ["Pause::numnm: Non-negative machine-sized number expected at position 1 in Pause[x]."],
        ),
        (
            "Pause[-1]",
            "Pause[-1]",
            [
                "Pause::numnm: "
                "Non-negative machine-sized number expected at position 1 in Pause[-1]."
            ],
        ),
        ("TimeConstrained[1 + 1, Infinity]", "2"),
        ("TimeConstrained[TimeConstrained[While[True], 10, inner], 0.2, outer]", "outer"),
        ("TimeConstrained[TimeConstrained[While[True], 0.1, inner] + 1, 10, outer]", "1 + inner"),
        ("x = 1; TimeConstrained[Block[{x = 2}, While[True]], 0.1]; x", "1"),
        (
            "TimeConstrained[1, -1]",
            "TimeConstrained[1, -1]",
            [
                "TimeConstrained::timc: "
                "Number of seconds -1 is not a positive machine-sized number or Infinity."
            ],
        ),
        ("Timing[1 + 1] /. {t_, v_} :> {Head[t], v}", "{Real, 2}"),
        ("AbsoluteTiming[x = 3; x^2] /. {t_, v_} :> {Head[t], v}", "{Real, 9}"),
        ("Timing[Do[Null, {10^4}]] /. {t_, _} -> t > 0", "True"),
    ]
)

test_compound_and_echo = language_test(
    [
        ("a; b", "b"),
        ("a;", None),
        ("CompoundExpression[]", None),
        ("x = 1; x = x + 1; x", "2"),
        ("Echo[1 + 1] + 1", "3"),
        ("Echo[2, label, #^2 &]", "2"),
    ]
)


# Each builtin that runs code it is given holds it until its time comes.
test_holding = language_test(
    [
        (f"Attributes[{name}]", attributes)
        for name, attributes in [
            ("Do", "{HoldAll, Protected}"),
            ("For", "{HoldAll, Protected}"),
            ("While", "{HoldAll, Protected}"),
            ("Which", "{HoldAll, Protected}"),
            ("Switch", "{HoldRest, Protected}"),
            ("If", "{HoldRest, Protected}"),
            ("Catch", "{HoldAll, Protected}"),
            ("CheckAbort", "{HoldAll, Protected}"),
            ("Reap", "{HoldFirst, Protected}"),
            ("Check", "{HoldAll, Protected}"),
            ("Quiet", "{HoldAll, Protected}"),
            ("Off", "{HoldAll, Protected}"),
            ("On", "{HoldAll, Protected}"),
            ("TimeConstrained", "{HoldAll, Protected}"),
            ("Timing", "{HoldAll, Protected}"),
            ("AbsoluteTiming", "{HoldAll, Protected}"),
            ("Function", "{HoldAll, Protected}"),
            ("Module", "{HoldAll, Protected}"),
            ("Block", "{HoldAll, Protected}"),
            ("With", "{HoldAll, Protected}"),
            ("CompoundExpression", "{HoldAll, Protected}"),
        ]
    ]
)

test_dates = language_test([
    ("AbsoluteTime[{2000, 1, 1}]", "3155673600"),
    ("AbsoluteTime[{1900, 1, 1, 0, 0, 1.5}]", "1.5"),
    # the days and months past the end of a month or a year carry over
    ("DateList[{2024, 2, 30}]", "{2024, 3, 1, 0, 0, 0.}"),
    ("DateList[{2024, 14, 1, 25}]", "{2025, 2, 2, 1, 0, 0.}"),
    ("DateList[{2024}]", "{2024, 1, 1, 0, 0, 0.}"),
    ("DateList[0]", "{1900, 1, 1, 0, 0, 0.}"),
    ("DateList[AbsoluteTime[{1999, 12, 31, 23, 59, 59}]]", "{1999, 12, 31, 23, 59, 59.}"),
    ("DateString[{2024, 7, 4, 15, 30, 5}]", "Thu 4 Jul 2024 15:30:05"),
    ("{Length[DateList[]], StringQ[DateString[]], AbsoluteTime[] > 3.9*10^9}",
     "{6, True, True}"),
    ("DateList[x]", "DateList[x]",
     ["DateList::arg: Argument x cannot be interpreted as a date or time input."]),
])  # fmt: skip
