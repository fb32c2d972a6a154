"""Working on expressions of any depth without Python recursion.

Input text and the expressions built from it may nest 10^5 levels deep and more; Python's own
stack (and the C stack under it) is far smaller. The walks here keep their pending work in
lists instead, so that depth costs memory, never a RecursionError or a crash.
"""

from collections.abc import Callable, Generator, Iterable, Iterator
from typing import Any

# A nested computation: a generator that yields the generators of the parts it needs and is
# sent back each part's result.
Nested = Generator[Any, Any, Any]


def run_nested(root: Nested) -> Any:
    """The result of `root`, run with its nested parts on a list instead of the Python stack.

    `root` and each generator it yields are driven one at a time: a yielded generator is run
    to its end and its return value sent to the one that yielded it. An exception raised in a
    part is thrown into the part that asked for it, as a call would pass it on.

    >>> def depth(n):
    ...     return 0 if n == 0 else 1 + (yield depth(n - 1))
    >>> run_nested(depth(100_000))
    100000
    """
    stack = [root]
    value = None
    error: BaseException | None = None
    while True:
        top = stack[-1]
        try:
            if error is not None:
                pending, error = error, None
                request = top.throw(pending)
            else:
                request = top.send(value)
        except StopIteration as stop:
            stack.pop()
            value = stop.value
            if not stack:
                return value
            continue
        except BaseException as exc:
            stack.pop()
            if not stack:
                raise
            # the traceback would otherwise grow by the frames of every part it passes
            error = exc.with_traceback(None)
            continue
        stack.append(request)
        value = None


def nested_call(function: Callable[..., Nested]) -> Callable[..., Any]:
    """A plain function of the nested computation `function` (see `run_nested`)."""

    def call(*args: Any, **kwargs: Any) -> Any:
        return run_nested(function(*args, **kwargs))

    call.__name__ = function.__name__
    call.__doc__ = function.__doc__
    return call


def bottom_up(root: Any, children: Callable[[Any], Iterable[Any]]) -> Iterator[Any]:
    """Each node of the tree under `root` once, after all of its children (post-order);
    `children` gives the direct children of a node. A node shared by several parents (the same
    object) is given once, so a walk that keeps each node's result by `id` does the work of a
    shared part once."""
    seen = {id(root)}
    stack: list[tuple[Any, Iterator[Any]]] = [(root, iter(children(root)))]
    while stack:
        node, pending = stack[-1]
        for child in pending:
            if id(child) not in seen:
                seen.add(id(child))
                stack.append((child, iter(children(child))))
                break
        else:
            stack.pop()
            yield node


def compare_nested(a: Any, b: Any) -> int:
    """-1, 0 or 1 as the nested tuples `a` and `b` compare in Python's order of tuples (item
    by item, a shorter tuple first when it is a prefix), without recursion."""
    pending: list[tuple[Any, Any, int]] = [(a, b, 0)]
    while pending:
        x, y, index = pending.pop()
        if type(x) is tuple and type(y) is tuple:
            if index < len(x) and index < len(y):
                pending.append((x, y, index + 1))
                pending.append((x[index], y[index], 0))
            elif len(x) != len(y):
                return -1 if len(x) < len(y) else 1
        elif not x == y:
            return -1 if x < y else 1
    return 0
