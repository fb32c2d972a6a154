"""Data that evaluation leaves as it is (lists of numbers, and of such lists) is not walked
again at each use; everything that can still change it does change it."""

from tests.language.table import language_test

test_data_that_can_still_change = language_test(
    [
        ("x = {a, {1, 2}}; a = 5; x", "{5, {1, 2}}"),
        ("{1, Sequence[2, 3], {4, Sequence[]}}", "{1, 2, 3, {4}}"),
        ("SetAttributes[h, Listable]; h[{1, 2}, 3]", "{h[1, 3], h[2, 3]}"),
        ("SetAttributes[o, Orderless]; o[3, 1, 2]", "o[1, 2, 3]"),
        ("SetAttributes[fl, Flat]; fl[1, fl[2, 3]]", "fl[1, 2, 3]"),
        ("q /: {q[1], y_} := up[y]; {q[1], 2}", "up[2]"),
        ("k[1, 2] = seen; k[1, 2]", "seen"),
        ("v = {1, 2}; v = {v, v}; v[[2, 1]]", "1"),
        ("data = Range[5]; data[[3]] = 0; {data, data[[3]]}", "{{1, 2, 0, 4, 5}, 0}"),
    ]
)

# An evaluated result is marked as such until the definitions change: each change below comes
# after the marked result was made, and must still reach it.
test_a_change_reaches_an_evaluated_result = language_test(
    [
        ("v = f[1]; f[1] = 2; v", "2"),
        ("v = f[1]; f[n_] := n + 1; v", "2"),
        ("v = g[b, a]; SetAttributes[g, Orderless]; v", "g[a, b]"),
        ("u = p[q[1]]; q /: p[q[x_]] := x; u", "1"),
        ("w = r[s]; {Block[{r}, r[_] = 5; w], w}", "{5, r[s]}"),
        ("t = h[1]; h[1] = 3; h[1] =.; t", "h[1]"),
        ("t = k[1]; k[1] = 3; ClearAll[k]; t", "k[1]"),
        (
            "SetAttributes[m, HoldAll]; m[x_] := big /; x > 1; Table[m[i], {i, 3}]",
            "{m[i], big, big}",
        ),
        ("flag = False; c[x_] := yes /; flag; v = c[1]; flag = True; v", "yes"),
        (
            "Options[o] = {a -> 1}; o[OptionsPattern[]] := OptionValue[a]; v = o[]; "
            "Options[o] = {a -> 2}; {v, o[]}",
            "{1, 2}",
        ),
        ("v = n[1]; n /: Default[n] = 0; DownValues[n] = {HoldPattern[n[1]] :> one}; v", "one"),
    ]
)

# What Set gives back is evaluated again after the assignment, which may change it.
test_set_gives_back_the_value_evaluated_anew = language_test(
    [
        ("{x = 3, x}", "{3, 3}"),
        ("x = f[x]", "$Aborted", ["$RecursionLimit::reclim: Recursion depth of 1024 exceeded."]),
    ]
)

# Nest's growing result is evaluated once, however deep it gets.
test_deep_results_are_not_walked_again = language_test(
    [
        ("Depth[Nest[f, x, 20000]]", "20001"),
        ("z = Nest[f, 1, 20000]; a = 1; Depth[z]", "20001"),
        ("Length[NestList[{#} &, 0, 3000][[-1, 1, 1]]]", "1"),
    ]
)
