"""The language core as a user sees it: input, output and messages through a Session."""

from norvex.session import Session
from tests.language.table import language_test

ARGX_HEAD = "Head::argx: Head called with 2 arguments; 1 argument is expected."

# (input, output (None: Null)[, messages]) as tests/language/table.py runs them
CASES = [
    # patterns: blanks, sequences, optionals
    ("MatchQ[a + b, _]", "True"),
    ("MatchQ[42, _Integer]", "True"),
    ("MatchQ[1.0, _Integer]", "False"),
    ("MatchQ[f[1, 2], f[_]]", "False"),
    ("MatchQ[f[], f[___]]", "True"),
    ("MatchQ[f[1, 2, 3], f[__]]", "True"),
    ("MatchQ[f[], f[__]]", "False"),
    ("MatchQ[f[1, 2, 3], f[__Integer]]", "True"),
    ("MatchQ[f[1, 2.0, 3], f[__Integer]]", "False"),
    (
        '{42, 1.0, x} /. {_Integer -> "integer", _Real -> "real"} // InputForm',
        '{"integer", "real", x}',
    ),
    ("f[1, 2, 3] /. f[x__] -> x", "Sequence[1, 2, 3]"),
    ("Default[h, k_] := k\nh[a] /. h[x_, y_.] -> {x, y}", "{a, 2}"),
    ("f[x_, y_:1] := {x, y}\nf[a]", "{a, 1}"),
    ("f[x_, y_:1] := {x, y}\nf[1, 2]", "{1, 2}"),
    ("Default[h, k_] := k\nDefault[h, 3]", "3"),
    ("x:_ // FullForm", "Pattern[x, Blank[]]"),
    ("_:d // FullForm", "Optional[Blank[], d]"),
    ("FullForm[s_.]", "Optional[Pattern[s, Blank[]]]"),
    # display of patterns through the display rules
    ("Blank[]", "_"),
    ("Blank[Integer]", "_Integer"),
    ("BlankSequence[]", "__"),
    ("BlankNullSequence[Integer]", "___Integer"),
    ("Optional[Pattern[s, Blank[]]]", "s_."),
    ("Optional[Blank[]]", "_."),
    ("Hold[f[x_, y__, z___Integer]]", "Hold[f[x_, y__, z___Integer]]"),
    # assignments
    ("x = 5\nx + 1", "6"),
    ("a = 1; b := a\na = 2; b", "2"),
    ("g[x_] := x^2\ng[3]", "9"),
    ("g[1] = one; g[x_] := other\n{g[1], g[2]}", "{one, other}"),
    ("g[x_] := first\ng[x_] := second\ng[1]", "second"),
    ("x = 2\nf[x] = 7\nf[2]", "7"),
    ("{u, v} = {1, 2}\n{v, u}", "{2, 1}"),
    ("f[x_] := x /; x > 0", None),
    ("f[x_] := pos /; x > 0\n{f[1], f[-1]}", "{pos, f[-1]}"),
    ("f[x_] /; x > 0 := pos\n{f[1], f[-1]}", "{pos, f[-1]}"),
    ("Plus = 1", "1", ["Set::wrsym: Symbol Plus is Protected."]),
    ("Head[x_] := 1", "$Failed", ["SetDelayed::wrsym: Symbol Head is Protected."]),
    ('"text" = 1', "1", ["Set::setraw: Cannot assign to raw object text."]),
    (
        'f::oops = "It went `1`."\nMessage[f::oops, wrong]; done',
        "done",
        ["f::oops: It went wrong."],
    ),
    ('f::oops = "It went `1`."\nf::oops', "It went `1`."),
    ('f::two = "`1` and `2`, `3`"\nMessage[f::two, "`2`", b]', None, ["f::two: `2` and b, `3`"]),
    # options
    ("Options[f] = {Size -> 1}\nOptions[f]", "{Size -> 1}"),
    (
        (
            "Options[f] = {Size -> 1}\n"
            "f[x_, OptionsPattern[f]] := {x, OptionValue[Size]}\n"
            "{f[a], f[a, Size -> 3]}"
        ),
        "{{a, 1}, {a, 3}}",
    ),
    (
        (
            "g[x_, OptionsPattern[]] := {x, OptionValue[Size]}\n"
            "Options[g] = {Size -> 7}\n"
            "{g[a], g[a, {Size -> 0}]}"
        ),
        "{{a, 7}, {a, 0}}",
    ),
    ("Options[Arg]", "{Method -> Automatic}"),
    ("Options[f] = {a -> 1, b -> 2}; SetOptions[f, b -> 5]", "{a -> 1, b -> 5}"),
    (
        "Options[f] = {a -> 1}; f[OptionsPattern[]] := OptionValue[a]; "
        "SetOptions[f, {a -> 2}]; f[]",
        "2",
    ),
    (
        "Options[f] = {a -> 1}; Options[g] = {a -> 0}; SetOptions[{f, g}, a :> x]",
        "{{a -> x}, {a -> x}}",
    ),
    ("SetOptions[Arg, Method -> x]; Options[Arg]", "{Method -> x}"),
    (
        "Options[f] = {a -> 1}; SetOptions[f, c -> 2]",
        "SetOptions[f, c -> 2]",
        ["SetOptions::optnf: c is not a known option for f."],
    ),
    (
        "SetOptions[3, a -> 2]",
        "SetOptions[3, a -> 2]",
        ["SetOptions::sym: Argument 3 at position 1 is expected to be a symbol."],
    ),
    (
        "Options[f] = {a -> 1}; SetOptions[f, 7]",
        "SetOptions[f, 7]",
        ["SetOptions::rep: 7 is not a valid replacement rule."],
    ),
    ("Options[1] = {}", "{}", ["Set::setraw: Cannot assign to raw object Options[1]."]),
    ("g[u] ^= 1\n{g[u], g[v]}", "{1, g[v]}"),
    ("h[x_, w] ^:= pair[x]\nh[3, w]", "pair[3]"),
    ("area[sq[s_]] ^:= s^2\narea[sq[3]]", "9"),
    ("g[1] ^= 2", "2", ["UpSet::nosym: g[1] does not contain a symbol to attach a rule to."]),
    ("g[Hold] ^:= 2", "$Failed", ["UpSetDelayed::wrsym: Symbol Hold is Protected."]),
    # attributes and clearing
    ("SetAttributes[h, Flat]\n{Attributes[h], h[a, h[b, c]]}", "{{Flat}, h[a, b, c]}"),
    (
        "SetAttributes[{h, k}, {Orderless, Listable}]\n{k[b, a], h[{1, 2}]}",
        "{k[a, b], {h[1], h[2]}}",
    ),
    ("SetAttributes[h, {Flat, Orderless}]\nClearAttributes[h, Flat]\nAttributes[h]", "{Orderless}"),
    ("Attributes[Hold]", "{HoldAll, Protected}"),
    (
        "SetAttributes[h, Foo]",
        "SetAttributes[h, Foo]",
        ["SetAttributes::attnf: Foo is not a known attribute."],
    ),
    (
        "SetAttributes[Hold, Listable]",
        None,
        ["SetAttributes::write: Tag Hold in Attributes[Hold] is Protected."],
    ),
    ("Unprotect[Head]\nHead[x_] := 1\n{Head[2], Protect[Head], Protect[Head]}", "{1, {Head}, {}}"),
    ("x = 1; f[x_] := x\nClear[x, f]\n{x, f[2]}", "{x, f[2]}"),
    ('SetAttributes[g, HoldFirst]; g::m = "M"\nClearAll[g]\n{Attributes[g], g::m}', "{{}, g::m}"),
    ("Clear[Hold]", None, ["Clear::wrsym: Symbol Hold is Protected."]),
    ("Clear[1]", "Clear[1]", ["Clear::ssym: 1 is not a symbol or a string."]),
    # sequences, holding, compound expressions
    ("f[Sequence[1, 2], 3]", "f[1, 2, 3]"),
    ("Hold[Sequence[1, 2]]", "Hold[1, 2]"),
    ("Hold[1 + 2]", "Hold[1 + 2]"),
    ("Hold[Evaluate[1 + 1], 1 + 1]", "Hold[2, 1 + 1]"),
    ("Hold[Evaluate[1, 1 + 1]]", "Hold[1, 2]"),
    ("Evaluate[1 + 1]", "2"),
    ("HoldForm[1 + 2]", "1 + 2"),
    ("f[Unevaluated[1 + 2]]", "f[Unevaluated[1 + 2]]"),
    ("Head[Unevaluated[1 + 2]]", "Plus"),
    ("a = 1; a + 1", "2"),
    ("a = 1;", None),
    ("CompoundExpression[]", None),
    ("{Head[f[x]], Head[{}], Head[1/2], Head[x]}", "{f, List, Rational, Symbol}"),
    ("Head[1, 2]", "Head[1, 2]", [ARGX_HEAD]),
    ("Head[]", "Head[]", ["Head::argx: Head called with 0 arguments; 1 argument is expected."]),
    (
        "MatchQ[1]",
        "MatchQ[1]",
        ["MatchQ::argr: MatchQ called with 1 argument; 2 arguments are expected."],
    ),
    (
        "MatchQ[1, 2, 3]",
        "MatchQ[1, 2, 3]",
        ["MatchQ::argrx: MatchQ called with 3 arguments; 2 arguments are expected."],
    ),
    (
        "Message[]",
        "Message[]",
        ["Message::argm: Message called with 0 arguments; 1 or more arguments are expected."],
    ),
    (
        "Default[]",
        "Default[]",
        ["Default::argb: Default called with 0 arguments; between 1 and 3 arguments are expected."],
    ),
    # replacement
    ("{a, b, c} /. a -> x", "{x, b, c}"),
    ("f[a] /. {f[x_] :> g[x], a -> b}", "g[a]"),
    ("f[f[a]] /. f[x_] -> x", "f[a]"),
    ("x /. {{x -> 1}, {x -> 2}}", "{1, 2}"),
    ("{f[3], f[1]} /. f[x_] :> big /; x > 2", "{big, f[1]}"),
    ("{1, 2, 3} /. x_Integer /; x > 1 -> 0", "{1, 0, 0}"),
    ("f[a] /. f -> g", "g[a]"),
    ("f[2] /. f[x_] :> x + 1", "3"),
    ("x /. 1", "x /. 1", ["ReplaceAll::reps: 1 is not a valid replacement rule."]),
    ("FreeQ[f[x, y], x]", "False"),
    ("FreeQ[f[x, y], z]", "True"),
    ("FreeQ[f[1, g[2]], _g]", "False"),
    # strings
    ('StringJoin["a", "b", "c"]', "abc"),
    ('"a" <> "b"', "ab"),
    (
        'StringJoin["a", 1]',
        "a <> 1",
        ["StringJoin::string: String expected at position 2 in a <> 1."],
    ),
    # scoping
    ("x = 5\nBlock[{x = 2}, x + 1]", "3"),
    ("x = 5\nBlock[{x = 2}, x + 1]\nx", "5"),
    ("x = 5\nBlock[{x}, Hold[x]]", "Hold[x]"),
    (
        "Block[x, 1]",
        "Block[x, 1]",
        ["Block::lvlist: The local variables x are not given as a List."],
    ),
    (
        "Block[{1}, 1]",
        "Block[{1}, 1]",
        [
            "Block::lvsym: The local variables contain 1, which is not a symbol or an "
            "assignment to a symbol."
        ],
    ),
    ("x = 5\nModule[{x, y = 2}, {x, y, x + y}]", "{x$1, 2, 2 + x$1}"),
    ("x = 5\n{Module[{x = 1}, x = x + 1; x], x}", "{2, 5}"),
    ("With[{x = 5}, Hold[x + 1]]", "Hold[5 + 1]"),
    (
        "With[{x}, x]",
        "With[{x}, x]",
        [
            "With::lvsym: The local variables contain x, which is not a symbol or an "
            "assignment to a symbol."
        ],
    ),
    # pure functions
    ("(#^2 &)[3]", "9"),
    ("(#1 - #2 &)[5, 2]", "3"),
    ("f[##] &[1, 2, 3]", "f[1, 2, 3]"),
    ("f[##2] &[1, 2, 3]", "f[2, 3]"),
    ("Function[x, x^2][3]", "9"),
    ("Function[{x, y}, x - y][5, 2]", "3"),
    ("Function[{x}, Function[y, x + y]][1][2]", "3"),
    ("(# + 1 &) /@ {1, 2, 3}", "{2, 3, 4}"),
    ("Map[f, g[a, b]]", "g[f[a], f[b]]"),
    ("Map[f, 1]", "1"),
    ("(g[#, #] &) // FullForm", "Function[g[Slot[1], Slot[1]]]"),
    (
        "#2 &[1]",
        "(#2 &)[1]",
        ["Function::slotn: Slot number 2 in #2 & cannot be filled from (#2 &)[1]."],
    ),
    (
        "Function[{x, y}, x][1]",
        "Function[{x, y}, x][1]",
        [
            "Function::fpct: Too many parameters in Function[{x, y}, x] to be filled from "
            "Function[{x, y}, x][1]."
        ],
    ),
    # control
    (
        "{If[1 < 2, yes, no], If[1 > 2, yes, no], If[x, yes, no], If[x, yes, no, neither]}",
        "{yes, no, If[x, yes, no], neither}",
    ),
    ("If[1 > 2, yes]", None),
    ("i = 0; While[i < 5, i = i + 1]\ni", "5"),
    ("f[n_] := If[n == 0, 1, n f[n - 1]]\nf[10]", "3628800"),
    (
        "If[]",
        "If[]",
        ["If::argb: If called with 0 arguments; between 2 and 4 arguments are expected."],
    ),
    # display definitions
    ("Format[p[x_]] := {x}\np[1] + 1", "1 + {1}"),
    ("Format[p[x_], InputForm] := {x}\nInputForm[p[1]]", "{1}"),
    ("Format[p[x_], InputForm] := {x}\np[1]", "p[1]"),
    ('MakeBoxes[q[x_], form_] := "Q"\n{q[1], 2}', "{Q, 2}"),
    ('MakeBoxes[q[x_], form_] := "Q"\nFullForm[q[1]]', "q[1]"),
    ('MakeBoxes[q[x_], form_] := RowBox[{"<", MakeBoxes[x, form], ">"}]\nq[a + b]', "<a + b>"),
    ("MakeBoxes[Blank[], OutputForm]", "_"),
    ("MakeBoxes[Blank[Integer], InputForm] // InputForm", '"_Integer"'),
    ("StandardForm[Hold[Sum[k^2, {k, 1, n, 1}]]]", "Hold[\u2211_(k=1)^n k ^ 2]"),
    ("TraditionalForm[HoldForm[Product[k, {k, 1, n, 1}]]]", "\u220f_(k=1)^n k"),
    ("HoldForm[Product[k, {k, 1, n, 1}]]", "Product[k, {k, 1, n, 1}]"),
    ("Hold[f[x_:1, y_.]]", "Hold[f[x_:1, y_.]]"),
    ('Format[zz] := "ZZ"\nzz + 1', "1 + ZZ"),
    ('MakeBoxes[Verbatim[Blank][], f_] := "ANY"\nHold[_ + _Integer]', "Hold[ANY + _Integer]"),
    # replacement inside Flat and Orderless heads
    ("a + b + c /. a + b -> x", "c + x"),
    ("Infinity + 2 + x", "Infinity + x"),
    ("ConditionalExpression[a, c > 0] + b + d", "ConditionalExpression[a + b + d, c > 0]"),
    ("g[1, 2] /. g[x__] :> Plus[x]", "3"),
    ("Hold[a + b] /. a -> 1", "Hold[1 + b]"),
    ("{a, b} /. a -> Sequence[1, 2]", "{1, 2, b}"),
    ("f[x_][y_] := {x, y}\nf[1][2]", "{1, 2}"),
    # messages and bad input
    (
        "Message[Infinity::indet, Unevaluated[1 + 2]]",
        None,
        ["Infinity::indet: Indeterminate expression 1 + 2 encountered."],
    ),
    ("Message[f::nothere, 1]", None, ["f::nothere: -- Message text not found -- (1)"]),
    (
        "Message[f::argx, f, 3]",
        None,
        ["f::argx: f called with 3 arguments; 1 argument is expected."],
    ),
    (
        "Message[x]",
        None,
        [
            "Message::name: Message name x is not of the form symbol::name or "
            "symbol::name::language."
        ],
    ),
    (
        "f[x_] := 1 + f[x + 1]\nf[1]",
        "$Aborted",
        ["$RecursionLimit::reclim: Recursion depth of 1024 exceeded."],
    ),
    (
        "f[x_] := f[x + 1]\nf[1]",
        "$Aborted",
        ["$IterationLimit::itlim: Iteration limit of 4096 exceeded."],
    ),
    (
        "y := z\nz := y\ny",
        "$Aborted",
        ["$IterationLimit::itlim: Iteration limit of 4096 exceeded."],
    ),
    (
        "$RecursionLimit = 20\nf[x_] := 1 + f[x + 1]\nf[1]",
        "$Aborted",
        ["$RecursionLimit::reclim: Recursion depth of 20 exceeded."],
    ),
    (
        "f[x_] := 1 + f[x + 1]\nf[1]\n1 + 1",
        "2",
        ["$RecursionLimit::reclim: Recursion depth of 1024 exceeded."],
    ),
    (
        "f[x_] := 1 + f[x + 1]\nBlock[{$RecursionLimit = 30}, f[1]]",
        "$Aborted",
        ["$RecursionLimit::reclim: Recursion depth of 30 exceeded."],
    ),
    (
        "f[x_] := f[x + 1]\n$IterationLimit = 100; f[1]",
        "$Aborted",
        ["$IterationLimit::itlim: Iteration limit of 100 exceeded."],
    ),
    ("True", "True"),
    ("{True, False, Null}", "{True, False, Null}"),
]


test_core = language_test(CASES)


def test_print_shows_its_line_and_gives_null(capsys):
    session = Session()
    assert session.run('Print["a = ", 1 + 1, " ", x^2]; Print[{"s"}]') is None
    assert capsys.readouterr().out == "a = 2 x ^ 2\n{s}\n"
