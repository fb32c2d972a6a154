"""Memory: `MemoryConstrained` bounds what an evaluation may take, `$MaxMemory` is the cap of
every evaluation of the session, `MemoryInUse` and `MaxMemoryUsed` tell what the process holds.

The memory counted is the resident memory of the process, sampled while the evaluation runs
(see norvex.core.evaluation.memory): a bound is kept to within what the process takes in a few
milliseconds, and memory the process keeps after freeing it still counts.
"""

import math

from norvex.core.atoms import Integer
from norvex.core.attributes import A_HOLD_ALL, A_NO_ATTRIBUTES, A_PROTECTED
from norvex.core.builtin import Builtin, Predefined
from norvex.core.evaluation.evaluator import DEFAULT_MAX_MEMORY, limit_value
from norvex.core.evaluation.memory import (
    MemoryLimitExceeded,
    peak_memory,
    release,
    resident_memory,
    rung_for,
    watch_memory,
)
from norvex.core.systemsymbols import SymbolAborted


class MemoryConstrained(Builtin):
    """`MemoryConstrained[expr, b]`: evaluates expr, stopping with `$Aborted` when it takes
    more than b bytes of memory; `MemoryConstrained[expr, b, failexpr]` gives failexpr then.

    >> MemoryConstrained[Length[Range[10^6]], 10^5, "too big"]
     = too big
    >> MemoryConstrained[1 + 1, 10^9]
     = 2
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = (2, 3)
    messages = {"ipnfm": "Positive integer or Infinity expected at position 2 in `1`."}
    summary_text = "evaluate an expression with a limit on the memory it takes"

    def eval(self, expr, b, evaluation):
        "MemoryConstrained[expr_, b_]"
        return self.eval_fail(expr, b, SymbolAborted, evaluation)

    def eval_fail(self, expr, b, failexpr, evaluation):
        "MemoryConstrained[expr_, b_, failexpr_]"
        limit = limit_value(b.evaluate(evaluation))
        if limit is None:
            evaluation.message("MemoryConstrained", "ipnfm", evaluation.current_expression)
            return None
        if limit == math.inf:
            return expr.evaluate(evaluation)
        bound = watch_memory(resident_memory() + limit)
        try:
            result = expr.evaluate(evaluation)
            if resident_memory() <= bound.limit:
                return result
        except MemoryLimitExceeded:
            if not rung_for(bound):
                raise
        except MemoryError:
            # an allocation the address space could not take: the nearest bound takes it
            pass
        finally:
            release(bound)
        return failexpr.evaluate(evaluation)


class MaxMemory(Predefined):
    """`$MaxMemory`: the bytes of memory the process may hold while an evaluation runs (by
    default half of the machine's memory); beyond it the evaluation ends with General::nomem
    and `$Aborted`. `$MaxMemory = Infinity` sets no cap.

    >> $MaxMemory > 0
     = True
    """

    name = "$MaxMemory"
    attributes = A_NO_ATTRIBUTES
    rules = {"$MaxMemory": str(DEFAULT_MAX_MEMORY) if DEFAULT_MAX_MEMORY else "Infinity"}
    summary_text = "the memory an evaluation may take"


class MemoryInUse(Builtin):
    """`MemoryInUse[]`: the bytes of memory the process holds now.

    >> MemoryInUse[] > 0
     = True
    """

    expected_args = 0
    summary_text = "the memory the process holds"

    def eval(self, evaluation):
        "MemoryInUse[]"
        return Integer(resident_memory())


class MaxMemoryUsed(Builtin):
    """`MaxMemoryUsed[]`: the most bytes of memory the process has held so far.

    >> MaxMemoryUsed[] >= MemoryInUse[]
     = True
    """

    expected_args = 0
    summary_text = "the most memory the process has held"

    def eval(self, evaluation):
        "MaxMemoryUsed[]"
        return Integer(max(peak_memory(), resident_memory()))
