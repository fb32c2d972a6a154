"""Scoping: Module makes new symbols, Block lends values, With puts in constants; nested scopes
keep their own variables."""

from tests.language.table import language_test

LVSYM = (
    "Module::lvsym: The local variables contain 1, "
    "which is not a symbol or an assignment to a symbol."
)

test_module = language_test(
    [
        ("Module[{x = 2}, x^2]", "4"),
        ("x = 5; Module[{x = 1}, x = x + 1; x] + x", "7"),
        ("Module[{x}, x]", "x$1"),
        ("Module[{x}, Module[{x}, x]]", "x$2"),
        ("Module[{x}, {x, Module[{x}, x], x}]", "{x$1, x$2, x$1}"),
        ("Module[{x = 1}, Module[{y = x + 1}, {x, y}]]", "{1, 2}"),
        ("Module[{x = 1}, With[{y = x}, y + x]]", "2"),
        ("Module[{f}, f[n_] := n^2; f[3]]", "9"),
        ("Module[{x = 1}, Function[x, x + 1][5]]", "6"),
        ("Module[{x = 1}, Function[y, x + y][5]]", "6"),
        ("Module[{x}, Return[3]; 4]", "Return[3]"),
        ("Module[{1}, x]", "Module[{1}, x]", [LVSYM]),
        (
            "Module[x, x]",
            "Module[x, x]",
            ["Module::lvlist: The local variables x are not given as a List."],
        ),
    ]
)

test_with = language_test(
    [
        ("With[{x = 2}, x^2]", "4"),
        ("With[{x = 1 + 1}, Hold[x]]", "Hold[2]"),
        ("With[{x = 2}, Module[{x}, x]]", "x$1"),
        ("With[{x = 2}, Module[{y = x}, y]]", "2"),
        ("With[{x = 2}, Function[x, x][7]]", "7"),
        ("With[{x = 1}, With[{x = 2}, x]]", "2"),
        ("With[{x = a}, With[{y = x}, {x, y}]]", "{a, a}"),
        ("With[{n = 3}, f[m_] := m + n]; f[1]", "4"),
        # a value that brings in a symbol an inner construct binds keeps its meaning
        ("With[{x = y}, Function[y, x + y]]", "Function[y$, y + y$]"),
        ("With[{x = y}, Function[y, x + y]][1]", "1 + y"),
        ("Function[x, Function[y, x + y]][y][1]", "1 + y"),
        ("With[{x = y}, Module[{y = 2}, x + y]]", "2 + y"),
        ("With[{x = y}, With[{y = 3}, {x, y}]]", "{y, 3}"),
    ]
)

test_block = language_test(
    [
        ("x = 1; Block[{x = 2}, x]", "2"),
        ("x = 1; Block[{x}, Hold[x]]", "Hold[x]"),
        # the symbol it gives is evaluated again outside
        ("x = 1; Block[{x}, x]", "1"),
        ("x = 1; f[] := x; Block[{x = 5}, f[]]", "5"),
        ("x = 1; Block[{x = 2}, x = 3]; x", "1"),
        ("x = 1; Catch[Block[{x = 2}, Throw[x]]]; x", "1"),
        ("x = 1; Reap[Block[{x = 2}, Do[x = x + i, {i, 3}]; Sow[x]]]; x", "1"),
        ("x = 1; Block[{x = 2}, Module[{y = x}, y]]", "2"),
        # the definitions of a symbol are lent too, and come back
        ("f[x_] := x^2; Block[{f}, MatchQ[f[2], f[_]]]", "True"),
        ("f[x_] := x^2; Block[{f}, f[x_] := 1; f[2]]; f[2]", "4"),
        ("Block[{g}, g[1] = 5; g[1]]", "5"),
        ("x = 1; TimeConstrained[Block[{x = 2}, While[True]], 0.1]; x", "1"),
        ("x = 1; Block[{x = 2}, Abort[]]\nx", "1"),
    ]
)
