"""Strings as a user sees them: building, taking apart, characters, conversions, patterns."""

from tests.language.table import language_test

STRSE = "String or list of strings expected at position 1 in "

test_building_and_measuring = language_test(
    [
        ('"ab" <> "cd" <> {"e", {"f"}}', "abcdef"),
        ('"a" <> x', "a <> x", ["StringJoin::string: String expected at position 2 in a <> x."]),
        ('StringLength["hello"]', "5"),
        ('StringLength[{"ab", "c", ""}]', "{2, 1, 0}"),
        (
            "StringLength[5]",
            "StringLength[5]",
            ["StringLength::string: String expected at position 1 in StringLength[5]."],
        ),
        ('{StringQ["a"], StringQ[a], StringQ[1]}', "{True, False, False}"),
        ('{Head["a"], MatchQ["a", _String], MatchQ[a, _String]}', "{String, True, False}"),
        ('twice[s_String] := s <> s; {twice["ab"], twice[1]}', "{abab, twice[1]}"),
        # the canonical order of strings: alphabetical, a lower-case letter before its capital
        (
            'SetAttributes[f, Orderless]; f["b", "B", "a", "A", "ab", "Aa", "9", "10"]'
            " // InputForm",
            'f["10", "9", "a", "A", "Aa", "ab", "b", "B"]',
        ),
        ('StringReverse[{"abc", "x"}] // InputForm', '{"cba", "x"}'),
        ("StringReverse[x]", "StringReverse[x]"),
        ('StringRepeat["ab", 3]', "ababab"),
        ('StringRepeat["ab", 3, 5]', "ababa"),
        (
            'StringRepeat["ab", 0]',
            "StringRepeat[ab, 0]",
            ["StringRepeat::intp: Positive integer expected at position 2 in StringRepeat[ab, 0]."],
        ),
        (
            'StringRepeat["ab", 10^9]',
            "StringRepeat[ab, 1000000000]",
            ["StringRepeat::size: A string of 2000000000 characters is too long to be built."],
        ),
        (
            'StringPadLeft["a", 10^12]',
            "StringPadLeft[a, 1000000000000]",
            ["StringPadLeft::size: A string of 1000000000000 characters is too long to be built."],
        ),
        ('StringRiffle[{"a", "b", "c"}]', "a b c"),
        ('StringRiffle[{"a", "b", "c"}, ", "]', "a, b, c"),
        ('StringRiffle[{1, x, "y"}, {"(", ",", ")"}]', "(1,x,y)"),
        ('StringRiffle[{{1, 2}, {3, 4}}, ";", "-"]', "1-2;3-4"),
        ("StringRiffle[{{1, 2}, {3, 4}}] // InputForm", '"1 2\\n3 4"'),
        ('StringPadLeft["7", 3, "0"]', "007"),
        ('StringPadLeft["abcde", 3]', "cde"),
        ('StringPadRight["ab", 4, "."]', "ab.."),
        ('StringPadRight[{"a", "bbb"}] // InputForm', '{"a  ", "bbb"}'),
        ('StringInsert["abcd", "X", 3]', "abXcd"),
        ('StringInsert["abcd", "X", -1]', "abcdX"),
        ('StringInsert["abcd", "X", {1, 3}]', "XabXcd"),
        (
            'StringInsert["abcd", "X", 7]',
            "StringInsert[abcd, X, 7]",
            ["StringInsert::ins: Cannot insert at position 7 in abcd."],
        ),
    ]
)

test_taking_apart = language_test(
    [
        ('StringTake["abcdef", 2]', "ab"),
        ('StringTake["abcdef", -2]', "ef"),
        ('StringTake["abcdef", {3}]', "c"),
        ('StringTake["abcdef", {2, 4}]', "bcd"),
        ('StringTake["abcdef", {1, -1, 2}]', "ace"),
        ('StringTake["abcdef", {{1, 2}, {-2, -1}}] // InputForm', '{"ab", "ef"}'),
        ('StringTake[{"abc", "de"}, 2] // InputForm', '{"ab", "de"}'),
        ('StringTake["abc", 0] // InputForm', '""'),
        (
            'StringTake["abc", 5]',
            "StringTake[abc, 5]",
            ["StringTake::take: Cannot take positions 1 through 5 in abc."],
        ),
        (
            'StringTake["abc", -4]',
            "StringTake[abc, -4]",
            ["StringTake::take: Cannot take positions -4 through -1 in abc."],
        ),
        ("StringTake[x, 1]", "StringTake[x, 1]", [f"StringTake::strse: {STRSE}StringTake[x, 1]."]),
        (
            'StringTake["abc", x]',
            "StringTake[abc, x]",
            [
                "StringTake::mseqs: Sequence specification or a list of sequence specifications "
                "expected at position 2 in StringTake[abc, x]."
            ],
        ),
        ('StringDrop["abcdef", 2]', "cdef"),
        ('StringDrop["abcdef", -2]', "abcd"),
        ('StringDrop["abcdef", {2, 3}]', "adef"),
        ('StringDrop["abcdef", {1, -1, 2}]', "bdf"),
        (
            'StringDrop["ab", 3]',
            "StringDrop[ab, 3]",
            ["StringDrop::drop: Cannot drop positions 1 through 3 in ab."],
        ),
        (
            'StringTake["abc"]',
            "StringTake[abc]",
            ["StringTake::argr: StringTake called with 1 argument; 2 arguments are expected."],
        ),
        ('StringPart["abcde", 2]', "b"),
        ('StringPart["abcde", {1, -1}]', "{a, e}"),
        (
            'StringPart["abc", 4]',
            "StringPart[abc, 4]",
            ["StringPart::partw: Part 4 of abc does not exist."],
        ),
    ]
)

test_characters = language_test(
    [
        ('Characters["abc"]', "{a, b, c}"),
        ('Characters[{"ab", ""}]', "{{a, b}, {}}"),
        (
            "Characters[x]",
            "Characters[x]",
            ["Characters::string: String expected at position 1 in Characters[x]."],
        ),
        ('ToCharacterCode["AB"]', "{65, 66}"),
        ('ToCharacterCode[{"a", "bc"}]', "{{97}, {98, 99}}"),
        ("FromCharacterCode[{72, 105}]", "Hi"),
        ("FromCharacterCode[97]", "a"),
        ("FromCharacterCode[{{97}, {98, 99}}] // InputForm", '{"a", "bc"}'),
        ('FromCharacterCode[ToCharacterCode["round trip"]]', "round trip"),
        (
            "FromCharacterCode[{97, -1}]",
            "FromCharacterCode[{97, -1}]",
            [
                "FromCharacterCode::notunicode: A character code, which should be a non-negative "
                "integer less than 1114112, is expected at position 2 in "
                "FromCharacterCode[{97, -1}]."
            ],
        ),
        (
            "FromCharacterCode[{97, 55296}]",
            "FromCharacterCode[{97, 55296}]",
            [
                "FromCharacterCode::surrogate: The code 55296 at position 2 in "
                "FromCharacterCode[{97, 55296}] is half of a UTF-16 pair, not a character."
            ],
        ),
        ('ToUpperCase["Hello, World"]', "HELLO, WORLD"),
        ('ToLowerCase[{"AbC", x}]', "{abc, ToLowerCase[x]}"),
        ('{UpperCaseQ["ABC"], UpperCaseQ["AbC"], UpperCaseQ[x]}', "{True, False, False}"),
        ('{LowerCaseQ["abc"], LowerCaseQ["ab1"]}', "{True, False}"),
        ('{LetterQ["abc"], LetterQ["a b"], LetterQ[""]}', "{True, False, True}"),
        ('{DigitQ["123"], DigitQ["12a"], DigitQ[123]}', "{True, False, False}"),
        ("Alphabet[]", "{" + ", ".join("abcdefghijklmnopqrstuvwxyz") + "}"),
        ('CharacterRange["a", "e"]', "{a, b, c, d, e}"),
        ("CharacterRange[65, 67]", "{A, B, C}"),
        (
            'CharacterRange["a", 3]',
            "CharacterRange[a, 3]",
            [
                "CharacterRange::argtype: Arguments a and 3 are not both strings of length 1 or "
                "both integers."
            ],
        ),
    ]
)

test_conversions = language_test(
    [
        ("ToString[x^2]", "x ^ 2"),
        ("ToString[x^2, InputForm]", "x^2"),
        ("ToString[1/2, FullForm]", "Rational[1, 2]"),
        ("ToString[1/2] // InputForm", '"1 / 2"'),
        ('ToString[{1, "a"}] // InputForm', '"{1, a}"'),
        ('ToString["a", InputForm] // InputForm', '"\\"a\\""'),
        ("StringLength[ToString[12345]]", "5"),
        (
            "ToString[x, Nowhere]",
            "ToString[x, Nowhere]",
            ["ToString::form: Nowhere is not a form in which an expression can be written."],
        ),
        ('ToExpression["1 + 2"]', "3"),
        ('ToExpression["Length[{a, b}]"]', "2"),
        ('ToExpression["1 + 2", InputForm, Hold]', "Hold[1 + 2]"),
        ('ToExpression["y = 7"]; y', "7"),
        ('ToExpression[{"1 + 1", "x"}, InputForm, Hold]', "{Hold[1 + 1], Hold[x]}"),
        (
            "ToExpression[f[x]]",
            "$Failed",
            ["ToExpression::notstrbox: f[x] is not a string or a box."],
        ),
        ("ToExpression[ToString[x^2 + 1, InputForm]] - x^2", "1"),
        (
            'ToExpression["1 +* 2"]',
            "$Failed",
            ['ToExpression::sntx: Invalid syntax in or before "1 +* 2".'],
        ),
        (
            'ToExpression["f["]',
            "$Failed",
            ['ToExpression::sntx: Invalid syntax in or before "f[".'],
        ),
        ("IntegerString[2024]", "2024"),
        ("IntegerString[-42]", "42"),
        ("IntegerString[255, 16]", "ff"),
        ("IntegerString[5, 2, 8]", "00000101"),
        ("IntegerString[1234, 10, 2]", "34"),
        ('IntegerString[16^70 - 1, 16] === StringRepeat["f", 70]', "True"),
        ('IntegerString[2^200, 2] === "1" <> StringRepeat["0", 200]', "True"),
        ("IntegerString[{1, 10}, 2] // InputForm", '{"1", "1010"}'),
        (
            "IntegerString[5, 40]",
            "IntegerString[5, 40]",
            ["IntegerString::basf: Requested base 40 should be an integer between 2 and 36."],
        ),
        ('StringForm["`` and ``", a, b]', "a and b"),
        ('StringForm["`2` before `1`", a, b + c]', "b + c before a"),
        ('ToString[StringForm["x = ``", 1/2]]', "x = 1 / 2"),
        (
            'ToString[StringForm["`` ``", a]]',
            "StringForm[`` ``, a]",
            ["StringForm::sfr: Item 2 requested in `` `` is out of range; 1 items are available."],
        ),
    ]
)

test_string_expressions = language_test(
    [
        ('"a" ~~ "b" ~~ "c"', "abc"),
        ('"a" ~~ x_ ~~ "b"', "a ~~ x_ ~~ b"),
        (
            'FullForm["a" ~~ x_ | "c"]',
            'StringExpression["a", Alternatives[Pattern[x, Blank[]], "c"]]',
        ),
        ('Hold["a" ~~ b /; c] // FullForm', 'Hold[Condition[StringExpression["a", b], c]]'),
    ]
)

test_matching = language_test(
    [
        ('StringMatchQ["apple", "a" ~~ ___ ~~ "e"]', "True"),
        ('StringMatchQ["apple", "a" ~~ __ ~~ "x"]', "False"),
        ('StringMatchQ["apple", "a*"]', "True"),
        ('StringMatchQ["Apple", "a*"]', "False"),
        ('StringMatchQ["Apple", "a*", IgnoreCase -> True]', "True"),
        (
            'StringMatchQ[{"a1", "b", "c22"}, LetterCharacter ~~ Repeated[DigitCharacter]]',
            "{True, False, True}",
        ),
        ('StringMatchQ["abab", x__ ~~ x__]', "True"),
        ('StringMatchQ["abba", x__ ~~ x__]', "False"),
        ('StringMatchQ["2024", Repeated[DigitCharacter, {4}]]', "True"),
        ('StringMatchQ["", RepeatedNull["a"]]', "True"),
        ('StringMatchQ["x1", RegularExpression["[a-z][0-9]"]]', "True"),
        ('StringMatchQ["cat", "cat" | "dog"]', "True"),
        ('StringMatchQ[LetterCharacter]["q"]', "True"),
        ('StringContainsQ["banana", "nan"]', "True"),
        ('StringContainsQ[{"banana", "kiwi"}, "an"]', "{True, False}"),
        ('StringContainsQ["x"]["abxc"]', "True"),
        ('StringFreeQ["banana", "x"]', "True"),
        ('StringFreeQ["banana", "NA", IgnoreCase -> True]', "False"),
        ('StringStartsQ["banana", "ba"]', "True"),
        ('StringStartsQ["banana", "na"]', "False"),
        ('StringEndsQ["banana", "na"]', "True"),
        ('StringEndsQ["banana", DigitCharacter]', "False"),
        ('StringCases["a1b22c333", Repeated[DigitCharacter]]', "{1, 22, 333}"),
        ('StringCases["a1b22c333", DigitCharacter ..]', "{1, 22, 333}"),
        ('StringCases["a1b22", x : DigitCharacter .. :> x]', "{1, 22}"),
        # "22" fails the test, and gives way to the shorter "2" from the same place
        (
            'StringCases["a1b22c3", x : DigitCharacter .. :> x /; StringLength[x] == 1]',
            "{1, 2, 2, 3}",
        ),
        ('StringMatchQ[{"", "aa", "ab"}, "a" ...]', "{True, True, False}"),
        ('StringCases["a1b22", x : Repeated[DigitCharacter] :> ToExpression[x]] + 1', "{2, 23}"),
        ('StringCases["a1b22c333", Repeated[DigitCharacter], 2]', "{1, 22}"),
        ('StringCases["abc", _]', "{a, b, c}"),
        ('StringCases["aXbYc", _?UpperCaseQ]', "{X, Y}"),
        ('StringCases["a1b2", x_ /; DigitQ[x]]', "{1, 2}"),
        (
            'StringCases["the cat sat on a mat", WordBoundary ~~ x_ ~~ "at" :> ToUpperCase[x]]',
            "{C, S, M}",
        ),
        ('StringCases["<a><b>", "<" ~~ __ ~~ ">"]', "{<a><b>}"),
        ('StringCases["<a><b>", Shortest["<" ~~ __ ~~ ">"]]', "{<a>, <b>}"),
        ('StringCases["hello  world", Repeated[Except[WhitespaceCharacter]]]', "{hello, world}"),
        ('StringCases["a-b_c", Except[WordCharacter]]', "{-, _}"),
        ('StringCases["aab", x_ ~~ x_]', "{aa}"),
        ('StringCases["aaaa", "aa", Overlaps -> True]', "{aa, aa, aa}"),
        ('StringCases["abc", __, Overlaps -> All]', "{abc, ab, a, bc, b, c}"),
        ('StringCount["abc", __, Overlaps -> True]', "3"),
        ('StringCases["Ab aB", "ab", IgnoreCase -> True]', "{Ab, aB}"),
        (
            'StringCases["one\\ntwo", StartOfLine ~~ x : Repeated[LetterCharacter] :> x]',
            "{one, two}",
        ),
        ('StringCases["one two", Repeated[LetterCharacter] ~~ EndOfString]', "{two}"),
        ('StringCases["x=1, y=22", RegularExpression["[a-z]=([0-9]+)"] :> "$1"]', "{1, 22}"),
        ('StringCases["3.5 and -2", NumberString]', "{3.5, -2}"),
        ('StringPosition["abcabc", "bc"]', "{{2, 3}, {5, 6}}"),
        ('StringPosition["aaa", "aa"]', "{{1, 2}, {2, 3}}"),
        ('StringPosition["aaa", "aa", Overlaps -> False]', "{{1, 2}}"),
        ('StringCount["banana", "an"]', "2"),
        ('StringCount["banana", "a" | "n"]', "5"),
        ('StringCount[{"aa", "b"}, "a"]', "{2, 0}"),
        (
            '{StringCases["abc", {}], StringCount["abc", {}], StringMatchQ["", {}]}',
            "{{}, 0, False}",
        ),
    ]
)

test_replacing_and_splitting = language_test(
    [
        ('StringReplace["abc abc", "b" -> "X"]', "aXc aXc"),
        ('StringReplace["abab", {"a" -> "1", "b" -> "2"}]', "1212"),
        ('StringReplace["abab", {"a" -> "1", "b" -> "2"}, 3]', "121b"),
        ('StringReplace["aaa", {"aa" -> "x", "a" -> "y"}]', "xy"),
        ('StringReplace["a1b22", x : Repeated[DigitCharacter] :> "<" <> x <> ">"]', "a<1>b<22>"),
        (
            'StringReplace["hello world", w : Repeated[LetterCharacter] :> StringReverse[w]]',
            "olleh dlrow",
        ),
        ('StringReplace["aBc", "b" -> "X", IgnoreCase -> True]', "aXc"),
        (
            'StringReplace["2024-01-05", RegularExpression["([0-9]+)-([0-9]+)-([0-9]+)"] -> '
            '"$3/$2/$1"]',
            "05/01/2024",
        ),
        ('StringReplace["a b", " " -> x] // FullForm', 'StringExpression["a", x, "b"]'),
        ('StringReplace[{"ab", "ba"}, "a" -> ""] // InputForm', '{"b", "b"}'),
        ('StringReplace["a-b", "-" -> "+"] // InputForm', '"a+b"'),
        ('StringDelete["a1b2c3", DigitCharacter]', "abc"),
        ('StringDelete["Hello", "l", IgnoreCase -> True]', "Heo"),
        (
            'StringReplace["a", 1]',
            "StringReplace[a, 1]",
            ["StringReplace::srep: 1 is not a valid string replacement rule."],
        ),
        (
            'StringReplace[x, "a" -> "b"]',
            "StringReplace[x, a -> b]",
            [f"StringReplace::strse: {STRSE}StringReplace[x, a -> b]."],
        ),
        ('StringSplit["  a b  c "] // InputForm', '{"a", "b", "c"}'),
        ('StringSplit["a,b,,c", ","] // InputForm', '{"a", "b", "", "c"}'),
        ('StringSplit[",a,b,", ","] // InputForm', '{"a", "b"}'),
        ('StringSplit[",a,b,", ",", All] // InputForm', '{"", "a", "b", ""}'),
        ('StringSplit["a1b22c", Repeated[DigitCharacter]]', "{a, b, c}"),
        ('StringSplit["a-b+c", {"-", "+"}]', "{a, b, c}"),
        ('StringSplit["a-b+c", "-" | "+"]', "{a, b, c}"),
        ('StringSplit["a b c d", " ", 2] // InputForm', '{"a", "b c d"}'),
        ('StringSplit["a,b", "," -> "SEP"]', "{a, SEP, b}"),
        ('StringSplit["aXbxc", "x", IgnoreCase -> True]', "{a, b, c}"),
        ('StringSplit[{"a b", "c"}]', "{{a, b}, {c}}"),
        ('StringSplit["abc", ""]', "{a, b, c}"),
        ('StringReplace["abc", "" -> "-"]', "-a-b-c-"),
        ('{StringReplace["abc", {}], StringSplit["a b", {}]}', "{abc, {a b}}"),
        ('StringReplace["a" -> "b"] /@ {"ab", "ca"}', "{bb, cb}"),
        ('StringDelete[" "]["a b c"]', "abc"),
        ('StringCases[DigitCharacter]["a1b2"]', "{1, 2}"),
        ('StringTrim["  ab c  "] // InputForm', '"ab c"'),
        ('StringTrim["xxabxx", Repeated["x"]]', "ab"),
        ('StringTrim["abc", "z"]', "abc"),
    ]
)

test_bad_patterns = language_test(
    [
        (
            'StringMatchQ["abc", 1]',
            "StringMatchQ[abc, 1]",
            ["StringExpression::invld: Element 1 is not a valid string or pattern element in 1."],
        ),
        (
            'StringCases["abc", "a" ~~ f[x]]',
            "StringCases[abc, a ~~ f[x]]",
            [
                "StringExpression::invld: Element f[x] is not a valid string or pattern element "
                "in a ~~ f[x]."
            ],
        ),
        (
            'StringMatchQ["abc", RegularExpression["a(b"]]',
            "StringMatchQ[abc, RegularExpression[a(b]]",
            ["RegularExpression::msg: missing ) at position 3 in the regular expression a(b."],
        ),
    ]
)

test_cases_and_names = language_test([
    ('Capitalize["hello world"]', "Hello world"),
    ('Decapitalize["Hello"]', "hello"),
    ('Capitalize[{"ab", ""}] // InputForm', '{"Ab", ""}'),
    ("TextString[{1, 2}]", "{1, 2}"),
    ("SymbolName[x] // InputForm", '"x"'),
    ("SymbolName[5]", "SymbolName[5]"),
    ("{Context[Plus], Context[x]}", "{System`, Global`}"),
    ("x = 5; Context[x]", "Global`"),
])  # fmt: skip

test_words = language_test([
    ('TextWords["The cat\'s hat, well-worn."] // InputForm',
     '{"The", "cat\'s", "hat", "well-worn"}'),
    ('WordCount["the cat sat on the mat"]', "6"),
    ('WordCount[""]', "0"),
])  # fmt: skip
