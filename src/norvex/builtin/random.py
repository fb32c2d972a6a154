"""Pseudorandom numbers and choices: RandomInteger, RandomReal, RandomChoice, RandomSample and
SeedRandom.

Each session draws from its own generator (Python's Mersenne Twister), kept with the session's
definitions: SeedRandom[n] makes what follows in that session repeat, and touches no other.
"""

import math
import random as _random
from collections.abc import Callable

from norvex.builtin.lists import MAX_RANGE_LENGTH
from norvex.core.atoms import Integer, Number, Rational, Real, String
from norvex.core.attributes import A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolNull

# The generator is kept on the definitions under this name.
_GENERATOR = "random_generator"


def generator(evaluation) -> _random.Random:
    """The session's generator, made (seeded from the system) on first use."""
    definitions = evaluation.definitions
    found = getattr(definitions, _GENERATOR, None)
    if found is None:
        found = _random.Random()
        setattr(definitions, _GENERATOR, found)
    return found


_ARRAY_MESSAGES = {
    "array": (
        "The array dimensions `1` given in position 2 of `2` should be a list of non-negative "
        "machine-sized integers giving the dimensions for the result."
    ),
    "size": "An array of `1` elements is too large to be built.",
}


def _dimensions(spec, expr, evaluation, symbol: str) -> list[int] | None:
    """The dimensions n or {n1, n2, ...} of an array of results, or None with a message."""
    items = spec.elements if spec.has_form("System`List", None) else (spec,)
    if not items or any(type(item) is not Integer or item.value < 0 for item in items):
        evaluation.message(symbol, "array", spec, expr)
        return None
    dimensions = [item.value for item in items]
    if math.prod(dimensions) > MAX_RANGE_LENGTH:
        evaluation.message(symbol, "size", Integer(math.prod(dimensions)))
        return None
    return dimensions


def _array(draw: Callable, dimensions: list[int]):
    if not dimensions:
        return draw()
    inner = dimensions[1:]
    return ListExpression(*(_array(draw, inner) for _ in range(dimensions[0])))


class _Uniform(Builtin):
    """A draw from a range: `bounds` reads the range (None: not one), `draw` makes a value."""

    attributes = A_PROTECTED
    expected_args = (0, 2)

    def eval(self, spec, evaluation):
        "%(name)s[spec_]"
        bounds = self._checked_bounds(spec, evaluation)
        if bounds is None:
            return None
        return self.draw(generator(evaluation), bounds)

    def eval_array(self, spec, dims, evaluation):
        "%(name)s[spec_, dims_]"
        bounds = self._checked_bounds(spec, evaluation)
        if bounds is None:
            return None
        name = self.get_name()
        dimensions = _dimensions(dims, Expression(Symbol(name), spec, dims), evaluation, name)
        if dimensions is None:
            return None
        source = generator(evaluation)
        return _array(lambda: self.draw(source, bounds), dimensions)

    def _checked_bounds(self, spec, evaluation):
        bounds = self.bounds(spec, evaluation)
        if bounds is None:
            evaluation.message(self.get_name(), "unifr", spec)
        return bounds

    def bounds(self, spec, evaluation) -> tuple | None:
        raise NotImplementedError

    def draw(self, source: _random.Random, bounds: tuple):
        raise NotImplementedError


class RandomInteger(_Uniform):
    """RandomInteger[]: 0 or 1 at random; RandomInteger[n]: an integer from 0 to n;
    RandomInteger[{m, n}]: from m to n; RandomInteger[range, k]: a list of k of them;
    RandomInteger[range, {k1, k2, ...}]: an array of them.

    >> Length[RandomInteger[{1, 6}, 5]]
     = 5
    >> IntegerQ[RandomInteger[10]]
     = True
    """

    messages = {
        "unifr": (
            "The endpoints specified by `1` for the endpoints of the discrete uniform "
            "distribution range are not integers."
        ),
        **_ARRAY_MESSAGES,
    }
    summary_text = "pick an integer uniformly at random"

    def eval_bit(self, evaluation):
        "RandomInteger[]"
        return Integer(generator(evaluation).randint(0, 1))

    def bounds(self, spec, evaluation):
        if type(spec) is Integer:
            return tuple(sorted((0, spec.value)))
        if spec.has_form("System`List", 2) and all(type(e) is Integer for e in spec.elements):
            low, high = sorted(e.value for e in spec.elements)
            return low, high
        return None

    def draw(self, source, bounds):
        return Integer(source.randint(*bounds))


def _real_value(x, evaluation) -> float | None:
    if type(x) in (Integer, Rational, Real):
        return float(x.value)
    if isinstance(x, Number) or not x.is_numeric():
        return None
    numeric = Expression(Symbol("System`N"), x).evaluate(evaluation)
    return float(numeric.value) if type(numeric) is Real else None


class RandomReal(_Uniform):
    """RandomReal[]: a real number from 0 to 1 at random; RandomReal[x]: from 0 to x;
    RandomReal[{a, b}]: from a to b; RandomReal[range, k] and RandomReal[range, {k1, ...}]: a
    list or an array of them.

    >> Map[Length, RandomReal[{0, 1}, {2, 3}]]
     = {3, 3}
    """

    messages = {
        "unifr": (
            "The endpoints specified by `1` for the endpoints of the uniform distribution "
            "range are not real valued."
        ),
        **_ARRAY_MESSAGES,
    }
    summary_text = "pick a real number uniformly at random"

    def eval_unit(self, evaluation):
        "RandomReal[]"
        return Real(generator(evaluation).random())

    def bounds(self, spec, evaluation):
        if spec.has_form("System`List", 2):
            bounds = [_real_value(e, evaluation) for e in spec.elements]
        else:
            bounds = [0.0, _real_value(spec, evaluation)]
        if any(bound is None or not math.isfinite(bound) for bound in bounds):
            return None
        return bounds[0], bounds[1]

    def draw(self, source, bounds):
        return Real(source.uniform(*bounds))


def _choices(spec, evaluation, symbol: str) -> tuple[tuple, list[float] | None] | None:
    """(items, weights or None) of a list or a rule weights -> items, or None with a message."""
    weights = None
    items_spec = spec
    if spec.has_form("System`Rule", 2):
        weight_spec, items_spec = spec.elements
        if not (
            weight_spec.has_form("System`List", None) and items_spec.has_form("System`List", None)
        ):
            evaluation.message(symbol, "lrwl", spec)
            return None
        weights = [_real_value(w, evaluation) for w in weight_spec.elements]
        if (
            len(weights) != len(items_spec.elements)
            or any(w is None or w < 0 for w in weights)
            or not sum(weights) > 0
        ):
            evaluation.message(symbol, "wghtv", spec)
            return None
    if not items_spec.has_form("System`List", None) or not items_spec.elements:
        evaluation.message(symbol, "lrwl", spec)
        return None
    return items_spec.elements, weights


_CHOICE_MESSAGES = {
    "lrwl": "The items for choice `1` should be a list or a rule weights -> choices.",
    "wghtv": (
        "The weights on the left-hand side of `1` has to be a list of non-negative numbers "
        "with the same length as the list of items on the right-hand side."
    ),
    **_ARRAY_MESSAGES,
}


class RandomChoice(Builtin):
    """RandomChoice[list]: an element of list at random; RandomChoice[list, n]: n of them, each
    drawn from the whole list; RandomChoice[list, {n1, n2, ...}]: an array of them;
    RandomChoice[{w1, w2, ...} -> list, ...]: drawn with those weights.

    >> Length[RandomChoice[{a, b, c}, 5]]
     = 5
    >> RandomChoice[{0, 1} -> {heads, tails}, 3]
     = {tails, tails, tails}
    """

    attributes = A_PROTECTED
    expected_args = (1, 2)
    messages = _CHOICE_MESSAGES
    summary_text = "choose elements at random from a list"

    def eval(self, spec, evaluation):
        "RandomChoice[spec_]"
        draw = self._draw(spec, evaluation)
        return None if draw is None else draw()

    def eval_array(self, spec, dims, evaluation):
        "RandomChoice[spec_, dims_]"
        draw = self._draw(spec, evaluation)
        if draw is None:
            return None
        expr = Expression(Symbol("System`RandomChoice"), spec, dims)
        dimensions = _dimensions(dims, expr, evaluation, "RandomChoice")
        return None if dimensions is None else _array(draw, dimensions)

    @staticmethod
    def _draw(spec, evaluation):
        found = _choices(spec, evaluation, "RandomChoice")
        if found is None:
            return None
        items, weights = found
        source = generator(evaluation)
        return lambda: source.choices(items, weights)[0]


class RandomSample(Builtin):
    """RandomSample[list]: the elements of list in an order at random; RandomSample[list, n]: n
    of them, no element twice; RandomSample[{w1, w2, ...} -> list, n]: drawn with weights.

    >> Length[RandomSample[Range[10], 3]]
     = 3
    >> Apply[Plus, RandomSample[Range[10]]]
     = 55
    """

    attributes = A_PROTECTED
    expected_args = (1, 2)
    messages = {
        **_CHOICE_MESSAGES,
        "smplen": "The sample size `1` should be a non-negative integer.",
    }
    summary_text = "a random sample of the elements of a list"

    def eval(self, spec, evaluation):
        "RandomSample[spec_]"
        found = _choices(spec, evaluation, "RandomSample")
        if found is None:
            return None
        return self._sample(found, len(found[0]), evaluation)

    def eval_count(self, spec, n, evaluation):
        "RandomSample[spec_, n_]"
        if type(n) is not Integer or n.value < 0:
            evaluation.message("RandomSample", "smplen", n)
            return None
        found = _choices(spec, evaluation, "RandomSample")
        if found is None:
            return None
        return self._sample(found, min(n.value, len(found[0])), evaluation)

    @staticmethod
    def _sample(found, count: int, evaluation):
        items, weights = found
        source = generator(evaluation)
        if weights is None:
            return ListExpression(*source.sample(items, count))
        # One weighted draw at a time, each item leaving the pool once drawn.
        pool, pool_weights, chosen = list(items), list(weights), []
        for _ in range(count):
            if not sum(pool_weights) > 0:
                break
            index = source.choices(range(len(pool)), pool_weights)[0]
            chosen.append(pool.pop(index))
            pool_weights.pop(index)
        return ListExpression(*chosen)


class SeedRandom(Builtin):
    """SeedRandom[n]: restarts the session's pseudorandom numbers from the seed n (an integer or
    a string), so that what follows repeats; SeedRandom[]: from a seed of the system's.

    >> SeedRandom[42]; a = RandomInteger[10^6]; SeedRandom[42]; a == RandomInteger[10^6]
     = True
    """

    attributes = A_PROTECTED
    expected_args = (0, 1)
    messages = {"seed": "The seed `1` should be an integer or a string."}
    summary_text = "set the seed for pseudorandom numbers"

    def eval_system(self, evaluation):
        "SeedRandom[]"
        generator(evaluation).seed()
        return SymbolNull

    def eval(self, seed, evaluation):
        "SeedRandom[seed_]"
        if type(seed) not in (Integer, String):
            evaluation.message("SeedRandom", "seed", seed)
            return None
        generator(evaluation).seed(seed.value)
        return SymbolNull
