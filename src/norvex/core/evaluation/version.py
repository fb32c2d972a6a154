"""The version of a set of definitions: a number that changes with every change of what
evaluation reads from them (values, attributes, options, defaults, messages, formats), and with
every message reported while they are in use.

The evaluator marks an expression it found evaluated (evaluating it again gives it back) with
the version under which it found that. While the version stays the same, a marked expression is
taken as it is: evaluated data is not walked again, so a value used at every step of a loop, or
the growing result of `Nest`, costs no more to evaluate than its newest part. An evaluation that
reported a message is not marked, so that evaluating it again reports the message again.

The numbers come from one counter of the process and none is given twice: an expression marked
under one set of definitions (an expression may be shared by several sessions) is never current
for another.

>>> version = Version()
>>> before = version.current
>>> version.changed()
>>> version.current is before
False
"""

import itertools

# next() of an itertools.count is one call into C: two threads never get the same number
_NUMBERS = itertools.count(1)


class Version:
    """The current version in `current`: an int object, compared by identity (a mark holds the
    same object), which `changed` replaces with a number not given before.

    `rewritable` is the mark of the expressions found under the current version to be no inert
    data (an object made when first needed, None until then): a deep expression that holds a
    symbol at its bottom is then walked once, not once for each of its levels."""

    __slots__ = ("current", "rewritable")

    def __init__(self) -> None:
        self.current = next(_NUMBERS)
        self.rewritable: object | None = None

    def changed(self) -> None:
        """Note a change: no expression marked before is current any more."""
        self.current = next(_NUMBERS)
        self.rewritable = None

    def rewritable_mark(self) -> object:
        """`rewritable`, made if it is not yet."""
        mark = self.rewritable
        if mark is None:
            mark = self.rewritable = object()
        return mark
