"""Hostile calls of every public callable of the compiled modules, run by test_hostile.py.

Run as a script in a child process: `python hostile.py MODULE START STOP` makes the call shapes
START to STOP of MODULE and prints one line per shape before making it, so that a crash names the
call that caused it. Every call must return or raise an ordinary exception.
"""

import importlib
import itertools
import sys

from norvex.core.atoms import Integer, String
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol

MODULES = (
    "norvex.core.rules",
    "norvex.builtin.patterns.basic",
    "norvex.builtin.patterns.defaults",
    "norvex.eval.test",
    "norvex.builtin.arithmetic",
    "norvex.core.evaluation.engine",
    "norvex.builtin.walks",
)


class Boom(Exception):
    pass


def _boom(*args, **kwargs):
    raise Boom("hostile")


class Nasty:
    """An object every protocol of which raises."""

    __eq__ = __ne__ = __lt__ = __hash__ = __bool__ = __len__ = __getitem__ = __iter__ = _boom
    __call__ = _boom

    def __getattr__(self, name):
        raise Boom(name)


class Liar:
    """An object whose protocols answer nonsense."""

    def __eq__(self, other):
        return "yes"

    def __hash__(self):
        return 7

    def __bool__(self):
        return True

    def __len__(self):
        return 10**6

    def __getitem__(self, index):
        # claims a million items, has three: finite, but not what it says
        if isinstance(index, int) and index >= 3:
            raise IndexError(index)
        return self

    def __getattr__(self, name):
        return self

    def __call__(self, *args, **kwargs):
        return self


class RaisingExpression(Expression):
    """A host expression whose element operations raise."""

    __slots__ = ()
    has_form = get_head = get_sequence = get_elements = evaluate = sameQ = _boom
    replace_vars = copy = flatten_pattern_sequence = get_head_name = _boom


class StrSub(str):
    pass


class DictSub(dict):
    pass


def _raising_yield(vars, rest):
    raise Boom("yield")


def _reentrant_yield(vars, rest):
    vars["_option_Method"] = Integer(1)
    vars.clear()


f = Symbol("Global`f")
POOL = [
    None,
    0,
    -1,
    2**200,
    1.5,
    float("nan"),
    True,
    "text",
    StrSub("sub"),
    {},
    DictSub(),
    {"yield_func": _raising_yield, "vars_dict": {}, "evaluation": Evaluation()},
    {"yield_func": _reentrant_yield, "vars_dict": {}, "evaluation": None, "head": Nasty()},
    {"yield_func": Nasty(), "vars_dict": Nasty(), "evaluation": Nasty()},
    [],
    (),
    (Integer(1),),
    object(),
    Nasty(),
    Liar(),
    Integer(3),
    String("s"),
    f,
    Expression(f, Integer(1)),
    Expression(Symbol("System`Sequence")),
    Expression(Symbol("System`Blank")),
    RaisingExpression(f, Integer(1)),
    Evaluation(),
    _boom,
    _raising_yield,
]
KEYWORDS = ("expression", "evaluation", "pattern_context", "vars", "options", "name", "max_list")


def callables(module):
    """(label, callable) for every public function, class, method and property of `module`."""
    found = []
    for name, value in sorted(vars(module).items()):
        if name.startswith("__") or getattr(value, "__module__", None) != module.__name__:
            continue
        if isinstance(value, type):
            found.append((name, value))
            for attr, member in sorted(vars(value).items()):
                if attr in ("__dict__", "__weakref__", "__module__", "__doc__", "__qualname__"):
                    continue
                if isinstance(member, property):
                    found.append((f"{name}.{attr}.fget", member.fget))
                elif isinstance(member, staticmethod):
                    found.append((f"{name}.{attr}", member.__func__))
                elif callable(member) or hasattr(member, "__get__"):
                    found.append((f"{name}.{attr}", getattr(value, attr)))
        elif callable(value):
            found.append((name, value))
    return found


def shapes(module):
    """Every call shape tried on `module`: (label, args, kwargs)."""
    for label, target in callables(module):
        for arity in range(0, 4):
            pool = POOL if arity <= 2 else POOL[::3]
            for args in itertools.product(pool, repeat=arity):
                yield label, target, args, {}
        for keyword in KEYWORDS:
            for value in POOL[::2]:
                yield label, target, (POOL[25],), {keyword: value}
        yield label, target, (), {"unknown_keyword": 1}


def run(module_name, start, stop):
    module = importlib.import_module(module_name)
    for index, (label, target, args, kwargs) in enumerate(
        itertools.islice(shapes(module), start, stop), start
    ):
        print(index, label, len(args), sorted(kwargs), flush=True)
        try:
            target(*args, **kwargs)
        except (Exception, KeyboardInterrupt):  # noqa: BLE001 - every ordinary outcome is fine
            pass
        except SystemExit:
            pass


def count(module_name):
    return sum(1 for _ in shapes(importlib.import_module(module_name)))


if __name__ == "__main__":
    if sys.argv[1] == "--count":
        print(count(sys.argv[2]))
    else:
        run(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
    sys.stdout.flush()
