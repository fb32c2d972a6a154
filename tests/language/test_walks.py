"""The inner loops of the list, iteration and replacement builtins (norvex.builtin.walks): their
edge cases, and the same table through the Python loops (NORVEX_PURE_PYTHON=1)."""

from tests.conftest import run_python
from tests.language.table import language_test

CASES = [
    # iteration: bounds, big integers, nesting, the variable's own value afterwards
    ("Table[i, {i, 3, 1}]", "{}"),
    (
        "Table[i, {i, 10^20, 10^20 + 2}]",
        "{100000000000000000000, 100000000000000000001, 100000000000000000002}",
    ),
    ("Table[i, {i, -3, 3, 3}]", "{-3, 0, 3}"),
    ("Table[{i, j}, {i, 2}, {j, 2}]", "{{{1, 1}, {1, 2}}, {{2, 1}, {2, 2}}}"),
    ("i = 5; Table[i, {i, 2}]; i", "5"),
    ("i = 7; {Catch[Table[If[i == 2, Throw[i]], {i, 3}]], i}", "{2, 7}"),
    # a body that ends with the variable's own value and keeps what its rule says each step
    (
        "r = {}; Do[AppendTo[r, OwnValues[i]]; i, {i, 3}]; r",
        "{{HoldPattern[i] :> 1}, {HoldPattern[i] :> 2}, {HoldPattern[i] :> 3}}",
    ),
    # Do: Break ends the whole loop of several iterators, Continue the step, Return the loop
    ("Reap[Do[If[i == 2, Break[]]; Sow[i], {i, 3}, {j, 2}]]", "{Null, {{1, 1}}}"),
    ("Reap[Do[If[j == 1, Continue[]]; Sow[{i, j}], {i, 2}, {j, 2}]]", "{Null, {{{1, 2}, {2, 2}}}}"),
    ("Do[If[i j == 4, Return[{i, j}]], {i, 3}, {j, 3}]", "{2, 2}"),
    ("s = 0; Do[s += i, {i, 0.5, 2}]; s", "2."),
    ("s = 0; Do[s += k, {k, n, n + 2}]; s", "3 + 3 n"),
    (
        "Do[x, {i, a}]",
        "Do[x, {i, a}]",
        ["Do::iterb: Iterator {i, a} does not have appropriate bounds."],
    ),
    (
        "Table[i, {i, 10^7}]",
        "Table[i, {i, 10 ^ 7}]",
        ["Table::steps: An iteration of 10000000 steps is too long to be carried out."],
    ),
    # Range
    ("Range[0]", "{}"),
    ("Range[3, 1]", "{}"),
    ("Range[5, 1, -2]", "{5, 3, 1}"),
    ("Range[2^62, 2^62 + 2]", "{4611686018427387904, 4611686018427387905, 4611686018427387906}"),
    ("Range[{2, 3}]", "{{1, 2}, {1, 2, 3}}"),
    (
        "Range[10^8]",
        "Range[100000000]",
        ["Range::size: A list of 100000000 elements is too long to be built."],
    ),
    # Map, MapIndexed, Apply, MapAll at levels, with heads, under held heads
    ("Map[f, {}]", "{}"),
    ("Map[f, {a, {b}}, {-1}]", "{f[a], {f[b]}}"),
    ("Map[f, {{a, b}, c}, {0, 1}]", "f[{f[{a, b}], f[c]}]"),
    ("Map[f, h[a][b], Heads -> True]", "f[h[a]][f[b]]"),
    ("MapIndexed[f, {a, {b}}, {2}]", "{a, {f[b, {2, 1}]}}"),
    ("MapIndexed[f, g[x], Heads -> True]", "f[g, {0}][f[x, {1}]]"),
    ("Apply[f, {{a}, b}, {1}]", "{f[a], b}"),
    ("Apply[f, Hold[{1 + 1}], {1}]", "Hold[f[1 + 1]]"),
    ("Map[f, Hold[1 + 1, 2]]", "Hold[f[1 + 1], f[2]]"),
    ("MapAll[f, {}]", "f[{}]"),
    ("Map[f, {a, {b, {c}}}, {-2}]", "{a, {b, f[{c}]}}"),
    ("Map[f, x]", "x"),
    # Scan, Select
    ("Reap[Scan[Sow, {a, {b}}, {-1}]]", "{Null, {{a, b}}}"),
    ("Reap[Scan[Sow, f[a][b], Heads -> True]]", "{Null, {{f[a], b}}}"),
    ("Catch[Scan[If[# > 2, Throw[#]] &, {1, 3, 5}]]", "3"),
    ("Select[{}, True &]", "{}"),
    ("Select[f[1, 2, 3], OddQ]", "f[1, 3]"),
    ("Select[{1, 2, 3, 4}, EvenQ, 1]", "{2}"),
    ("Select[{1, 2, 3}, EvenQ, 0]", "{}"),
    ("Select[{1, 2, 3, 4}, EvenQ, Infinity]", "{2, 4}"),
    ("Select[<|a -> 1, b -> 2|>, EvenQ]", "<|b -> 2|>"),
    # a builtin test is taken at its word for atoms while its definitions are the builtin's
    ('Select[{1, "a", 2.5, 4, x, 6}, EvenQ]', "{4, 6}"),
    ("Unprotect[EvenQ]; EvenQ[2] = False; Select[{1, 2, 4}, EvenQ]", "{4}"),
    ("Unprotect[OddQ]; OddQ[n_] := n > 1; Select[{1, 2, 3}, OddQ]", "{2, 3}"),
    (
        "f[x_] := (Unprotect[EvenQ]; EvenQ[4] = False; x); Select[Hold[2, f[3], 4], EvenQ]",
        "Hold[2]",
    ),
    # Cases, Position, Count, MemberQ, FreeQ, Level
    ("Cases[{f[1], {f[2]}}, f[x_] -> x, Infinity]", "{1, 2}"),
    ("Cases[{1, 2, 3, 4}, _?EvenQ, {1}, 1]", "{2}"),
    ("Cases[f[a][b], _Symbol, Heads -> True]", "{b}"),
    ("Cases[{a, 1, b}, x_Symbol :> f[x]]", "{f[a], f[b]}"),
    ("Position[{a, {a, b}}, a]", "{{1}, {2, 1}}"),
    ("Position[f[f], f]", "{{0}, {1}}"),
    ("Count[{a, {a}, f[a]}, a, Infinity]", "3"),
    ("Count[{}, _]", "0"),
    ("MemberQ[{1, {2}}, 2]", "False"),
    ("MemberQ[{1, {2}}, 2, 2]", "True"),
    ("FreeQ[{a, {b}}, b, {2}]", "False"),
    ("FreeQ[f[x], f, Heads -> False]", "True"),
    ("Level[h[a, h[b]], Infinity, g]", "g[a, b, h[b]]"),
    ("Level[{a, {b, {c}}}, {2, -2}]", "{{c}}"),
    ("Level[{{{a}}}, {-3, 1}]", "{{{a}}}"),
    # ReplaceAll: sequences spliced (in held heads too), heads, lists of rule lists, the number
    # atoms taken apart, OneIdentity defaults
    ("{a, b} /. {}", "{a, b}"),
    ("f[a, b] /. f[x__] :> g[x]", "g[a, b]"),
    ("{f[a, b]} /. f[x__] :> x", "{a, b}"),
    ("Hold[f[a, b]] /. f[x__] :> x", "Hold[a, b]"),
    ("Hold[g[f[a, b]], h] /. f[x__] :> x", "Hold[g[a, b], h]"),
    ("Hold[1 + 1] /. 1 -> 2", "Hold[2 + 2]"),
    ("{a, {b}} /. {x_} :> x", "{a, b}"),
    ("f[a][b] /. f[x_] -> g", "g[b]"),
    ("{1, 2, 3} /. {{1 -> a}, {2 -> b}}", "{{a, 2, 3}, {1, b, 3}}"),
    ("{x, y} /. x -> Sequence[]", "{y}"),
    ("f[1, 2] /. x_Integer :> x + 1", "f[2, 3]"),
    ("{f[x], g[x]} /. f[y_] | g[y_] :> h[y]", "{h[x], h[x]}"),
    ("{f[1], f[a]} /. f[x_Integer] -> g[x]", "{g[1], f[a]}"),
    ("{1/2, 3} /. Rational[n_, d_] :> d", "{2, 3}"),
    ("{1 + 2 I} /. Complex[a_, b_] -> b", "{2}"),
    ("a /. x_ + y_. -> {x, y}", "{a, 0}"),
    # rules of blanks alone, as the walk matches them itself
    ("{f[1], f[a, b], g[1], f[]} /. f[x_] -> g[x]", "{g[1], f[a, b], g[1], f[]}"),
    ("{f[1, 2], f[a, a], f[a, 1.5]} /. f[x_, y_Integer] -> {y, x}", "{{2, 1}, f[a, a], f[a, 1.5]}"),
    ("{f[1], f[2]} /. f[x_] :> g[x] /; x > 1", "{f[1], g[2]}"),
    ("Hold[f[Sequence[1, 2]]] /. f[x_] -> g[x]", "Hold[g[Sequence[1, 2]]]"),
    ("{f[1], f[2]} /. f[_] -> 0", "{0, 0}"),
    ("f[h[1]] /. f[x_] -> g[x, {x}, x[1]]", "g[h[1], {h[1]}, h[1][1]]"),
    ("{f[1], g[2]} /. {f[x_] -> x, g[y_?EvenQ] -> -y}", "{1, -2}"),
    ("{f[1], f[a], f[1.5]} /. f[x_Real] -> r[x]", "{f[1], f[a], r[1.5]}"),
    ("{f[1]} /. f[x_] :> Sequence[x, x]", "{1, 1}"),
    ("f[f[1]] /. f[x_] -> g[x]", "g[f[1]]"),
    ("SetAttributes[fl, Flat]; fl[1, 2, 3] /. fl[x_, y_] -> {x, y}", "{1, fl[2, 3]}"),
    (
        "SetAttributes[o, Orderless]; {o[2, 1], o[a]} /. o[x_Symbol, y_] -> {x, y}",
        "{o[1, 2], o[a]}",
    ),
    ("{f[x, x], f[1, 2]} /. f[a_, a_] -> same[a]", "{same[x], f[1, 2]}"),
    # ReplaceRepeated
    (
        "ReplaceRepeated[x, x -> x + 1, MaxIterations -> 3]",
        "3 + x",
        ["ReplaceRepeated::rrlim: Exiting after x scanned 3 times."],
    ),
    ("ReplaceRepeated[x, x -> y, MaxIterations -> Infinity]", "y"),
    (
        "ReplaceRepeated[x, x -> y, MaxIterations -> 0]",
        "ReplaceRepeated[x, x -> y, MaxIterations -> 0]",
        [
            "ReplaceRepeated::ioppf: Value of option MaxIterations -> 0 should be a positive "
            "integer or Infinity."
        ],
    ),
    ("{f[f[f[a]]]} //. f[x_] -> x", "{a}"),
    ("a + b //. {a -> b, b -> c}", "2 c"),
    ("{1} //. 3", "{1} //. 3", ["ReplaceRepeated::reps: 3 is not a valid replacement rule."]),
    ("log[a b c] //. log[x_ y_] :> log[x] + log[y]", "log[a] + log[b] + log[c]"),
]

test_walks = language_test(CASES)


def test_the_python_loops_give_the_same():
    checked = run_python(
        "from tests.language.table import run_case\n"
        "from tests.language.test_walks import CASES\n"
        "for case in CASES:\n"
        "    run_case(*case)\n"
        "print(len(CASES))",
        env={"NORVEX_PURE_PYTHON": "1"},
    )
    assert checked.returncode == 0, checked.stderr[-3000:]
    assert checked.stdout.split() == [str(len(CASES))]
