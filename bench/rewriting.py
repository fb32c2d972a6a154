"""Rewriting work described once and built for norvex, SymPy and MatchPy alike, so that a row
compares the same rules on the same subjects.

A term is a name (a symbol, or a pattern variable `x_`, `x__`, `x___`) or a tuple
`(head, *arguments)`. MatchPy is imported only by the functions that build its side: it is a
peer of the benchmarks and nothing else.
"""

import random

ATOMS = ("a", "b", "c", "d", "e")
RULE_HEADS = ("h1", "h2", "h3", "h4", "h5")
# a head no rule has: ReplaceAll goes on into the elements of such a subject
OTHER_HEAD = "h6"


def text(term) -> str:
    """The term in the language's input form; a tuple headed List is written in braces."""
    if isinstance(term, str):
        return term
    head, *arguments = term
    inner = ", ".join(text(argument) for argument in arguments)
    return f"{{{inner}}}" if head == "List" else f"{head}[{inner}]"


def _head_rules(head: str, shift: int) -> list:
    """Ten patterns of one head, their constants turned by `shift`: constants, repeated
    variables, nested heads, sequences and null sequences."""
    a, b, c, d, e = (ATOMS[(shift + j) % len(ATOMS)] for j in range(len(ATOMS)))
    return [
        ((head, a, "x_"), ("x",)),
        ((head, "x_", b), ("x",)),
        ((head, "x_", "x_"), ("x",)),
        ((head, ("g", "x_"), "y_"), ("x", "y")),
        ((head, "x_", ("g", "y_", "z_")), ("z", "y", "x")),
        ((head, "x_"), ("x",)),
        ((head, a, b, "x_"), ("x",)),
        ((head, "x__", c), ("x",)),
        ((head, ("k", "x_"), ("k", "y_"), "z_"), ("y", "x", "z")),
        ((head, d, "x___", e), ("x",)),
    ]


def many_rules() -> list:
    """Fifty rules `pattern -> rN[variables]`: rule N gives a result headed rN, so a result
    tells which rule was applied."""
    rules = []
    for shift, head in enumerate(RULE_HEADS):
        for pattern, variables in _head_rules(head, shift):
            rules.append((pattern, (f"r{len(rules) + 1}", *variables)))
    return rules


def _argument(rng: random.Random, depth: int):
    kind = rng.choices(("atom", "g1", "g2", "k", "nested"), weights=(6, 2, 2, 2, depth))[0]
    atom = rng.choice(ATOMS)
    if kind == "atom":
        return atom
    if kind == "g1":
        return ("g", atom)
    if kind == "g2":
        return ("g", atom, rng.choice(ATOMS))
    if kind == "k":
        return ("k", atom)
    return subject(rng, 0)


def subject(rng: random.Random, depth: int = 1):
    """A subject of one to four arguments under a rule head or the head no rule has."""
    head = rng.choice((*RULE_HEADS, OTHER_HEAD))
    return (head, *(_argument(rng, depth) for _ in range(rng.randint(1, 4))))


def instance(rng: random.Random, pattern, values: dict):
    """`pattern` with its variables given random values, one value per name: a subject it
    matches (an earlier rule may match it too)."""
    if isinstance(pattern, str):
        if not pattern.endswith("_"):
            return (pattern,)
        if pattern not in values:
            blank = pattern[pattern.index("_") :]
            count = 1 if blank == "_" else rng.randint(1 if blank == "__" else 0, 2)
            values[pattern] = tuple(_argument(rng, 0) for _ in range(count))
        return values[pattern]
    head, *arguments = pattern
    return ((head, *(e for argument in arguments for e in instance(rng, argument, values))),)


def subjects(count: int, rules: list, seed: int = 2026) -> tuple:
    """`count` subjects, half of them instances of the patterns of `rules`, half at random."""
    rng = random.Random(seed)
    made = []
    for _ in range(count):
        if rng.random() < 0.5:
            (made_subject,) = instance(rng, rng.choice(rules)[0], {})
        else:
            made_subject = subject(rng)
        made.append(made_subject)
    return ("List", *made)


def rules_text(rules: list) -> str:
    return "{" + ", ".join(f"{text(lhs)} -> {text(rhs)}" for lhs, rhs in rules) + "}"


def result_text(result) -> str:
    """A result of SymPy (integers and applied functions) or of MatchPy in the language's input
    form, to be compared with norvex's InputForm."""
    import sympy

    if isinstance(result, sympy.Tuple):
        return "{" + ", ".join(result_text(e) for e in result) + "}"
    if isinstance(result, sympy.Basic):
        if not result.args:
            return str(result)
        return f"{result.func.__name__}[{', '.join(result_text(e) for e in result.args)}]"
    # MatchPy: an operation has a name and operands, a symbol a name
    operands = getattr(result, "operands", None)
    if operands is None:
        return result.name
    inner = ", ".join(result_text(e) for e in operands)
    return f"{{{inner}}}" if result.name == "List" else f"{result.name}[{inner}]"


# MatchPy's side


class MatchPyTerms:
    """Terms as MatchPy expressions: one variadic operation per head, one symbol per name."""

    def __init__(self):
        import matchpy

        self.matchpy = matchpy
        self.operations: dict = {}

    def operation(self, head: str):
        if head not in self.operations:
            self.operations[head] = self.matchpy.Operation.new(head, self.matchpy.Arity.variadic)
        return self.operations[head]

    def build(self, term):
        """The term as a MatchPy expression; pattern variables become wildcards."""
        wildcard = self.matchpy.Wildcard
        if isinstance(term, str):
            if term.endswith("___"):
                return wildcard.star(term[:-3])
            if term.endswith("__"):
                return wildcard.plus(term[:-2])
            if term.endswith("_"):
                return wildcard.dot(term[:-1])
            return self.matchpy.Symbol(term)
        head, *arguments = term
        return self.operation(head)(*(self.build(argument) for argument in arguments))

    def replacement(self, rhs):
        """A function of a MatchPy substitution that builds `rhs`, sequences spliced in."""
        head, *variables = rhs
        operation = self.operation(head)

        def build(substitution):
            arguments = []
            for variable in variables:
                value = substitution[variable]
                arguments.extend(value if isinstance(value, tuple) else (value,))
            return operation(*arguments)

        return build

    def one_pass(self, expr, first_match):
        """What ReplaceAll does: the first rule that matches `expr` rewrites it; when none
        does, the walk goes on into its elements (a part left alone is not rebuilt)."""
        replaced = first_match(expr)
        if replaced is not None:
            return replaced
        if not isinstance(expr, self.matchpy.Operation):
            return expr
        operands = [self.one_pass(e, first_match) for e in expr.operands]
        if all(new is old for new, old in zip(operands, expr.operands, strict=True)):
            return expr
        return type(expr)(*operands)

    def many_to_one(self, rules: list):
        """`first_match(expr)` for `rules` through one ManyToOneMatcher: of all the rules that
        match, the first in the list is applied."""
        matcher = self.matchpy.ManyToOneMatcher()
        replacements = []
        for number, (lhs, rhs) in enumerate(rules):
            matcher.add(self.matchpy.Pattern(self.build(lhs)), number)
            replacements.append(self.replacement(rhs))

        def first_match(expr):
            best = None
            for number, substitution in matcher.match(expr):
                if best is None or number < best[0]:
                    best = (number, substitution)
            return None if best is None else replacements[best[0]](best[1])

        return first_match

    def one_to_one(self, lhs, rhs):
        """`first_match(expr)` for one rule, through MatchPy's `match`."""
        pattern = self.matchpy.Pattern(self.build(lhs))
        build = self.replacement(rhs)
        match = self.matchpy.match

        def first_match(expr):
            for substitution in match(expr, pattern):
                return build(substitution)
            return None

        return first_match

    def replace_all(self, expr, lhs, rhs):
        """MatchPy's own `replace_all`, which starts again from the top after each rewrite."""
        rule = self.matchpy.ReplacementRule(
            self.matchpy.Pattern(self.build(lhs)), lambda **s: self.replacement(rhs)(s)
        )
        return self.matchpy.replace_all(expr, [rule])
