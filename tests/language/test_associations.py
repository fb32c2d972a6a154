"""Associations: building them, looking keys up, and the list builtins that work on them."""

from tests.language.table import language_test

test_associations = language_test([
    ("<|a -> 1, b -> 2|>", "<|a -> 1, b -> 2|>"),
    ("<||>", "<||>"),
    ("<|a -> 1, b -> 2, a -> 3|>", "<|a -> 3, b -> 2|>"),
    ("Association[{a -> 1}, b -> 1 + 1]", "<|a -> 1, b -> 2|>"),
    ("<|a -> 1, b -> 2|>[b]", "2"),
    ("<|a -> 1|>[c]", "Missing[KeyAbsent, c]"),
    ("<|\"x\" -> 1|>[\"x\"]", "1"),
    ("<|a -> 1, b -> 2|>[[2]]", "2"),
    ("<|a -> 1, b -> 2|>[[Key[a]]]", "1"),
    ("assoc = <|a -> {1, 2}|>; assoc[[Key[a], 2]]", "2"),
    ("Key[b][<|a -> 1, b -> 2|>]", "2"),
    ("Keys[<|a -> 1, b -> 2|>]", "{a, b}"),
    ("Values[<|a -> 1, b -> 2|>]", "{1, 2}"),
    ("Keys[{a -> 1, b -> 2}]", "{a, b}"),
    ("Keys[x]", "Keys[x]",
     ["Keys::invrl: The argument x is not a valid Association or a list of rules."]),
    ("Lookup[<|a -> 1|>, a]", "1"),
    ("Lookup[<|a -> 1|>, b]", "Missing[KeyAbsent, b]"),
    ("Lookup[<|a -> 1|>, b, 0]", "0"),
    ("Lookup[<|a -> 1, b -> 2|>, {b, c}, 0]", "{2, 0}"),
    ("Lookup[{<|a -> 1|>, <|b -> 2|>}, a, 0]", "{1, 0}"),
    ("GroupBy[{1, 2, 3, 4, 5}, # > 2 &]", "<|False -> {1, 2}, True -> {3, 4, 5}|>"),
    ("KeySort[<|c -> 1, a -> 2, b -> 3|>]", "<|a -> 2, b -> 3, c -> 1|>"),
    ("AssociationMap[#^2 &, {1, 2}]", "<|1 -> 1, 2 -> 4|>"),
    ("KeyValueMap[f, <|a -> 1, b -> 2|>]", "{f[a, 1], f[b, 2]}"),
    ("KeyExistsQ[<|a -> 1|>, a]", "True"),
    ("KeyExistsQ[<|a -> 1|>, b]", "False"),
    ("AssociationQ[<|a -> 1|>]", "True"),
    ("AssociationQ[{a -> 1}]", "False"),
    ("Counts[{a, b, a, c, a}]", "<|a -> 3, b -> 1, c -> 1|>"),
    ("Length[<|a -> 1, b -> 2|>]", "2"),
    ("Map[f, <|a -> 1, b -> 2|>]", "<|a -> f[1], b -> f[2]|>"),
    ("Select[<|a -> 1, b -> 5|>, # > 2 &]", "<|b -> 5|>"),
    ("Total[<|a -> 1, b -> 5|>]", "6"),
    ("Join[<|a -> 1|>, <|b -> 2, a -> 3|>]", "<|a -> 3, b -> 2|>"),
    ("FullForm[<|a -> 1|>]", "Association[Rule[a, 1]]"),
    ("<|1 -> x, 2 -> y|>[[Key[2]]]", "y"),
    ("<|a -> 1|>[[b]]", "<|a -> 1|>[[b]]", ["Part::partw: Part b of <|a -> 1|> does not exist."]),
])  # fmt: skip

test_changing_associations = language_test([
    ("a = <|x -> 1|>; a[x] = 5; a", "<|x -> 5|>"),
    ("a = <|x -> 1|>; a[y] = 2; a", "<|x -> 1, y -> 2|>"),
    ("a = <|x -> 1, y -> 2|>; a[[2]] = 7; a", "<|x -> 1, y -> 7|>"),
    ("a = <|x -> {1, 2}|>; a[[Key[x], 2]] = 7; a", "<|x -> {1, 7}|>"),
    ("c = <||>; Scan[(c[#] = Lookup[c, #, 0] + 1) &, {p, q, p}]; c", "<|p -> 2, q -> 1|>"),
    # a symbol whose value is no association keeps the usual definitions
    ("x = 3; x[1] = 2; {x, x[1]}", "{3, 3[1]}"),
])  # fmt: skip
