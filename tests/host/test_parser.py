"""The parser: input texts to expressions (shown in FullForm), and syntax errors."""

import pytest

from norvex.core.atoms import Integer, Real, String
from norvex.core.forms import format_expr
from norvex.core.parser import IncompleteInput, SyntaxError_, is_incomplete, parse, parse_all
from norvex.core.symbols import Symbol


def full_form(text: str) -> str:
    return format_expr(parse(text), "FullForm")


OPERATORS = [
    ("f[x, y]", "f[x, y]"),
    ("f[]", "f[]"),
    ("f[a][b]", "f[a][b]"),
    ("{1, 2, 3}", "List[1, 2, 3]"),
    ("{}", "List[]"),
    ("a + b + c", "Plus[a, b, c]"),
    ("a - b", "Plus[a, Times[-1, b]]"),
    ("a - 2 b", "Plus[a, Times[-2, b]]"),
    ("a - 3", "Plus[a, -3]"),
    ("-x", "Times[-1, x]"),
    ("-a b", "Times[-1, a, b]"),
    ("-x^2", "Times[-1, Power[x, 2]]"),
    ("-3", "-3"),
    ("-2.5", "-2.5"),
    ("(-1)^k", "Power[-1, k]"),
    ("+x", "x"),
    ("2k", "Times[2, k]"),
    ("a b c", "Times[a, b, c]"),
    ("a*b", "Times[a, b]"),
    ("2 (x + 1)", "Times[2, Plus[x, 1]]"),
    ("(a b) c", "Times[Times[a, b], c]"),
    ("Times[a, b] c", "Times[Times[a, b], c]"),
    ("-Times[2, x]", "Times[-1, Times[2, x]]"),
    ("a/b", "Times[a, Power[b, -1]]"),
    ("1/2", "Times[1, Power[2, -1]]"),
    ("a b/c", "Times[a, b, Power[c, -1]]"),
    ("x^2", "Power[x, 2]"),
    ("a^b^c", "Power[a, Power[b, c]]"),
    ("x^2y", "Times[Power[x, 2], y]"),
    ("2^-k", "Power[2, Times[-1, k]]"),
    ("n!", "Factorial[n]"),
    ("(n - 1)!", "Factorial[Plus[n, -1]]"),
    ("!a", "Not[a]"),
    ("!a && b", "And[Not[a], b]"),
    ("a == b", "Equal[a, b]"),
    ("a != b", "Unequal[a, b]"),
    ("a < b", "Less[a, b]"),
    ("a > b", "Greater[a, b]"),
    ("a <= b", "LessEqual[a, b]"),
    ("a >= b", "GreaterEqual[a, b]"),
    ("a === b", "SameQ[a, b]"),
    ("a =!= b", "UnsameQ[a, b]"),
    ("a == b == c", "Equal[a, b, c]"),
    ("a < b <= c", "Inequality[a, Less, b, LessEqual, c]"),
    ("a + b == c", "Equal[Plus[a, b], c]"),
    ("a && b && c", "And[a, b, c]"),
    ("a || b && c", "Or[a, And[b, c]]"),
    ("a == b || c", "Or[Equal[a, b], c]"),
    ("a | b | c", "Alternatives[a, b, c]"),
    ("a -> b", "Rule[a, b]"),
    ("a :> b", "RuleDelayed[a, b]"),
    ("a -> b -> c", "Rule[a, Rule[b, c]]"),
    ("x /. a -> b", "ReplaceAll[x, Rule[a, b]]"),
    ("x //. a -> b", "ReplaceRepeated[x, Rule[a, b]]"),
    ("x_ /; x > 0", "Condition[Pattern[x, Blank[]], Greater[x, 0]]"),
    ("a_?NumericQ", "PatternTest[Pattern[a, Blank[]], NumericQ]"),
    ("_?NumberQ", "PatternTest[Blank[], NumberQ]"),
    ("x_", "Pattern[x, Blank[]]"),
    ("x__", "Pattern[x, BlankSequence[]]"),
    ("x___", "Pattern[x, BlankNullSequence[]]"),
    ("_", "Blank[]"),
    ("__", "BlankSequence[]"),
    ("___", "BlankNullSequence[]"),
    ("_h", "Blank[h]"),
    ("x_h", "Pattern[x, Blank[h]]"),
    ("x__Integer", "Pattern[x, BlankSequence[Integer]]"),
    ("x_.", "Optional[Pattern[x, Blank[]]]"),
    ("_.", "Optional[Blank[]]"),
    ("x:_", "Pattern[x, Blank[]]"),
    ("_:d", "Optional[Blank[], d]"),
    ("y_:1", "Optional[Pattern[y, Blank[]], 1]"),
    ("x:_+y_:d", "Pattern[x, Plus[Blank[], Optional[Pattern[y, Blank[]], d]]]"),
    ("f:a|b", "Pattern[f, Alternatives[a, b]]"),
    ("f@x", "f[x]"),
    ("f@g@x", "f[g[x]]"),
    ("f@@x", "Apply[f, x]"),
    ("f@@@x", "Apply[f, x, List[1]]"),
    ("f/@x", "Map[f, x]"),
    ("x // f", "f[x]"),
    ("x // f // g", "g[f[x]]"),
    ("a = b // f", "Set[a, f[b]]"),
    ('"a" <> b <> "c"', 'StringJoin["a", b, "c"]'),
    ('"a" ~~ x_ ~~ "c"', 'StringExpression["a", Pattern[x, Blank[]], "c"]'),
    (
        'x : "a" | "b" ~~ c /; t',
        'Condition[StringExpression[Pattern[x, Alternatives["a", "b"]], c], t]',
    ),
    ("a ~f~ b ~~ c", "StringExpression[f[a, b], c]"),
    ("Infinity::indet", 'MessageName[Infinity, "indet"]'),
    ("a = 1", "Set[a, 1]"),
    ("a = b = c", "Set[a, Set[b, c]]"),
    ("f[x_] := x^2", "SetDelayed[f[Pattern[x, Blank[]]], Power[x, 2]]"),
    ("f[x_] := x /; x > 0", "SetDelayed[f[Pattern[x, Blank[]]], Condition[x, Greater[x, 0]]]"),
    ("x ^= y", "UpSet[x, y]"),
    ("x =.", "Unset[x]"),
    ("a; b", "CompoundExpression[a, b]"),
    ("a; b; c", "CompoundExpression[a, b, c]"),
    ("a;", "CompoundExpression[a, Null]"),
    ("a = 1; b", "CompoundExpression[Set[a, 1], b]"),
    ("#^2 &", "Function[Power[Slot[1], 2]]"),
    ("##2", "SlotSequence[2]"),
    ("l[[1, 2]]", "Part[l, 1, 2]"),
    ("f'[x]", "Derivative[1][f][x]"),
    ("a . b", "Dot[a, b]"),
    ("a ~f~ b ~f~ c", "f[f[a, b], c]"),
    ("%", "Out[]"),
    ("%%", "Out[-2]"),
    ("%3", "Out[3]"),
    ("f[a, , b]", "f[a, Null, b]"),
    ("(* a comment (* nested *) *) x", "x"),
    ("a`b", "a`b"),
    ("System`Plus[1, 2]", "Plus[1, 2]"),
    ("$Assumptions", "$Assumptions"),
    ("\\[Pi] r", "Times[Pi, r]"),
    ("\\[Alpha] + 1", "Plus[\u03b1, 1]"),
    ("x++", "Increment[x]"),
    ("x--", "Decrement[x]"),
    ("++x", "PreIncrement[x]"),
    ("--x", "PreDecrement[x]"),
    ("2 x++", "Times[2, Increment[x]]"),
    ("f@x++", "f[Increment[x]]"),
    ("a[[1]]++", "Increment[Part[a, 1]]"),
    ("x += 1", "AddTo[x, 1]"),
    ("x -= a b", "SubtractFrom[x, Times[a, b]]"),
    ("x *= 2", "TimesBy[x, 2]"),
    ("x /= 2", "DivideBy[x, 2]"),
    ("x += y += 1", "AddTo[x, AddTo[y, 1]]"),
    ("x += 1 /. a -> b", "AddTo[x, ReplaceAll[1, Rule[a, b]]]"),
    ("f /: g[f[x_]] := x", "TagSetDelayed[f, g[f[Pattern[x, Blank[]]]], x]"),
    ("f /: g[f] = 1; h", "CompoundExpression[TagSet[f, g[f], 1], h]"),
    ("f /: g[f] =.", "TagUnset[f, g[f]]"),
    ("f /: g[f]\n  := 1", "TagSetDelayed[f, g[f], 1]"),
    ("{a..}", "List[Repeated[a]]"),
    ("{a...}", "List[RepeatedNull[a]]"),
    ("x:{__Integer..}", "Pattern[x, List[Repeated[BlankSequence[Integer]]]]"),
    ("{_..}", "List[Repeated[Blank[]]]"),
    ("a | b..", "Alternatives[a, Repeated[b]]"),
    ("f //@ x", "MapAll[f, x]"),
    ("f @* g @* h", "Composition[f, g, h]"),
    ("f /* g /* h", "RightComposition[f, g, h]"),
    ("f @* g /@ x", "Map[Composition[f, g], x]"),
    ("16^^FF", "255"),
    ("36^^zz", "1295"),
    ("2^^101.1", "5.5"),
    ("2^^101 + 1", "Plus[5, 1]"),
    ("#0", "Slot[0]"),
    ("3!!", "Factorial2[3]"),
    ("n! !", "Factorial[Factorial[n]]"),
    ("!!a", "Not[Not[a]]"),
    ("a \\[And] b \\[Or] \\[Not] c", "Or[And[a, b], Not[c]]"),
    ("a \\[Rule] b", "Rule[a, b]"),
    ("x \\[Element] Reals", "Element[x, Reals]"),
    ("\\[Infinity]", "Infinity"),
    ("\\[CurlyPhi] + \\[CapitalOmega]", "Plus[\u03c6, \u03a9]"),
    ("a \u2260 b", "Unequal[a, b]"),
    ("a \u2264 b \u2265 c", "Inequality[a, LessEqual, b, GreaterEqual, c]"),
    ("a \u2192 b", "Rule[a, b]"),
    ("a \u2227 b \u2228 \u00acc", "Or[And[a, b], Not[c]]"),
    ("x \u2208 Integers", "Element[x, Integers]"),
    ("-\u221e", "Times[-1, Infinity]"),
    ("2\u03c0", "Times[2, Pi]"),
    ("f''[x]", "Derivative[2][f][x]"),
    ("f''", "Derivative[2][f]"),
    ("_?f", "PatternTest[Blank[], f]"),
    ("x |-> x^2", "Function[x, Power[x, 2]]"),
    ("a ** b ** c^2", "NonCommutativeMultiply[a, b, Power[c, 2]]"),
    ("a ** b c", "Times[NonCommutativeMultiply[a, b], c]"),
    ("f = {x, y} |-> x y", "Set[f, Function[List[x, y], Times[x, y]]]"),
    ("x \\[Function] x + 1", "Function[x, Plus[x, 1]]"),
]

NUMBERS_AND_STRINGS = [
    ("3", "3"),
    ("3.", "3."),
    ("0.", "0."),
    ("2.5", "2.5"),
    (".5", "0.5"),
    ("1.5*^-10", "1.5*^-10"),
    ("2*^3", "2000"),
    ("123456789012345678901234567890", "123456789012345678901234567890"),
    ('"a\\"b"', '"a\\"b"'),
    ('"tab\\tnew\\nline"', '"tab\tnew\\nline"'),
    ('"\\[Sum]"', '"\u2211"'),
    ('"\\[Product]"', '"\u220f"'),
    ('"\\\\[Sum]"', '"\\\\[Sum]"'),
    ('"\\:03b1"', '"\u03b1"'),
    ('"\\[Alpha]\\[CurlyPhi]"', '"\u03b1\u03c6"'),
]

# The rule, format and example texts of the builtins, each as the expression it means.
RULE_TEXTS = [
    (
        "MakeBoxes[Verbatim[Blank][], f:StandardForm|TraditionalForm|OutputForm|InputForm]",
        "MakeBoxes[Verbatim[Blank][], Pattern[f, Alternatives[StandardForm, TraditionalForm, "
        "OutputForm, InputForm]]]",
    ),
    (
        "MakeBoxes[Verbatim[Blank][head_Symbol], f:StandardForm|TraditionalForm|OutputForm"
        "|InputForm]",
        "MakeBoxes[Verbatim[Blank][Pattern[head, Blank[Symbol]]], Pattern[f, Alternatives["
        "StandardForm, TraditionalForm, OutputForm, InputForm]]]",
    ),
    ('"_" <> MakeBoxes[head, f]', 'StringJoin["_", MakeBoxes[head, f]]'),
    ('"___" <> MakeBoxes[head, f]', 'StringJoin["___", MakeBoxes[head, f]]'),
    (
        "MakeBoxes[Verbatim[Optional][Verbatim[Pattern][symbol_Symbol, Verbatim[_]]], "
        "f:StandardForm|TraditionalForm|InputForm|OutputForm]",
        "MakeBoxes[Verbatim[Optional][Verbatim[Pattern][Pattern[symbol, Blank[Symbol]], "
        "Verbatim[Blank[]]]], Pattern[f, Alternatives[StandardForm, TraditionalForm, "
        "InputForm, OutputForm]]]",
    ),
    (
        "MakeBoxes[Verbatim[Optional][Verbatim[_]], f:StandardForm|TraditionalForm|InputForm"
        "|OutputForm]",
        "MakeBoxes[Verbatim[Optional][Verbatim[Blank[]]], Pattern[f, Alternatives["
        "StandardForm, TraditionalForm, InputForm, OutputForm]]]",
    ),
    ('MakeBoxes[symbol, f] <> "_."', 'StringJoin[MakeBoxes[symbol, f], "_."]'),
    (
        "Verbatim[Optional][pattern_Pattern, default_]",
        "Verbatim[Optional][Pattern[pattern, Blank[Pattern]], Pattern[default, Blank[]]]",
    ),
    (
        'Infix[{HoldForm[pattern], HoldForm[default]}, ":", 140, Right]',
        'Infix[List[HoldForm[pattern], HoldForm[default]], ":", 140, Right]',
    ),
    ("Arg[0]", "Arg[0]"),
    ("Arg[DirectedInfinity[a_]]", "Arg[DirectedInfinity[Pattern[a, Blank[]]]]"),
    ("Arg[z_, OptionsPattern[Arg]]", "Arg[Pattern[z, Blank[]], OptionsPattern[Arg]]"),
    (
        "Complex[r_?NumberQ, i_?NumberQ]",
        "Complex[PatternTest[Pattern[r, Blank[]], NumberQ], PatternTest[Pattern[i, Blank[]], "
        "NumberQ]]",
    ),
    ("Re[number_Complex]", "Re[Pattern[number, Blank[Complex]]]"),
    (
        "Rational[n_Integer, m_Integer]",
        "Rational[Pattern[n, Blank[Integer]], Pattern[m, Blank[Integer]]]",
    ),  # fmt: skip
    (
        "DirectedInfinity[args___] ^ -1",
        "Power[DirectedInfinity[Pattern[args, BlankNullSequence[]]], -1]",
    ),
    (
        "DirectedInfinity[DirectedInfinity[args___]]",
        "DirectedInfinity[DirectedInfinity[Pattern[args, BlankNullSequence[]]]]",
    ),
    ("DirectedInfinity[Alternatives[0, 0.]]", "DirectedInfinity[Alternatives[0, 0.]]"),
    (
        "DirectedInfinity[a_] + DirectedInfinity[b_] /; b == -a",
        "Condition[Plus[DirectedInfinity[Pattern[a, Blank[]]], DirectedInfinity[Pattern[b, "
        "Blank[]]]], Equal[b, Times[-1, a]]]",
    ),
    (
        "Message[Infinity::indet,  Unevaluated[DirectedInfinity[a] + DirectedInfinity[b]]];"
        "Indeterminate",
        'CompoundExpression[Message[MessageName[Infinity, "indet"], Unevaluated[Plus['
        "DirectedInfinity[a], DirectedInfinity[b]]]], Indeterminate]",
    ),
    (
        "DirectedInfinity[] + DirectedInfinity[args___]",
        "Plus[DirectedInfinity[], DirectedInfinity[Pattern[args, BlankNullSequence[]]]]",
    ),
    (
        "DirectedInfinity[args___] + _?NumberQ",
        "Plus[DirectedInfinity[Pattern[args, BlankNullSequence[]]], PatternTest[Blank[], NumberQ]]",
    ),
    (
        "Alternatives[0, 0.] DirectedInfinity[z___]",
        "Times[Alternatives[0, 0.], DirectedInfinity[Pattern[z, BlankNullSequence[]]]]",
    ),
    (
        "Message[Infinity::indet,  Unevaluated[0 DirectedInfinity[z]]];Indeterminate",
        'CompoundExpression[Message[MessageName[Infinity, "indet"], Unevaluated[Times[0, '
        "DirectedInfinity[z]]]], Indeterminate]",
    ),
    (
        "a_?NumericQ * DirectedInfinity[b_]",
        "Times[PatternTest[Pattern[a, Blank[]], NumericQ], DirectedInfinity[Pattern[b, Blank[]]]]",
    ),
    ("a_ DirectedInfinity[]", "Times[Pattern[a, Blank[]], DirectedInfinity[]]"),
    ("DirectedInfinity[a * b]", "DirectedInfinity[Times[a, b]]"),
    ("HoldForm[-Infinity]", "HoldForm[Times[-1, Infinity]]"),
    ("HoldForm[z Infinity]", "HoldForm[Times[z, Infinity]]"),
    (
        "DirectedInfinity[z_?NumericQ]",
        "DirectedInfinity[PatternTest[Pattern[z, Blank[]], NumericQ]]",
    ),  # fmt: skip
    (
        "ConditionalExpression[ConditionalExpression[expr_, cond1_], cond2_]",
        "ConditionalExpression[ConditionalExpression[Pattern[expr, Blank[]], Pattern[cond1, "
        "Blank[]]], Pattern[cond2, Blank[]]]",
    ),
    (
        "ConditionalExpression[expr, And@@Flatten[{cond1, cond2}]]",
        "ConditionalExpression[expr, Apply[And, Flatten[List[cond1, cond2]]]]",
    ),
    (
        "ConditionalExpression[expr1_, cond_] + expr2_",
        "Plus[ConditionalExpression[Pattern[expr1, Blank[]], Pattern[cond, Blank[]]], "
        "Pattern[expr2, Blank[]]]",
    ),
    (
        "ConditionalExpression[expr1_, cond_]  expr2_",
        "Times[ConditionalExpression[Pattern[expr1, Blank[]], Pattern[cond, Blank[]]], "
        "Pattern[expr2, Blank[]]]",
    ),
    (
        "ConditionalExpression[expr1_, cond_]^expr2_",
        "Power[ConditionalExpression[Pattern[expr1, Blank[]], Pattern[cond, Blank[]]], "
        "Pattern[expr2, Blank[]]]",
    ),
    (
        "expr1_ ^ ConditionalExpression[expr2_, cond_]",
        "Power[Pattern[expr1, Blank[]], ConditionalExpression[Pattern[expr2, Blank[]], "
        "Pattern[cond, Blank[]]]]",
    ),
    (
        "ConditionalExpression[expr1 expr2, cond]",
        "ConditionalExpression[Times[expr1, expr2], cond]",
    ),  # fmt: skip
    (
        "Element[elem_, domain:(Alternatives[Algebraic, Bool, Integer, Prime, Rational, Real, "
        "Complex])]",
        "Element[Pattern[elem, Blank[]], Pattern[domain, Alternatives[Algebraic, Bool, "
        "Integer, Prime, Rational, Real, Complex]]]",
    ),
    (
        "Element[elems_Alternatives, domain_]",
        "Element[Pattern[elems, Blank[Alternatives]], Pattern[domain, Blank[]]]",
    ),
    ("Element[3 | a, Integers]", "Element[Alternatives[3, a], Integers]"),
    (
        "Assuming[assumptions_, expr_]",
        "Assuming[Pattern[assumptions, Blank[]], Pattern[expr, Blank[]]]",
    ),  # fmt: skip
    (
        "MakeBoxes[Sum[f_, {i_, a_, b_, 1}],  form:StandardForm|TraditionalForm]",
        "MakeBoxes[Sum[Pattern[f, Blank[]], List[Pattern[i, Blank[]], Pattern[a, Blank[]], "
        "Pattern[b, Blank[]], 1]], Pattern[form, Alternatives[StandardForm, "
        "TraditionalForm]]]",
    ),
    (
        'RowBox[{SubsuperscriptBox["\\\\[Sum]",  RowBox[{MakeBoxes[i, form], "=", '
        "MakeBoxes[a, form]}],  MakeBoxes[b, form]], MakeBoxes[f, form]}]",
        'RowBox[List[SubsuperscriptBox["\\\\[Sum]", RowBox[List[MakeBoxes[i, form], "=", '
        "MakeBoxes[a, form]]], MakeBoxes[b, form]], MakeBoxes[f, form]]]",
    ),
    (
        'RowBox[{SubsuperscriptBox["\\[Product]",  RowBox[{MakeBoxes[i, form], "=", '
        "MakeBoxes[a, form]}],  MakeBoxes[b, form]], MakeBoxes[f, form]}]",
        'RowBox[List[SubsuperscriptBox["\u220f", RowBox[List[MakeBoxes[i, form], "=", '
        "MakeBoxes[a, form]]], MakeBoxes[b, form]], MakeBoxes[f, form]]]",
    ),
    (
        '{42, 1.0, x} /. {_Integer -> "integer", _Real -> "real"} // InputForm',
        'InputForm[ReplaceAll[List[42, 1., x], List[Rule[Blank[Integer], "integer"], '
        'Rule[Blank[Real], "real"]]]]',
    ),
    (
        "f[1, 2, 3] /. f[x__] -> x",
        "ReplaceAll[f[1, 2, 3], Rule[f[Pattern[x, BlankSequence[]]], x]]",
    ),  # fmt: skip
    ("MatchQ[f[1, 2.0, 3], f[__Integer]]", "MatchQ[f[1, 2., 3], f[BlankSequence[Integer]]]"),
    (
        "f[x_, y_:1] := {x, y}",
        "SetDelayed[f[Pattern[x, Blank[]], Optional[Pattern[y, Blank[]], 1]], List[x, y]]",
    ),
    ("x:_ // FullForm", "FullForm[Pattern[x, Blank[]]]"),
    ("_:d // FullForm", "FullForm[Optional[Blank[], d]]"),
    ("FullForm[s_.]", "FullForm[Optional[Pattern[s, Blank[]]]]"),
    ("Default[h, k_] := k", "SetDelayed[Default[h, Pattern[k, Blank[]]], k]"),
    (
        "h[a] /. h[x_, y_.] -> {x, y}",
        "ReplaceAll[h[a], Rule[h[Pattern[x, Blank[]], Optional[Pattern[y, Blank[]]]], List[x, y]]]",
    ),
    ("x = 3. ^ -20;", "CompoundExpression[Set[x, Power[3., -20]], Null]"),
    ('Arg[-3, Method->"sympy"]', 'Arg[-3, Rule[Method, "sympy"]]'),
    ("Arg[1-I]", "Arg[Plus[1, Times[-1, I]]]"),
    ("Re[3+4I]", "Re[Plus[3, Times[4, I]]]"),
    ("(3+I)*(3-I)", "Times[Plus[3, I], Plus[3, Times[-1, I]]]"),
    (
        "Conjugate[{{1, 2 + I 4, a + I b}, {I}}]",
        "Conjugate[List[List[1, Plus[2, Times[I, 4]], Plus[a, Times[I, b]]], List[I]]]",
    ),
    ("Complex[1, 2/3]", "Complex[1, Times[2, Power[3, -1]]]"),
    ("$Assumptions = { x > 0 }", "Set[$Assumptions, List[Greater[x, 0]]]"),
    (
        "Assuming[y>0, ConditionalExpression[y x^2, y>0]//Simplify]",
        "Assuming[Greater[y, 0], Simplify[ConditionalExpression[Times[y, Power[x, 2]], "
        "Greater[y, 0]]]]",
    ),
    (
        "Assuming[Not[y>0], ConditionalExpression[y x^2, y>0]//Simplify]",
        "Assuming[Not[Greater[y, 0]], Simplify[ConditionalExpression[Times[y, Power[x, 2]], "
        "Greater[y, 0]]]]",
    ),
    ("Boole[7 < 5]", "Boole[Less[7, 5]]"),
    (
        "Sum[1 / ((-1)^k (2k + 1)), {k, 0, Infinity}]",
        "Sum[Times[1, Power[Times[Power[-1, k], Plus[Times[2, k], 1]], -1]], List[k, 0, Infinity]]",
    ),
    ("Sum[1 / 2 ^ i, {i, 1, k}]", "Sum[Times[1, Power[Power[2, i], -1]], List[i, 1, k]]"),
    (
        "Table[ Sum[i * j, {i, 0, n}, {j, 0, n}], {n, 0, 4} ]",
        "Table[Sum[Times[i, j], List[i, 0, n], List[j, 0, n]], List[n, 0, 4]]",
    ),
    (
        "Sum[x ^ 2, {x, 1, y}] - y * (y + 1) * (2 * y + 1) / 6",
        "Plus[Sum[Power[x, 2], List[x, 1, y]], Times[-1, y, Plus[y, 1], Plus[Times[2, y], 1], "
        "Power[6, -1]]]",
    ),
    ("Sum[k, {k, I, I + 1.5}]", "Sum[k, List[k, I, Plus[I, 1.5]]]"),
    ("Product[x^k, {k, 2, 20, 2}]", "Product[Power[x, k], List[k, 2, 20, 2]]"),
    (
        "Primorial[n_Integer] := Product[Prime[k], {k, 1, n}];",
        "CompoundExpression[SetDelayed[Primorial[Pattern[n, Blank[Integer]]], Product[Prime[k], "
        "List[k, 1, n]]], Null]",
    ),
    (
        "{RealValuedNumberQ[Underflow[]], RealValuedNumberQ[Overflow[]]}",
        "List[RealValuedNumberQ[Underflow[]], RealValuedNumberQ[Overflow[]]]",
    ),
]


@pytest.mark.parametrize("text, expected", OPERATORS + NUMBERS_AND_STRINGS + RULE_TEXTS)
def test_parse_to_full_form(text, expected):
    assert full_form(text) == expected


def test_atoms_are_built_directly():
    assert parse("-3") == Integer(-3)
    assert parse("2.5") == Real(2.5)
    assert parse('"x"') == String("x")
    assert parse("x") is Symbol("Global`x")
    assert parse("Plus") is Symbol("System`Plus")
    assert parse("$Assumptions") is Symbol("System`$Assumptions")
    assert parse("`x") is Symbol("Global`x")


class LookupDefinitions:
    """Definitions that resolve every short name into a context of their own."""

    def lookup_name(self, name: str) -> str:
        return "Test`" + name


def test_names_resolve_through_definitions():
    expr = parse("f[x, a`b]", LookupDefinitions())
    assert expr.head is Symbol("Test`f")
    assert expr.elements == (Symbol("Test`x"), Symbol("a`b"))


def test_inputs_split_at_line_ends_outside_brackets():
    inputs = parse_all("a = 1\nf[x,\n  y]\nb +\n c\n\n(* done *)")
    assert [format_expr(e, "FullForm") for e in inputs] == [
        "Set[a, 1]",
        "f[x, y]",
        "Plus[b, c]",
    ]


def test_parse_of_several_lines_gives_one_compound_expression():
    assert full_form("a = 1\nb") == "CompoundExpression[Set[a, 1], b]"


SYNTAX_ERRORS = [
    ("f[x]]", 4, 'unexpected "]"'),
    ("a * * b", 4, 'unexpected "*"'),
    ("f[x)", 3, 'expected "]" to close the "["'),
    ("()", 0, "empty parentheses"),
    ("2 \u00b0 3", 2, "unexpected character '\u00b0'"),
    ("a ~f b", 5, 'expected "~"'),
    ("a`", 2, "a context mark must be followed by a name"),
    ("x::1", 3, '"::" must be followed by a name'),
    ("1*^x", 1, "the exponent after *^ has no digits"),
    ('"\\[NoSuchName]"', 1, "unknown named character"),
    ("a\nb]", 3, 'unexpected "]"'),
    ("2^^12", 3, "'12' are not digits in base 2"),
    ("37^^1", 0, "the base 37 is not between 2 and 36"),
    ("(f /: g[f])", 10, 'expected "=", ":=" or "=." after "/:"'),
]


@pytest.mark.parametrize("text, position, description", SYNTAX_ERRORS)
def test_syntax_errors_tell_where(text, position, description):
    with pytest.raises(SyntaxError_) as raised:
        parse(text)
    error = raised.value
    assert not isinstance(error, IncompleteInput)
    assert error.position == position
    assert description in str(error)


def test_syntax_error_message_has_a_caret_under_the_position():
    with pytest.raises(SyntaxError_) as raised:
        parse("f[1,\n  2]] + 3")
    assert str(raised.value) == (
        'Syntax error at line 2, column 5: unexpected "]"\n  2]] + 3\n    ^'
    )
    assert (raised.value.line, raised.value.column) == (2, 5)


INCOMPLETE = [
    "f[x",
    "{1, 2",
    "(a + b",
    "a +",
    '"open string',
    "(* open comment",
    "f[[1]",
    "x =",
    "x +=",
    "f /: g[f]",
    "f /: g[f] :=",
]


@pytest.mark.parametrize("text", INCOMPLETE)
def test_incomplete_inputs(text):
    assert is_incomplete(text)
    with pytest.raises(IncompleteInput):
        parse(text)


@pytest.mark.parametrize("text", ["f[x]", "a + b", "f[x]]", "", "a;"])
def test_complete_or_wrong_inputs_are_not_incomplete(text):
    assert not is_incomplete(text)
