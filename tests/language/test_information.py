"""Names and the numbered lines of a session: `Names`, `In`, `Out`, `$Line`."""

from tests.language.table import language_test

test_names = language_test(
    [
        ('Names["StringJ*"]', "{StringJoin}"),
        ('Names["Si@"]', "{Sign, Signature, Simplify, Sin, Sinh}"),
        ('Names["noSuchNameAnywhere*"]', "{}"),
        ('myDefinedThing = 1; Names["myDefined*"]', "{myDefinedThing}"),
        ('Names[] === Names["*"] && Length[Names[]] > 100', "True"),
    ]
)

test_lines = language_test(
    [
        ("a = 2\na + 1\n{In[2], Out[1], %, %%, $Line}", "{3, 2, 3, 2, 3}"),
        ("f[1]\nOut[]", "f[1]"),
        ("MatrixForm[{{1}}]\n%", "{{1}}"),
        ("Out[99]", "Out[99]"),
    ]
)
