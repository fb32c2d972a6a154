"""Patterns and the matcher.

A pattern object answers `match(expression, pattern_context)`: for each way it matches it calls
`pattern_context["yield_func"](vars, rest)`, with `vars` the bindings (a dict from full variable
names to elements) and `rest` None or the pair of unmatched elements before and after the match.
An exception raised by `yield_func` leaves `match` unchanged: that is how callers stop early.

Bindings are never changed in place: a pattern that binds a variable hands on a new dict, so a
caller that goes on after a failed branch still holds the bindings it had.

The expression pattern drives its elements. Each element pattern says by `get_match_count` how
many elements it takes; a run of several (or none) is offered as one `Sequence[...]` candidate,
an omitted argument as `Sequence[]`, with "head", "element_index" and "element_count" in the
context so that `Optional` can find the default of that argument. Heads with the attribute
`Orderless` let the pattern elements take the elements in any order, heads with `Flat` let a
single-element pattern take a run of elements wrapped in the head (`Plus[a, b]`), and with
`fully` false a `Flat` pattern may match a part of the expression, the rest being reported.
"""

from itertools import combinations

from norvex.core.atoms import Complex, Integer, Rational
from norvex.core.attributes import A_FLAT, A_NO_ATTRIBUTES, A_ONE_IDENTITY, A_ORDERLESS
from norvex.core.current import current_definitions
from norvex.core.expression import Expression
from norvex.core.keycomparable import (
    BASIC_ATOM_PATTERN_SORT_KEY,
    BASIC_EXPRESSION_PATTERN_SORT_KEY,
    LITERAL_PATTERN_SORT_KEY,
)
from norvex.core.symbols import Atom, Symbol, SymbolSequence
from norvex.core.systemsymbols import SymbolComplex, SymbolCondition, SymbolRational

_FLAT_OR_ORDERLESS = A_FLAT | A_ORDERLESS

# Builtin pattern classes (Blank, Pattern, Optional, ...) by the full name of their head, for
# code that works without any definitions (tools, tests): `register_pattern_objects` fills it.
# A session's patterns come from its own definitions (`Definitions.pattern_objects`).
unbound_pattern_objects: dict[str, type] = {}


def _pattern_classes(evaluation) -> dict[str, type]:
    definitions = getattr(evaluation, "definitions", None)
    if definitions is None:
        definitions = current_definitions()
    return definitions.pattern_objects if definitions is not None else unbound_pattern_objects


class StopGenerator(Exception):
    """Raised from a match callback to end the matching; carries the result as `value`."""

    def __init__(self, value=None):
        super().__init__(value)
        self.value = value


class BasePattern:
    """What every pattern object offers the matcher."""

    expr = None

    @staticmethod
    def create(expr, attributes=None, evaluation=None) -> "BasePattern":
        """The pattern object for `expr`.

        A builtin pattern head with the wrong number of elements (`Blank[a, b]`) or a form its
        class refuses (`Pattern[1, _]`) is no pattern: the expression is matched literally.
        """
        if isinstance(expr, Atom):
            return AtomPattern(expr, evaluation)
        head = expr.head
        if type(head) is Symbol:
            cls = _pattern_classes(evaluation).get(head.name)
            if cls is not None and _is_well_formed(cls, expr):
                return cls(expr, evaluation=evaluation)
        return ExpressionPattern(expr, attributes, evaluation)

    def match(self, expression, pattern_context) -> None:
        raise NotImplementedError

    def get_match_count(self, vars_dict=None) -> tuple:
        return (1, 1)

    @property
    def element_order(self) -> tuple:
        return self.expr.element_order

    def get_head_name(self) -> str:
        return self.expr.get_head_name()

    def __str__(self) -> str:
        return str(self.expr)

    def __repr__(self) -> str:
        return f"<{type(self).__name__}: {self.expr}>"


def _is_well_formed(cls, expr) -> bool:
    counts = getattr(cls, "arg_counts", None)
    if counts is not None and len(expr.elements) not in counts:
        return False
    check = getattr(cls, "is_well_formed", None)
    return check is None or check(expr)


class AtomPattern(BasePattern):
    """A literal atom: matches what is the same atom."""

    def __init__(self, expr, evaluation=None):
        self.expr = expr

    def match(self, expression, pattern_context) -> None:
        if expression.sameQ(self.expr):
            pattern_context["yield_func"](pattern_context["vars_dict"], None)

    @property
    def pattern_precedence(self) -> tuple:
        return (LITERAL_PATTERN_SORT_KEY, BASIC_ATOM_PATTERN_SORT_KEY, self.expr.element_order)


def sequence_of(items) -> Expression:
    """The `Sequence[...]` that stands for a run of elements offered to a sequence pattern."""
    run = Expression(SymbolSequence, *items)
    run.pattern_sequence = True
    return run


def takes_single_element_only(pattern, head) -> bool:
    """Whether `pattern` can never match an expression with head `head`.

    Under a `Flat` head such a pattern element is offered single elements only, not runs
    wrapped in the head, which spares the matcher most of its work on sums and products.
    """
    while True:
        cls = type(pattern)
        if cls is AtomPattern:
            return True
        if cls is ExpressionPattern:
            literal = pattern.literal_head
            return literal is not None and literal is not head
        inner = getattr(pattern, "single_element_inner", None)
        if inner is None:
            break
        pattern = inner
    kind = pattern.get_head_name()
    if kind == "System`Blank":
        # a blank with a head takes only elements with that head
        required = getattr(pattern, "head", None)
        return required is not None and required is not head
    if kind == "System`Alternatives":
        return all(takes_single_element_only(p, head) for p in pattern.elements)
    if kind == "System`Verbatim":
        content = pattern.expr.elements[0]
        return isinstance(content, Atom) or content.head is not head
    return False


def _run_lengths(least, most, room, takes_runs, must_take):
    """The run lengths to offer one pattern element, in the order to try them, or None.

    `most` None means no upper bound; `takes_runs` lets a single-element pattern take a run
    (under a Flat head); `must_take` is the length the element has to take, if fixed. An optional
    element (0 to 1) takes its argument first and is omitted last.
    """
    optional = least == 0 and most == 1
    if takes_runs and most == 1:
        most = None
    longest = room if most is None else min(most, room)
    if must_take is not None:
        return (must_take,) if least <= must_take <= longest else None
    if optional:
        return (*range(1, longest + 1), 0)
    return range(least, longest + 1)


def _element_context(bindings, evaluation, head, index, count) -> dict:
    """The context offered to the pattern of element `index` (from 0) of `count`."""
    return {
        "yield_func": None,
        "vars_dict": bindings,
        "evaluation": evaluation,
        "fully": True,
        "head": head,
        "element_index": index + 1,
        "element_count": count,
    }


class ExpressionPattern(BasePattern):
    """A compound pattern `h[p1, p2, ...]`: its head and elements are patterns in turn."""

    def __init__(self, expr, attributes=None, evaluation=None):
        self.expr = expr
        self.attributes = attributes
        head = expr.head
        # The head atom when the head pattern is literal: then the head is compared, not matched.
        if isinstance(head, Atom):
            # what BasePattern.create makes of an atom (the commonest head, a symbol)
            self.head = AtomPattern(head, evaluation)
            literal = head
        else:
            self.head = head_pattern = BasePattern.create(head, evaluation=evaluation)
            literal = getattr(head_pattern, "literal_atom", None)
            if type(head_pattern) is AtomPattern:
                literal = head
        self.literal_head = literal
        self.head_name = literal.name if type(literal) is Symbol else None
        if _all_atoms(expr.elements):
            self._init_literal_elements(expr, evaluation)
            return
        self.elements = elements = [
            BasePattern.create(e, evaluation=evaluation) for e in expr.elements
        ]
        self.bounds = bounds = [element.get_match_count() for element in elements]
        # least number of elements the pattern elements from i on need
        least_after = [0] * (len(elements) + 1)
        for i in range(len(elements) - 1, -1, -1):
            least_after[i] = least_after[i + 1] + bounds[i][0]
        self.least_after = least_after
        self.most_total = (
            None if any(most is None for _, most in bounds) else sum(most for _, most in bounds)
        )
        self.can_omit = any(bound == (0, 1) for bound in bounds)
        self.all_single = all(bound == (1, 1) for bound in bounds)
        # What can be checked in place before any element is matched: literal atoms, and
        # element patterns that match only expressions with their own symbol head.
        self.positional = [
            (i, e.expr, None) if type(e) is AtomPattern else (i, None, e.literal_head)
            for i, e in enumerate(elements)
            if type(e) is AtomPattern or _needs_own_head(e)
        ]
        self.non_literals = [i for i, e in enumerate(elements) if type(e) is not AtomPattern]
        # Which elements may take a run wrapped in the head when the head is Flat.
        self.no_runs = [False] * len(elements)
        single_only = [takes_single_element_only(e, literal) for e in elements]
        self.run_takers = [
            most == 1 and not single for single, (_, most) in zip(single_only, bounds, strict=True)
        ]
        # Without an order to keep, the elements that can take few expressions go first (a
        # literal, g[...]), so that a general x_ comes last and takes what is left. Elements
        # with a condition keep their place: their test may need names bound before them.
        rigid = [i for i, e in enumerate(expr.elements) if single_only[i] and not _has_condition(e)]
        self.orderless_order = order = rigid + [i for i in range(len(elements)) if i not in rigid]
        least_after = [0] * (len(elements) + 1)
        for j in range(len(order) - 1, -1, -1):
            least_after[j] = least_after[j + 1] + bounds[order[j]][0]
        self.orderless_least_after = least_after
        # Pattern elements the same as the one before them in that order take elements further
        # on than it: swapping what two such elements took would find the same match again.
        self.repeats_previous = [
            j > 0
            and bounds[order[j]] == (1, 1)
            and bounds[order[j - 1]] == (1, 1)
            and expr.elements[order[j]].sameQ(expr.elements[order[j - 1]])
            for j in range(len(order))
        ]

    def _init_literal_elements(self, expr, evaluation) -> None:
        """What the general set-up below works out, for elements that are all atoms (literal
        element patterns, as in a memoised value f[2]): each takes one element, at its place.
        The lists that depend on the number of elements only are shared by all such patterns
        (the matcher reads them, never changes them): a memoised value is made quickly."""
        items = expr.elements
        n = len(items)
        self.elements = [AtomPattern(e, evaluation) for e in items]
        shape = _LITERAL_SHAPES[n] if n < len(_LITERAL_SHAPES) else _literal_shape(n)
        self.bounds, self.least_after, self.no_runs, self.orderless_order, self.non_literals = shape
        self.orderless_least_after = self.least_after
        self.run_takers = self.no_runs
        self.most_total = n
        self.can_omit = False
        self.all_single = True
        self.positional = [(i, e, None) for i, e in enumerate(items)]
        self.repeats_previous = (
            self.no_runs if n < 2 else [j > 0 and items[j].sameQ(items[j - 1]) for j in range(n)]
        )

    @property
    def pattern_precedence(self) -> tuple:
        return (
            LITERAL_PATTERN_SORT_KEY,
            BASIC_EXPRESSION_PATTERN_SORT_KEY,
            self.head.pattern_precedence,
            tuple([element.pattern_precedence for element in self.elements]),
        )

    def head_attributes(self, evaluation) -> int:
        """The attributes of the head symbol; looked up at match time, so later changes count."""
        attributes = self.attributes
        if attributes is not None:
            return attributes
        name = self.head_name
        if name is None or evaluation is None:
            return A_NO_ATTRIBUTES
        definitions = getattr(evaluation, "definitions", None)
        if definitions is None:
            return A_NO_ATTRIBUTES
        return definitions.get_attributes(name)

    def match(self, expression, pattern_context) -> None:
        literal = self.literal_head
        if literal is None:
            if isinstance(expression, Expression):
                self._match_head(expression, pattern_context)
            return
        if isinstance(expression, Expression):
            head = expression.head
            if head is not literal and (type(literal) is Symbol or not literal.sameQ(head)):
                self._match_lone(expression, pattern_context)
                return
            evaluation = pattern_context["evaluation"]
            items = expression.elements
            if self.all_single and len(items) == len(self.elements):
                fits = self._positions_fit(items)
                if len(items) <= 1:
                    # f[p] on f[e]: Flat and Orderless change nothing, no need to ask for them
                    if fits:
                        self._match_singles(
                            items, head, pattern_context["vars_dict"],
                            pattern_context["yield_func"], evaluation,
                        )  # fmt: skip
                    return
                attributes = self.attributes
                if attributes is None:
                    attributes = self.head_attributes(evaluation)
                if not attributes & _FLAT_OR_ORDERLESS:
                    if fits:
                        self._match_singles(
                            items, head, pattern_context["vars_dict"],
                            pattern_context["yield_func"], evaluation,
                        )  # fmt: skip
                    return
            else:
                attributes = self.attributes
                if attributes is None:
                    attributes = self.head_attributes(evaluation)
            if attributes & _FLAT_OR_ORDERLESS:
                self.match_elements(
                    items,
                    head,
                    pattern_context["vars_dict"],
                    pattern_context["yield_func"],
                    evaluation,
                    attributes,
                    pattern_context.get("fully", True),
                )
            elif not self.all_single:
                self._match_sequence(
                    items,
                    head,
                    pattern_context["vars_dict"],
                    pattern_context["yield_func"],
                    evaluation,
                    False,
                    False,
                )
            if self.can_omit and not attributes & A_FLAT:
                # with OneIdentity, h[o_:d, p] also matches what p alone matches, an h[...]
                # among it: fi[o_:a, fi[o2_:b, a]] matches fi[c, a] with o = a, o2 = c (under a
                # Flat head, p taking the whole run is already one of the matches)
                self._match_lone(expression, pattern_context)
            return
        if type(expression) is Rational or type(expression) is Complex:
            # A number atom is matched by Rational[n_, d_] and Complex[re_, im_] by its parts.
            if literal is expression.get_head():
                if type(expression) is Rational:
                    value = expression.value
                    parts = (Integer(value.numerator), Integer(value.denominator))
                else:
                    parts = (expression.real, expression.imag)
                self._match_sequence(
                    parts,
                    literal,
                    pattern_context["vars_dict"],
                    pattern_context["yield_func"],
                    pattern_context["evaluation"],
                    False,
                    False,
                )
                return
        self._match_lone(expression, pattern_context)

    def _match_lone(self, expression, pattern_context) -> None:
        # h[x_, y_.] with OneIdentity matches a lone x that is no h[...]: the other elements
        # take their defaults.
        if not self.can_omit:
            return
        evaluation = pattern_context["evaluation"]
        attributes = self.attributes
        if attributes is None:
            attributes = self.head_attributes(evaluation)
        if attributes & A_ONE_IDENTITY:
            self._match_sequence(
                (expression,),
                self.literal_head,
                pattern_context["vars_dict"],
                pattern_context["yield_func"],
                evaluation,
                False,
                False,
            )

    def _positions_fit(self, items) -> bool:
        # The literal elements and those with a fixed head, each checked at its own position.
        for i, atom, head in self.positional:
            item = items[i]
            if atom is not None:
                if not item.sameQ(atom):
                    return False
            elif not isinstance(item, Expression) or item.head is not head:
                return False
        return True

    def _match_singles(self, items, head, vars_dict, yield_func, evaluation) -> None:
        # Each pattern element takes the element at its position; the literal ones are checked.
        patterns = self.elements
        active = self.non_literals
        count = len(patterns)
        last = len(active) - 1
        if last < 0:
            yield_func(vars_dict, None)
            return
        if last == 0:
            i = active[0]
            patterns[i].match(
                items[i],
                {
                    "yield_func": yield_func,
                    "vars_dict": vars_dict,
                    "evaluation": evaluation,
                    "fully": True,
                    "head": head,
                    "element_index": i + 1,
                    "element_count": count,
                },
            )
            return

        def step(j, bindings):
            i = active[j]
            patterns[i].match(
                items[i],
                {
                    "yield_func": yield_func if j == last else lambda v, _r: step(j + 1, v),
                    "vars_dict": bindings,
                    "evaluation": evaluation,
                    "fully": True,
                    "head": head,
                    "element_index": i + 1,
                    "element_count": count,
                },
            )

        step(0, vars_dict)

    def _match_head(self, expression, pattern_context) -> None:
        evaluation = pattern_context["evaluation"]
        yield_func = pattern_context["yield_func"]
        fully = pattern_context.get("fully", True)
        items = expression.elements
        head = expression.head

        def match_elements(vars_dict, _rest):
            self.match_elements(items, head, vars_dict, yield_func, evaluation, 0, fully)

        self.head.match(
            head,
            {
                "yield_func": match_elements,
                "vars_dict": pattern_context["vars_dict"],
                "evaluation": evaluation,
                "fully": True,
            },
        )

    def match_elements(
        self, items, head, vars_dict, yield_func, evaluation, attributes, fully
    ) -> None:
        """Report every way the element patterns match `items`, the elements of `head[...]`."""
        flat = attributes & A_FLAT
        if attributes & A_ORDERLESS:
            match = self._match_orderless
        else:
            match = self._match_sequence
        if flat and not fully:
            # Whole matches first (they are what one expects of x_ + y_), then the parts. In a
            # part each pattern element takes single elements: the rest holds what is left
            # over, and runs there would make the search exponential in the expression's length.
            match(items, head, vars_dict, yield_func, evaluation, True, False)
            match(items, head, vars_dict, yield_func, evaluation, False, True)
        else:
            match(items, head, vars_dict, yield_func, evaluation, flat, False)

    def _run_takers(self, n, least_after, flat, part):
        """Which pattern elements may take a run wrapped in the Flat head, for a search over `n`
        elements; None when no match is possible at all."""
        if least_after[0] > n:
            return None
        if not flat and not part and self.most_total is not None and self.most_total < n:
            return None
        return self.run_takers if flat else self.no_runs

    def _match_sequence(self, items, head, vars_dict, yield_func, evaluation, flat, part) -> None:
        # The elements in their order. With `part`, only matches of a proper run are reported,
        # with the elements before and after it as the rest.
        patterns = self.elements
        bounds = self.bounds
        least_after = self.least_after
        count = len(patterns)
        n = len(items)
        wraps = self._run_takers(n, least_after, flat, part)
        if wraps is None:
            return
        start = 0

        def step(i, position, bindings):
            if i == count:
                if part:
                    if position > start and (start > 0 or position < n):
                        yield_func(bindings, (items[:start], items[position:]))
                elif position == n:
                    yield_func(bindings, None)
                return
            pattern = patterns[i]
            least, most = bounds[i]
            room = n - position - least_after[i + 1]
            if room < least:
                return
            if most == 1 and least == 1 and not wraps[i]:
                candidate = items[position]
                if type(pattern) is AtomPattern:
                    if candidate.sameQ(pattern.expr):
                        step(i + 1, position + 1, bindings)
                    return
                lengths = (1,)
            else:
                # the last pattern element of a whole match takes all that is left
                must_take = n - position if i == count - 1 and not part else None
                lengths = _run_lengths(least, most, room, wraps[i], must_take)
                if lengths is None:
                    return
            context = _element_context(bindings, evaluation, head, i, count)
            single = most == 1 or wraps[i]
            for length in lengths:
                after = position + length
                if length == 1 and single:
                    candidate = items[position]
                elif wraps[i] and length > 1 and bounds[i][1] == 1:
                    # a single-element pattern takes a run wrapped in the Flat head; a
                    # sequence pattern takes the run itself
                    candidate = Expression(head, *items[position:after])
                else:
                    candidate = sequence_of(items[position:after])
                context["yield_func"] = lambda vars_, _rest, _after=after: step(
                    i + 1, _after, vars_
                )
                pattern.match(candidate, context)

        if not part:
            step(0, 0, vars_dict)
            return
        for start in range(n):
            step(0, start, vars_dict)

    def _match_orderless(self, items, head, vars_dict, yield_func, evaluation, flat, part) -> None:
        # The pattern elements in `orderless_order`, each taking any of the elements not yet
        # taken. With `part`, matches that leave elements over report them as the rest.
        patterns = self.elements
        if len(patterns) == 1 and not part:
            # one element pattern takes all the elements or none: in their order, as without
            # Orderless (Plus[items___], the evaluation rule of every sum)
            self._match_sequence(items, head, vars_dict, yield_func, evaluation, flat, part)
            return
        bounds = self.bounds
        order = self.orderless_order
        least_after = self.orderless_least_after
        count = len(patterns)
        n = len(items)
        wraps = self._run_takers(n, least_after, flat, part)
        if wraps is None:
            return
        repeats_previous = self.repeats_previous
        # Equal elements next to each other are interchangeable (what is left is the same
        # whichever is taken): each element's class is the first index of its run of equals,
        # and a pattern element is offered one element of each class. Evaluation sorts the
        # elements of an Orderless head, so there all equal elements are one class.
        classes = list(range(n))
        for k in range(1, n):
            if items[k].sameQ(items[k - 1]):
                classes[k] = classes[k - 1]
        if len(set(classes)) != len(set(items)):
            # equal elements apart from each other (an unsorted expression) can still give a
            # match twice: each is reported once
            yield_func = _reporting_once(yield_func)

        def step(j, taken, left, bindings, previous=-1):
            if j == count:
                if left == 0:
                    if not part:
                        yield_func(bindings, None)
                elif part and left < n:
                    rest = tuple(items[k] for k in range(n) if not taken >> k & 1)
                    yield_func(bindings, ((), rest))
                return
            i = order[j]
            pattern = patterns[i]
            least, most = bounds[i]
            room = left - least_after[j + 1]
            if room < least:
                return
            free = [k for k in range(n) if not taken >> k & 1]
            floor = previous if repeats_previous[j] else -1
            last = j == count - 1 and not part
            if most == 1 and least == 1 and not wraps[i]:
                if last and left != 1:
                    return
                free = _first_of_each(classes, free, floor)
                if type(pattern) is AtomPattern:
                    literal = pattern.expr
                    for k in free:
                        if items[k].sameQ(literal):
                            step(j + 1, taken | 1 << k, left - 1, bindings, classes[k])
                    return
                sizes = (1,)
            else:
                sizes = _run_lengths(least, most, room, wraps[i], left if last else None)
                if sizes is None:
                    return
            context = _element_context(bindings, evaluation, head, i, count)
            single = most == 1 or wraps[i]
            for size in sizes:
                if size == 1 and single:
                    for k in _first_of_each(classes, free, floor):
                        context["yield_func"] = lambda vars_, _rest, _taken=taken | 1 << k, _k=k: (
                            step(j + 1, _taken, left - 1, vars_, classes[_k])
                        )
                        pattern.match(items[k], context)
                    continue
                offered = set()
                for chosen in combinations(free, size):
                    kinds = tuple(classes[k] for k in chosen)
                    if kinds in offered:
                        continue
                    offered.add(kinds)
                    run = [items[k] for k in chosen]
                    if wraps[i] and size > 1 and bounds[i][1] == 1:
                        candidate = Expression(head, *run)
                    else:
                        candidate = sequence_of(run)
                    mask = taken
                    for k in chosen:
                        mask |= 1 << k
                    context["yield_func"] = lambda vars_, _rest, _taken=mask, _left=left - size: (
                        step(j + 1, _taken, _left, vars_)
                    )
                    pattern.match(candidate, context)

        step(0, 0, n, vars_dict)


def _reporting_once(yield_func):
    reported: list = []

    def report(bindings, rest):
        if (bindings, rest) not in reported:
            reported.append((bindings, rest))
            yield_func(bindings, rest)

    return report


def _first_of_each(classes: list, free: list, least: int) -> list:
    """The first index in `free` of each class from `least` on."""
    seen = set()
    chosen = []
    for k in free:
        kind = classes[k]
        if kind >= least and kind not in seen:
            seen.add(kind)
            chosen.append(k)
    return chosen


def _needs_own_head(pattern) -> bool:
    # An expression pattern with a symbol head matches only expressions with that head, unless
    # it stands for numbers too (Rational[n_, d_]) or may match a lone element (OneIdentity).
    if type(pattern) is not ExpressionPattern or pattern.can_omit:
        return False
    head = pattern.literal_head
    return type(head) is Symbol and head is not SymbolRational and head is not SymbolComplex


def _literal_shape(n: int) -> tuple:
    """bounds, least_after, no_runs (also run_takers), orderless_order and non_literals of an
    expression pattern of `n` literal elements."""
    return ([(1, 1)] * n, list(range(n, -1, -1)), [False] * n, list(range(n)), [])


_LITERAL_SHAPES = tuple(_literal_shape(n) for n in range(8))


def _all_atoms(items) -> bool:
    for item in items:
        if not isinstance(item, Atom):
            return False
    return True


def _has_condition(expr) -> bool:
    if isinstance(expr, Atom):
        return False
    if expr.head is SymbolCondition:
        return True
    return _has_condition(expr.head) or any(_has_condition(e) for e in expr.elements)


def register_pattern_objects() -> None:
    """Make the builtin pattern classes known to code that has no definitions (tests, tools)."""
    from norvex.core.builtin import PatternObject, builtin_classes

    for cls in builtin_classes():
        if issubclass(cls, PatternObject):
            unbound_pattern_objects[cls.get_name()] = cls
