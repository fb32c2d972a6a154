"""Time: `Timing` and `AbsoluteTiming` measure an evaluation, `TimeConstrained` bounds it.

A time constraint is kept by an interval timer whose signal raises in the evaluating thread,
so that a long computation inside a library call (SymPy, mpmath) stops as promptly as a loop
of the evaluator does. The interruption is a kind of Ctrl-C's KeyboardInterrupt: library code
catching every failure (Exception) does not swallow it, the evaluator lets it through, and
one that comes too late for its constraint ends the evaluation with `$Aborted` as Ctrl-C
does. The timer rings again until the constraint has taken it. Constraints nest: the timer is set
for the nearest deadline, and the outermost one whose time is up takes the interruption.
"""

import ctypes
import math
import signal
import threading
import time

from norvex.core.atoms import Integer, Rational, Real
from norvex.core.attributes import A_HOLD_ALL, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.evaluation.memory import drop_interruption
from norvex.core.list import ListExpression
from norvex.core.symbols import SymbolNull
from norvex.core.systemsymbols import SymbolAborted, SymbolInfinity

# How often the timer rings again once a deadline has passed.
_RING_AGAIN = 0.05


class TimeUp(KeyboardInterrupt):
    """The time of the constraint `deadline` ran out."""

    def __init__(self, deadline=None):
        super().__init__()
        # None when raised across threads: the outermost expired constraint is meant
        self.deadline = deadline


class _Deadline:
    def __init__(self, at: float):
        self.at = at


class _Deadlines:
    """The time constraints in force in one evaluation, and the timer that keeps them."""

    def __init__(self):
        self.pending: list[_Deadline] = []
        self.thread = threading.get_ident()
        self.by_signal = threading.current_thread() is threading.main_thread()
        self.previous_handler = None
        self.timer: threading.Timer | None = None

    def push(self, seconds: float) -> _Deadline:
        deadline = _Deadline(time.monotonic() + seconds)
        if not self.pending and self.by_signal:
            self.previous_handler = signal.signal(signal.SIGALRM, self._ring)
        self.pending.append(deadline)
        self._arm()
        return deadline

    def pop(self, deadline: _Deadline) -> None:
        self.pending.remove(deadline)
        if self.pending:
            self._arm()
            return
        self._disarm()
        if not self.by_signal:
            # an interruption on its way comes too late: it is dropped
            drop_interruption(self.thread)
        if self.by_signal:
            signal.signal(signal.SIGALRM, self.previous_handler or signal.SIG_DFL)

    def expired(self) -> _Deadline | None:
        """The outermost constraint whose time is up."""
        now = time.monotonic()
        for deadline in self.pending:
            if deadline.at <= now:
                return deadline
        return None

    def _arm(self) -> None:
        self._disarm()
        wait = max(min(d.at for d in self.pending) - time.monotonic(), 1e-4)
        if self.by_signal:
            signal.setitimer(signal.ITIMER_REAL, wait, _RING_AGAIN)
        else:
            self.timer = threading.Timer(wait, self._interrupt_thread)
            self.timer.daemon = True
            self.timer.start()

    def _disarm(self) -> None:
        if self.by_signal:
            signal.setitimer(signal.ITIMER_REAL, 0)
        elif self.timer is not None:
            self.timer.cancel()
            self.timer = None

    def _ring(self, signum, frame) -> None:
        deadline = self.expired()
        if deadline is None:
            if self.pending:
                self._arm()
            return
        raise TimeUp(deadline)

    def _interrupt_thread(self) -> None:
        # Away from the main thread there is no signal: the exception is raised in the
        # evaluating thread the next time it runs Python code.
        if self.expired() is None or not self.pending:
            return
        ctypes.pythonapi.PyThreadState_SetAsyncExc(
            ctypes.c_ulong(self.thread), ctypes.py_object(TimeUp)
        )
        self.timer = threading.Timer(_RING_AGAIN, self._interrupt_thread)
        self.timer.daemon = True
        self.timer.start()


def _deadlines(evaluation) -> _Deadlines:
    deadlines = getattr(evaluation, "deadlines", None)
    if deadlines is None or deadlines.thread != threading.get_ident():
        deadlines = evaluation.deadlines = _Deadlines()
    return deadlines


def _seconds(value) -> float | None:
    """A time limit given as a positive number or Infinity (math.inf); None otherwise."""
    if value is SymbolInfinity or value.has_form("System`DirectedInfinity", 1):
        if value is SymbolInfinity or value.elements[0] == Integer(1):
            return math.inf
        return None
    if isinstance(value, (Integer, Rational, Real)) and value.value > 0:
        return float(value.value)
    return None


class TimeConstrained(Builtin):
    """`TimeConstrained[expr, t]`: evaluates expr, stopping after t seconds with `$Aborted`;
    `TimeConstrained[expr, t, failexpr]` gives failexpr when the time runs out.

    >> TimeConstrained[While[True], 0.1, "too long"]
     = too long
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = (2, 3)
    messages = {
        "timc": "Number of seconds `1` is not a positive machine-sized number or Infinity.",
    }
    summary_text = "evaluate an expression with a limit on the time it takes"

    def eval(self, expr, t, evaluation):
        "TimeConstrained[expr_, t_]"
        return self.eval_fail(expr, t, SymbolAborted, evaluation)

    def eval_fail(self, expr, t, failexpr, evaluation):
        "TimeConstrained[expr_, t_, failexpr_]"
        limit = t.evaluate(evaluation)
        seconds = _seconds(limit)
        if seconds is None:
            evaluation.message("TimeConstrained", "timc", limit)
            return None
        if seconds == math.inf:
            return expr.evaluate(evaluation)
        deadlines = _deadlines(evaluation)
        deadline = deadlines.push(seconds)
        try:
            return expr.evaluate(evaluation)
        except TimeUp as up:
            if (up.deadline or deadlines.expired()) is not deadline:
                raise
        finally:
            if deadline in deadlines.pending:
                deadlines.pop(deadline)
        return failexpr.evaluate(evaluation)


class Timing(Builtin):
    """`Timing[expr]`: {processor seconds the evaluation of expr took, its value}.

    >> {t, r} = Timing[1 + 1]; r
     = 2
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    expected_args = 1
    clock = staticmethod(time.process_time)
    summary_text = "the processor time an evaluation takes, and its value"

    def eval(self, expr, evaluation):
        "%(name)s[expr_]"
        start = self.clock()
        value = expr.evaluate(evaluation)
        # to the microsecond: the clocks are no finer than that
        return ListExpression(Real(round(self.clock() - start, 6)), value)


class AbsoluteTiming(Timing):
    """`AbsoluteTiming[expr]`: {seconds of wall time the evaluation of expr took, its value}.

    >> {t, r} = AbsoluteTiming[1 + 1]; r
     = 2
    """

    clock = staticmethod(time.perf_counter)
    summary_text = "the wall time an evaluation takes, and its value"


class Pause(Builtin):
    """`Pause[n]`: waits n seconds, then gives Null; `Pause[Infinity]` waits until the
    evaluation is stopped.

    >> Pause[0.01]
    """

    expected_args = 1
    messages = {"numnm": "Non-negative machine-sized number expected at position 1 in `1`."}
    summary_text = "wait for a number of seconds"

    def eval(self, n, evaluation):
        "Pause[n_]"
        if n is SymbolInfinity or n.has_form("System`DirectedInfinity", 1):
            seconds = _seconds(n)
        elif isinstance(n, (Integer, Rational, Real)) and n.value >= 0:
            seconds = float(n.value) if n.value < _LONGEST_SLEEP else math.inf
        else:
            seconds = None
        if seconds is None:
            evaluation.message("Pause", "numnm", evaluation.current_expression)
            return None
        _wait(seconds)
        return SymbolNull


# A wait is slept in slices no longer than this, so that an interruption raised in the
# thread (TimeConstrained away from the main thread, an abort of the kernel) ends it soon;
# and time.sleep refuses waits beyond the platform's time_t, which are as good as forever.
_SLICE = 0.05
_LONGEST_SLEEP = 10**9


def _wait(seconds: float) -> None:
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        time.sleep(min(left, _SLICE))
