"""The structure of expressions, level forms, and the builtins that walk or pick parts."""

from tests.language.table import language_test

LEVEL = "{0}::level: Level specification {1} is not of the form n, {{n}}, or {{m, n}}."

test_structure = language_test([
    ("Length[{a, b, c}]", "3"),
    ("Length[x]", "0"),
    ("Dimensions[{{1, 2, 3}, {4, 5, 6}}]", "{2, 3}"),
    ("Dimensions[{{1, 2}, {3}}]", "{2}"),
    ("Dimensions[f[f[a], f[b]]]", "{2, 1}"),
    ("Dimensions[x]", "{}"),
    ("Depth[x]", "1"),
    ("Depth[{a, {b, {c}}}]", "4"),
    ("Depth[{}]", "1"),
])  # fmt: skip

test_levels = language_test([
    ("Level[{a, {b, c}}, 1]", "{a, {b, c}}"),
    ("Level[{a, {b, c}}, {2}]", "{b, c}"),
    ("Level[{a, {b, c}}, Infinity]", "{a, b, c, {b, c}}"),
    ("Level[{a, {b, c}}, {-1}]", "{a, b, c}"),
    ("Level[{a, {b, {c}}}, -2]", "{{c}, {b, {c}}}"),
    ("Level[{a, {b, c}}, {0, 1}]", "{a, {b, c}, {a, {b, c}}}"),
    ("Level[f[g[x]], {1}, Heads -> True]", "{f, g[x]}"),
    ("Level[{{a}}, {-1}, Heads -> True]", "{List, List, a}"),
    ("Level[{a, {b}}, 2, h]", "h[a, b, {b}]"),
    ("Level[{a}, x]", "Level[{a}, x]", [LEVEL.format("Level", "x")]),
])  # fmt: skip

test_walkers = language_test([
    ("f /@ {a, b}", "{f[a], f[b]}"),
    ("Map[f, {{a, b}, c}, {2}]", "{{f[a], f[b]}, c}"),
    ("Map[f, {{a, b}, c}, 2]", "{f[{f[a], f[b]}], f[c]}"),
    ("Map[f, {{a}, b}, {-1}]", "{{f[a]}, f[b]}"),
    ("Map[f, g[a], Heads -> True]", "f[g][f[a]]"),
    ("Map[f, x]", "x"),
    ("Map[]", "Map[]",
     ["Map::argb: Map called with 0 arguments; between 1 and 4 arguments are expected."]),
    ("Map[f, {a}, {x}]", "Map[f, {a}, {x}]", [LEVEL.format("Map", "{x}")]),
    ("MapAll[f, {a, {b}}]", "f[{f[a], f[{f[b]}]}]"),
    ("f //@ g[a]", "f[g[f[a]]]"),
    ("MapIndexed[f, {a, b}]", "{f[a, {1}], f[b, {2}]}"),
    ("MapIndexed[f, {{a}}, {2}]", "{{f[a, {1, 1}]}}"),
    ("f @@ {a, b}", "f[a, b]"),
    ("Plus @@ {1, 2, 3}", "6"),
    ("f @@@ {{a}, {b, c}, d}", "{f[a], f[b, c], d}"),
    ("Apply[f, {{{a}}}, {2}]", "{{f[a]}}"),
    ("Apply[f, {{a}, {b}}, {0, 1}]", "f[f[a], f[b]]"),
    ("Scan[Print, {1, 2}]", None),
    ("s = 0; Scan[(s = s + #) &, {1, 2, 3}]; s", "6"),
])  # fmt: skip

test_picking = language_test([
    ("Select[{1, 2, 3, 4}, # > 2 &]", "{3, 4}"),
    ("Select[{1, 2, 3, 4, 5}, # > 1 &, 2]", "{2, 3}"),
    ("Select[f[1, 5], # > 2 &]", "f[5]"),
    ("Select[{1, 2}, # > 0 &, Infinity]", "{1, 2}"),
    ("Select[{1, 2}, # > 0 &, -1]", "Select[{1, 2}, #1 > 0 &, -1]",
     ["Select::innf: Non-negative integer or Infinity expected at position 3 in "
      "Select[{1, 2}, #1 > 0 &, -1]."]),
    ("Select[x, # > 2 &]", "Select[x, #1 > 2 &]",
     ["Select::normal: Nonatomic expression expected at position 1 in Select[x, #1 > 2 &]."]),
    ("Cases[{1, a, 2.5, 3}, _Integer]", "{1, 3}"),
    ("Cases[{f[1], g[2], f[3]}, f[x_] -> x]", "{1, 3}"),
    ("Cases[{f[1], g[2], f[3]}, f[x_] :> x^2]", "{1, 9}"),
    ("Cases[{1, {2, {3}}}, _Integer, Infinity]", "{1, 2, 3}"),
    ("Cases[{1, {2, {3}}}, _Integer, {2}]", "{2}"),
    ("Cases[{1, 2, 3, 4}, _Integer, 1, 2]", "{1, 2}"),
    ("DeleteCases[{1, a, 2, b}, _Integer]", "{a, b}"),
    ("DeleteCases[{1, {a, 2}}, _Integer, Infinity]", "{{a}}"),
    ("Position[{a, b, a}, a]", "{{1}, {3}}"),
    ("Position[{1, {2, 1}}, 1]", "{{1}, {2, 2}}"),
    ("Position[f[g[x]], _g]", "{{1}}"),
    ("Position[{1, {1}}, 1, {1}]", "{{1}}"),
    ("Position[f[x], f]", "{{0}}"),
    ("Position[f[x], f, Heads -> False]", "{}"),
    ("Count[f[f, x], f, {1}, Heads -> True]", "2"),
    ("DeleteCases[{a, {a, b}}, a, {2}]", "{a, {b}}"),
    ("Count[{a, b, a, a}, a]", "3"),
    ("Count[{1, {2, 3}}, _Integer, Infinity]", "3"),
    ("MemberQ[{1, 2, 3}, 2]", "True"),
    ("MemberQ[{1, {2}}, 2]", "False"),
    ("MemberQ[{1, {2}}, 2, 2]", "True"),
    ("MemberQ[{a, b}, _Integer]", "False"),
    ("FreeQ[f[x, y], z]", "True"),
    ("FreeQ[f[x, y], f]", "False"),
    ("FreeQ[{a, {b}}, b]", "False"),
    ("FreeQ[{a, {b}}, b, 1]", "True"),
])  # fmt: skip

test_operator_forms = language_test([
    ("Select[# > 1 &][{1, 2, 3}]", "{2, 3}"),
    ("Map[f][{a, b}]", "{f[a], f[b]}"),
    ("Apply[f][{a, b}]", "f[a, b]"),
    ("Cases[_Integer][{1, a}]", "{1}"),
    ("DeleteCases[_Integer][{1, a}]", "{a}"),
    ("Position[a][{a, b, a}]", "{{1}, {3}}"),
    ("Count[a][{a, b, a}]", "2"),
    ("MemberQ[a][{a, b}]", "True"),
    ("FreeQ[c][{a, b}]", "True"),
    ("SortBy[Last][{{a, 2}, {b, 1}}]", "{{b, 1}, {a, 2}}"),
])  # fmt: skip

test_shape_tests = language_test([
    ("{AtomQ[x], AtomQ[2/3], AtomQ[\"s\"], AtomQ[f[x]]}", "{True, True, True, False}"),
    ("{ListQ[{1, 2}], ListQ[f[1]], ListQ[x]}", "{True, False, False}"),
    ("{VectorQ[{1, 2}], VectorQ[{{1}, {2}}], VectorQ[{}], VectorQ[x]}",
     "{True, False, True, False}"),
    ("{VectorQ[{1, 2}, NumberQ], VectorQ[{1, x}, NumberQ]}", "{True, False}"),
    ("{MatrixQ[{{1, 2}, {3, 4}}], MatrixQ[{{1, 2}, {3}}], MatrixQ[{1, 2}]}",
     "{True, False, False}"),
    ("MatrixQ[{{1, 2}, {3, x}}, IntegerQ]", "False"),
    ("{ArrayQ[{{1, 2}, {3, 4}}], ArrayQ[{{1}, {{2}}}], ArrayQ[{}], ArrayQ[x]}",
     "{True, False, True, False}"),
    ("{ArrayQ[{{1, 2}}, 2], ArrayQ[{{1, 2}}, 3], ArrayQ[{{1, 2}}, 1 | 2]}", "{True, False, True}"),
    ("ArrayQ[{{1, 2}, {3, 4}}, _, IntegerQ]", "True"),
])  # fmt: skip

test_map_at_and_release_hold = language_test([
    ("MapAt[f, {a, b, c}, 2]", "{a, f[b], c}"),
    ("MapAt[f, {a, b, c}, -1]", "{a, b, f[c]}"),
    ("MapAt[f, {{a, b}, {c, d}}, {2, 1}]", "{{a, b}, {f[c], d}}"),
    ("MapAt[f, {a, b, c}, {{1}, {-1}}]", "{f[a], b, f[c]}"),
    ("MapAt[f, {a, b}, {{1}, {1}}]", "{f[f[a]], b}"),
    ("MapAt[f, {{a, b}, {c, d}}, {All, 2}]", "{{a, f[b]}, {c, f[d]}}"),
    ("MapAt[f, g[x], 0]", "f[g][x]"),
    ("MapAt[f, 2][{a, b}]", "{a, f[b]}"),
    ("MapAt[f, {a, b}, 5]", "MapAt[f, {a, b}, 5]",
     ["MapAt::partw: Part 5 of {a, b} does not exist."]),
    ("MapAt[f, {a, b}, x]", "MapAt[f, {a, b}, x]",
     ["MapAt::psl: Position specification x in MapAt[f, {a, b}, x] is not an integer or a list "
      "of integers."]),
    ("ReleaseHold[Hold[1 + 1]]", "2"),
    ("ReleaseHold[HoldForm[1 + 1]]", "2"),
    ("ReleaseHold[f[Hold[1 + 2], Hold[Hold[3 + 4]]]]", "f[3, Hold[3 + 4]]"),
    ("ReleaseHold[Hold[1 + 1, 2 + 2]]", "Sequence[2, 4]"),
    ("ReleaseHold[x]", "x"),
])  # fmt: skip

test_leaf_count = language_test([
    ("LeafCount[1 + a + b^2]", "6"),
    ("{LeafCount[1/2], LeafCount[1 + 2 I], LeafCount[x]}", "{3, 3, 1}"),
    ("LeafCount[f[x, y]]", "3"),
])  # fmt: skip
