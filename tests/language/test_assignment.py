"""Assignments: in-place changes, tag assignments, removing values, and reading definitions."""

from tests.language.table import language_test

RVALUE = "is not a variable with a value, so its value cannot be changed."

test_change_in_place = language_test(
    [
        ("x = 5; {x++, x}", "{5, 6}"),
        ("x = 5; {x--, x}", "{5, 4}"),
        ("x = 5; {++x, x}", "{6, 6}"),
        ("x = 5; {--x, x}", "{4, 4}"),
        ("x = 5; {x += 2, x}", "{7, 7}"),
        ("x = 5; {x -= 2, x}", "{3, 3}"),
        ("x = 5; {x *= a, x}", "{5 a, 5 a}"),
        ("x = 6; x /= 3", "2"),
        ("x = a; x += b; x", "a + b"),
        ("f[1] = 3; f[1]++; f[1]", "4"),
        ("i = 0; While[i < 3, i++]; i", "3"),
        ("y++", "y++", [f"Increment::rvalue: y {RVALUE}"]),
        ("--y", "--y", [f"PreDecrement::rvalue: y {RVALUE}"]),
        ("y += 1", "y += 1", [f"AddTo::rvalue: y {RVALUE}"]),
        ("y /= 2", "y /= 2", [f"DivideBy::rvalue: y {RVALUE}"]),
        ("x = 1; Hold[x++]", "Hold[x++]"),
        (
            "Increment[a, b]",
            "Increment[a, b]",
            ["Increment::argx: Increment called with 2 arguments; 1 argument is expected."],
        ),
    ]
)

test_tag_assignment = language_test(
    [
        ("g /: h[g[x_]] := x^2; {h[g[3]], h[k[3]]}", "{9, h[k[3]]}"),
        ("g /: h[g] = 1; {h[g], UpValues[g]}", "{1, {HoldPattern[h[g]] :> 1}}"),
        ("g /: g[1] = 2; DownValues[g]", "{HoldPattern[g[1]] :> 2}"),
        ("g /: h[k] = 1", "1", ["TagSet::tagnf: Tag g not found in h[k]."]),
        ("Hold[f /: g[f[x_]] := x]", "Hold[f /: g[f[x_]] := x]"),
        ("g /: h[g] = 1; g /: h[g] =.; h[g]", "h[g]"),
    ]
)

test_unset = language_test(
    [
        ("x = 3; x =.; x", "x"),
        ("x =.", None),
        ("f[1] = 2; f[2] = 3; f[1] =.; {f[1], f[2]}", "{f[1], 3}"),
        ("f[1] =.", "$Failed", ["Unset::norep: Assignment on f for f[1] not found."]),
        ("Hold[x =.]", "Hold[x=.]"),
        ("1 =.", "$Failed", ["Unset::usraw: Cannot unset raw object 1."]),
        (
            "f[x_] /; x > 0 := 1; f[x_] := 2; f[x_] /; x > 0 =.; {f[1], DownValues[f]}",
            "{2, {HoldPattern[f[x_]] :> 2}}",
        ),
        (
            "f[x_] /; x > 0 := 1; f[x_] =.",
            "$Failed",
            ["Unset::norep: Assignment on f for f[x_] not found."],
        ),
        ("x = 1; y = 2; {x, y} =.; {x, y}", "{x, y}"),
    ]
)

test_memoisation = language_test(
    [
        (
            "fib[0] = 0; fib[1] = 1; fib[n_] := fib[n] = fib[n - 1] + fib[n - 2]; "
            "{fib[30], Length[DownValues[fib]]}",
            "{832040, 32}",
        ),
        ("f[0] = 0; f[n_] := 1 + f[n - 1]; f[1000]", "1000"),
        (
            "fib[0] = 0; fib[1] = 1; fib[n_] := fib[n] = fib[n - 1] + fib[n - 2]; fib[200]",
            "280571172992510140037611932413038677189525",
        ),
    ]
)

test_attributes_assignment = language_test(
    [
        ("Attributes[f] = {Listable, Orderless}; Attributes[f]", "{Listable, Orderless}"),
        ("Attributes[f] = Listable; f[{1, 2}]", "{f[1], f[2]}"),
        ("SetAttributes[f, Orderless]; Attributes[f] = {}; f[b, a]", "f[b, a]"),
        ("Attributes[f] = {Foo}", "{Foo}", ["Set::attnf: Foo is not a known attribute."]),
    ]
)

test_values = language_test(
    [
        ("x = 3; OwnValues[x]", "{HoldPattern[x] :> 3}"),
        (
            "f[0] = 1; f[n_] := n f[n - 1]; DownValues[f]",
            "{HoldPattern[f[0]] :> 1, HoldPattern[f[n_]] :> n f[n - 1]}",
        ),
        ("g[f] ^= 2; UpValues[f]", "{HoldPattern[g[f]] :> 2}"),
        ("DownValues[Sin]", "{}"),
        ("f[1] = 2; DownValues[f] = {HoldPattern[f[x_]] :> x^2}; {f[1], f[3]}", "{1, 9}"),
        ("f[1] = 2; DownValues[f] = {}; f[1]", "f[1]"),
        ("x = 1; OwnValues[x] = {HoldPattern[x] :> 5}; x", "5"),
        ("DownValues[f] = 3", "3", ["Set::setraw: Cannot assign to raw object DownValues[f]."]),
        ("Definition[undefined]", "Null"),
        (
            "f[0] = 1; f[n_] := n f[n - 1]; SetAttributes[f, Listable]; Definition[f]",
            "Attributes[f] = {Listable}\n\nf[0] = 1\n\nf[n_] := n*f[n - 1]",
        ),
        ("f[x_] := x /; x > 0; Definition[f]", "f[x_] := x /; x > 0"),
        ("x := 5; Definition[x]", "x := 5"),
        (
            "Options[f] = {a -> 1}; Default[f] = 5; f[x_, y_.] := x + y; Definition[f]",
            "f[x_, y_.] := x + y\n\nOptions[f] = {a -> 1}\n\nDefault[f] = 5",
        ),
        ("g /: h[g[x_]] := x^2; Definition[g]", "g /: h[g[x_]] := x^2"),
    ]
)

# The values and memoised values that Set and SetDelayed file at once, and the left sides that
# take the general way (Protected and System` symbols, h[key] for an h with a value, a user's
# rule for Set, an up value of the symbol).
test_set_values = language_test(
    [
        ("x = 1; x = 2; {x, OwnValues[x]}", "{2, {HoldPattern[x] :> 2}}"),
        ("x = 1; y = x; x = 2; {x, y}", "{2, 1}"),
        ("x = 5; x := 6; {Definition[x], x}", "{x := 6, 6}"),
        ("x := 1 /; c; x = 2; OwnValues[x]", "{HoldPattern[x] :> 1 /; c, HoldPattern[x] :> 2}"),
        ("x = 1; x =.; x = 2; OwnValues[x]", "{HoldPattern[x] :> 2}"),
        ("x = 1; Block[{x = 5}, x = 7; x] + x", "8"),
        ("Module[{t}, t = 1; t = t + 1; t]", "2"),
        ("x = Unevaluated[1 + 1]; OwnValues[x]", "{HoldPattern[x] :> 1 + 1}"),
        ("Protect[x]; x = 1", "1", ["Set::wrsym: Symbol x is Protected."]),
        ("Protect[x]; x := 1", "$Failed", ["SetDelayed::wrsym: Symbol x is Protected."]),
        ("$IterationLimit = 30; i1 = i2; i2 = i1; i1", "i2"),
        ("f[1] = 2; f[1] = 3; {f[1], DownValues[f]}", "{3, {HoldPattern[f[1]] :> 3}}"),
        (
            'f[2] = b; f[1] = a; f[n_] := n; f["s"] = c; f[1/2] = d; f[1.5] = e; f[I] = g; '
            "DownValues[f][[All, 1]]",
            "{HoldPattern[f[I]], HoldPattern[f[1 / 2]], HoldPattern[f[1]], HoldPattern[f[1.5]], "
            "HoldPattern[f[2]], HoldPattern[f[s]], HoldPattern[f[n_]]}",
        ),
        (
            "f[1, 2] = 3; f[1, 2] = 4; f[2, 1] = 5; {f[1, 2], DownValues[f]}",
            "{4, {HoldPattern[f[1, 2]] :> 4, HoldPattern[f[2, 1]] :> 5}}",
        ),
        ("f[1] = 1; f[2] = 2; f[1] =.; f[1] = 5; {f[1], f[2]}", "{5, 2}"),
        ("f[1] = 1; f[1] := 2; Definition[f]", "f[1] := 2"),
        ("SetAttributes[g, Orderless]; g[2, 1] = 5; {g[1, 2], g[2, 1]}", "{5, 5}"),
        ('a = <|"k" -> 1|>; a["k"] = 2; a', "<|k -> 2|>"),
        ("Protect[h]; h[1] = 2", "2", ["Set::wrsym: Symbol h is Protected."]),
        ("g /: Set[g, v_] := (saved = v; v); g = 5; {saved, OwnValues[g]}", "{5, {}}"),
        ("Unprotect[Set]; Set[q, v_] := (r = v); q = 3; {r, q}", "{3, q}"),
        (
            "fib[0] = 0; fib[1] = 1; fib[n_] := fib[n] = fib[n - 1] + fib[n - 2]; fib[40]; "
            "fib[40] = 0; {fib[41], Length[DownValues[fib]], DownValues[fib][[{3, 41, 43}, 1]]}",
            "{63245986, 43, {HoldPattern[fib[2]], HoldPattern[fib[40]], HoldPattern[fib[n_]]}}",
        ),
    ]
)
