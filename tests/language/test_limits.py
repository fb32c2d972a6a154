"""The limits of an evaluation and of a session: $RecursionLimit, $IterationLimit,
$MaxMemory, MemoryConstrained and $HistoryLength."""

from tests.language.table import language_test

NOMEM = (
    "General::nomem: The current computation was aborted because there was insufficient memory "
    "available to complete the computation."
)
RECURSION = "f[0] = 0; f[k_] := f[k - 1] + 1"

test_recursion_and_iteration_limits = language_test(
    [
        (f"$RecursionLimit = Infinity; {RECURSION}; f[3000]", "3000"),
        (
            f"$RecursionLimit = 100; {RECURSION}; f[3000]",
            "$Aborted",
            ["$RecursionLimit::reclim: Recursion depth of 100 exceeded."],
        ),
        ("Block[{$RecursionLimit = Infinity}, $RecursionLimit]", "Infinity"),
        (
            "$IterationLimit = 50; g[x_] := g[{x, x}]; g[1]",
            "$Aborted",
            ["$IterationLimit::itlim: Iteration limit of 50 exceeded."],
        ),
        # a part shared by every path to it is hashed and compared once
        (
            "x = 1; Do[x = {x, x}, {40}]; {Length[Union[{x, x, {x}}]], Length[Tally[{x, x}]]}",
            "{2, 1}",
        ),
        (
            "$IterationLimit = 50; g[x_] := g[f[x, x]]; g[1]",
            "$Aborted",
            ["$IterationLimit::itlim: Iteration limit of 50 exceeded."],
        ),
    ]
)

test_memory = language_test(
    [
        ("MemoryConstrained[1 + 1, 10^9]", "2"),
        ("MemoryConstrained[Total[Range[10^6]], 10^5]", "$Aborted"),
        ('MemoryConstrained[Length[Range[10^6]], 10^5, "too big"]', "too big"),
        ("MemoryConstrained[Length[Range[10^6]], Infinity]", "1000000"),
        (
            "MemoryConstrained[x, -1]",
            "MemoryConstrained[x, -1]",
            [
                "MemoryConstrained::ipnfm: Positive integer or Infinity expected at position 2 "
                "in MemoryConstrained[x, -1]."
            ],
        ),
        ("Attributes[MemoryConstrained]", "{HoldAll, Protected}"),
        (
            '$MaxMemory = MemoryInUse[] + 10^8; s = "a"; While[True, s = s <> s]',
            "$Aborted",
            [NOMEM],
        ),
        (
            '$MaxMemory = MemoryInUse[] + 10^8; s = "a"; While[True, s = s <> s]\n1 + 1',
            "2",
            [NOMEM],
        ),
        ("$MaxMemory = Infinity; $MaxMemory", "Infinity"),
        ("MemoryInUse[] > 10^6 && MaxMemoryUsed[] >= MemoryInUse[]", "True"),
    ]
)

test_history_length = language_test(
    [
        ("$HistoryLength", "Infinity"),
        ("$HistoryLength = 2\na\nb\nc\n{%, %%, %%%, Out[1], In[3]}", "{c, b, Out[2], Out[1], b}"),
        ("$HistoryLength = 0\n7\n%", "Out[2]"),
        (
            "$HistoryLength = 1\nx\n$HistoryLength = Infinity\ny\nz\n{%, %%, %%%, %%%%, %%%%%}",
            "{z, y, Infinity, x, Out[1]}",
        ),
    ]
)
