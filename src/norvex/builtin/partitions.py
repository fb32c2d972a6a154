"""The partitions of integers themselves: IntegerPartitions."""

from collections.abc import Iterator

from norvex.core.atoms import Integer
from norvex.core.builtin import Builtin
from norvex.core.libraries import sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol

SymbolAll = Symbol("System`All")

# Longer lists of partitions are not built.
MAX_PARTITION_LIST = 250_000
# Larger numbers are not taken apart.
MAX_PARTITIONED = 10**5


def partitions(n: int, parts: list[int] | None, fewest: int, most: int) -> Iterator[list[int]]:
    """The partitions of n into between `fewest` and `most` of the `parts` (in decreasing
    order; None: any), largest parts first, in reverse lexicographic order."""
    if most <= 0:
        if n == 0 and fewest <= 0:
            yield []
        return
    if parts is None:
        for counts in sympy.utilities.iterables.partitions(n, m=min(most, n)):
            partition = [part for part in sorted(counts, reverse=True) for _ in range(counts[part])]
            if len(partition) >= fewest:
                yield partition
        return

    def walk(rest: int, allowed: int, count: int) -> Iterator[list[int]]:
        if rest == 0:
            if count >= fewest:
                yield []
            return
        if count == most:
            return
        for index in range(allowed, len(parts)):
            part = parts[index]
            if part <= rest and part * (most - count) >= rest:
                for tail in walk(rest - part, index, count + 1):
                    yield [part, *tail]

    yield from walk(n, 0, 0)


def _count_bounds(lengths) -> tuple[int, int] | None:
    if lengths is SymbolAll:
        return 0, 10**18
    if type(lengths) is Integer:
        return 0, lengths.value
    if lengths.has_form("System`List", 1, 2) and all(type(k) is Integer for k in lengths.elements):
        return lengths.elements[0].value, lengths.elements[-1].value
    return None


class IntegerPartitions(Builtin):
    """`IntegerPartitions[n]`: the ways to write n as a sum of positive integers, each a list
    of its terms from the largest; `IntegerPartitions[n, k]` those of at most k terms, `{k}`
    of exactly k, `{kmin, kmax}` of kmin to kmax; `IntegerPartitions[n, kspec, {s1, s2, ...}]`
    with terms among the si; `IntegerPartitions[n, kspec, s, m]` the first m of them.

    >> IntegerPartitions[5]
     = {{5}, {4, 1}, {3, 2}, {3, 1, 1}, {2, 2, 1}, {2, 1, 1, 1}, {1, 1, 1, 1, 1}}
    >> IntegerPartitions[8, {3}]
     = {{6, 1, 1}, {5, 2, 1}, {4, 3, 1}, {4, 2, 2}, {3, 3, 2}}
    >> IntegerPartitions[10, All, {2, 5}]
     = {{5, 5}, {2, 2, 2, 2, 2}}
    """

    expected_args = (1, 4)
    messages = {"size": "More than `1` partitions are too many to be listed."}
    summary_text = "the partitions of an integer"

    def eval(self, n, evaluation):
        "IntegerPartitions[n_Integer]"
        return self.eval_all(n, SymbolAll, SymbolAll, SymbolAll, evaluation)

    def eval_count(self, n, kspec, evaluation):
        "IntegerPartitions[n_Integer, kspec_]"
        return self.eval_all(n, kspec, SymbolAll, SymbolAll, evaluation)

    def eval_parts(self, n, kspec, sset, evaluation):
        "IntegerPartitions[n_Integer, kspec_, sset_]"
        return self.eval_all(n, kspec, sset, SymbolAll, evaluation)

    def eval_all(self, n, kspec, sset, most, evaluation):
        "IntegerPartitions[n_Integer, kspec_, sset_, most_]"
        bounds = _count_bounds(kspec)
        if bounds is None:
            return None
        if sset is SymbolAll:
            parts = None
        elif sset.has_form("System`List", None) and all(
            type(s) is Integer and s.value > 0 for s in sset.elements
        ):
            parts = sorted({s.value for s in sset.elements}, reverse=True)
        else:
            return None
        if most is SymbolAll:
            limit = None
        elif type(most) is Integer and most.value >= 0:
            limit = most.value
        else:
            return None
        if n.value < 0:
            return ListExpression()
        if n.value > MAX_PARTITIONED:
            evaluation.message("IntegerPartitions", "size", Integer(MAX_PARTITION_LIST))
            return None
        found = []
        integers = [Integer(k) for k in range(n.value + 1)]
        for partition in partitions(n.value, parts, *bounds):
            if limit is not None and len(found) == limit:
                break
            if len(found) == MAX_PARTITION_LIST:
                evaluation.message("IntegerPartitions", "size", Integer(MAX_PARTITION_LIST))
                return None
            found.append(ListExpression(*(integers[k] for k in partition)))
        return ListExpression(*found)
