"""Monomials: the part of the canonical order that puts `x ^ 2 y` and `1 + n + n ^ 2` in place."""


class Monomial:
    """Symbol names with their exponents, as they take part in ordering products and sums.

    Two monomials are compared by what is left after cancelling what they share, from its
    alphabetically last variable down: the one whose remainder runs out first, or whose last
    variable comes first (at a lower power), comes first. So `x` precedes `x ^ 2`, `a`
    precedes `a b`, `x ^ 2` precedes `y`, `b` precedes `a x` and `b ^ 2` precedes `a c`.
    """

    __slots__ = ("exps",)

    def __init__(self, exps: dict):
        self.exps = exps

    def _compare(self, other: "Monomial") -> int:
        mine = dict(self.exps)
        theirs = dict(other.exps)
        for var, exp in self.exps.items():
            if var in theirs:
                shared = min(exp, theirs[var])
                mine[var] -= shared
                theirs[var] -= shared
        mine_items = sorted(((v, e) for v, e in mine.items() if e), reverse=True)
        theirs_items = sorted(((v, e) for v, e in theirs.items() if e), reverse=True)
        for (var_a, exp_a), (var_b, exp_b) in zip(mine_items, theirs_items, strict=False):
            if var_a != var_b:
                return -1 if var_a < var_b else 1
            if exp_a != exp_b:
                return -1 if exp_a < exp_b else 1
        return (len(mine_items) > len(theirs_items)) - (len(mine_items) < len(theirs_items))

    def __lt__(self, other):
        return self._compare(other) < 0

    def __le__(self, other):
        return self._compare(other) <= 0

    def __gt__(self, other):
        return self._compare(other) > 0

    def __ge__(self, other):
        return self._compare(other) >= 0

    def __eq__(self, other):
        return isinstance(other, Monomial) and self._compare(other) == 0

    def __hash__(self):
        return hash(tuple(sorted(self.exps.items())))

    def __repr__(self):
        return f"Monomial({self.exps!r})"
