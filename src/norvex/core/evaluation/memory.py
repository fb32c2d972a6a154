"""The memory evaluations may take: the session's cap (`$MaxMemory`) and the bounds of
`MemoryConstrained`.

A watchdog thread samples the resident memory of the process while evaluations run. When it
passes a bound of an evaluation, the watchdog raises `MemoryLimitExceeded` in the evaluating
thread as an asynchronous exception: the next Python code that thread runs receives it, under
the host's evaluation loop as under a native one (which calls Python builtins). Like Ctrl-C's
KeyboardInterrupt, which it is a kind of, library code that catches every failure does not
swallow it. It rings again until the evaluation has taken it.

Sampling cannot stop one allocation too large for the machine (a string or a list built by a
single library call): the command line and the kernel also cap the address space of the
process (`cap_address_space`), so that such an allocation fails with MemoryError, which the
top of an evaluation takes as it takes the cap.
"""

import os
import resource
import threading
import time

# How often the resident memory is sampled while an evaluation runs, and how soon the watchdog
# rings again when an evaluation has not taken its interruption yet.
_SAMPLE_SECONDS = 0.01
_RING_AGAIN_SECONDS = 0.25
# How often the watchdog looks whether an evaluation has begun while none runs.
_IDLE_SECONDS = 0.05

# Room in the address space beyond the cap: libraries reserve far more address space than they
# touch (a numerical library's per-thread buffers alone take hundreds of megabytes).
_ADDRESS_SPACE_SPARE = 3 << 30

_PAGE_SIZE = os.sysconf("SC_PAGE_SIZE") if hasattr(os, "sysconf") else 4096


class MemoryLimitExceeded(KeyboardInterrupt):
    """An evaluation's memory passed one of its bounds (the watchdog's `rung` tells which)."""


class MemoryBound:
    """A limit on the resident memory of the process, in bytes, while a part of an evaluation
    runs."""

    __slots__ = ("limit",)

    def __init__(self, limit: float):
        self.limit = limit


def resident_memory() -> int:
    """The bytes of memory the process has resident now (0 where that cannot be read)."""
    try:
        with open("/proc/self/statm", "rb") as statm:
            return int(statm.read().split()[1]) * _PAGE_SIZE
    except (OSError, ValueError, IndexError):
        return 0


def peak_memory() -> int:
    """The largest resident memory of the process so far, in bytes."""
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def _cgroup_limit() -> int | None:
    for path in ("/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"):
        try:
            with open(path) as file:
                text = file.read().strip()
        except OSError:
            continue
        if text.isdigit():
            return int(text)
    return None


def machine_memory() -> int | None:
    """The memory this process may use at most: the physical memory, or the limit of its
    control group when that is smaller."""
    try:
        physical = os.sysconf("SC_PHYS_PAGES") * _PAGE_SIZE
    except (ValueError, OSError, AttributeError):
        physical = None
    group = _cgroup_limit()
    known = [size for size in (physical, group) if size]
    return min(known) if known else None


def default_memory_cap() -> int | None:
    """Half of the memory the process may use: the default of `$MaxMemory` (None: no cap)."""
    memory = machine_memory()
    return memory // 2 if memory else None


def cap_address_space(cap: int | None) -> None:
    """Let the process map at most `cap` bytes beyond what it maps now, with room for the
    libraries' reservations, so that a single allocation the machine cannot hold fails with
    MemoryError instead of taking the memory of the machine. A lower limit already set (by the
    parent of the process) stays."""
    if cap is None:
        return
    try:
        with open("/proc/self/statm", "rb") as statm:
            mapped = int(statm.read().split()[0]) * _PAGE_SIZE
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    except (OSError, ValueError, IndexError, AttributeError):
        return
    wanted = mapped + cap + _ADDRESS_SPACE_SPARE
    if hard != resource.RLIM_INFINITY:
        wanted = min(wanted, hard)
    if soft != resource.RLIM_INFINITY and soft <= wanted:
        return
    try:
        resource.setrlimit(resource.RLIMIT_AS, (wanted, hard))
    except (ValueError, OSError):
        pass


class _Dropped(Exception):
    """Stands for an interruption that comes too late, so that it is taken and dropped."""


def _set_interruption(ident: int, exception: type[BaseException]) -> None:
    import ctypes  # on use: only an interruption needs it

    ctypes.pythonapi.PyThreadState_SetAsyncExc(ctypes.c_ulong(ident), ctypes.py_object(exception))


def drop_interruption(ident: int) -> None:
    """Drop an interruption still on its way to the current thread. It is not cleared (giving
    PyThreadState_SetAsyncExc no exception leaves the interpreter looking for one at every
    step from then on, which slows all evaluation down by a tenth) but replaced by one that is
    raised and caught at once."""
    try:
        _set_interruption(ident, _Dropped)
        for _ in range(1000):
            pass
    except _Dropped:
        pass


class _Watched:
    """The bounds in force in one evaluating thread, outermost first."""

    __slots__ = ("bounds", "rung", "rung_at")

    def __init__(self):
        self.bounds: list[MemoryBound] = []
        # the bound the watchdog last rang for, and when
        self.rung: MemoryBound | None = None
        self.rung_at = 0.0


class _Watchdog:
    """The one thread of the process that samples its memory for the evaluations running.

    An evaluating thread may receive the interruption at any point of its Python code, also
    just after it took a lock and before it could note that it holds it: so it takes no lock
    the watchdog waits for. What it changes here it changes by single operations on lists and
    dicts, which are whole under the interpreter's lock, and the watchdog reads copies."""

    def __init__(self):
        self.watched: dict[int, _Watched] = {}
        self.thread: threading.Thread | None = None
        self.starting = threading.Lock()

    def enter(self, limit: float) -> MemoryBound:
        bound = MemoryBound(limit)
        watched = self.watched.setdefault(threading.get_ident(), _Watched())
        watched.bounds.append(bound)
        if self.thread is None:
            # before the first watchdog runs, no interruption can come while this lock is held
            with self.starting:
                if self.thread is None:
                    thread = threading.Thread(
                        target=self._run, name="norvex memory watchdog", daemon=True
                    )
                    thread.start()
                    self.thread = thread
        return bound

    def leave(self, bound: MemoryBound) -> None:
        ident = threading.get_ident()
        watched = self.watched.get(ident)
        if watched is None or bound not in watched.bounds:
            return
        watched.bounds.remove(bound)
        if watched.rung is not None and (watched.rung is bound or not watched.bounds):
            watched.rung = None
            drop_interruption(ident)
        if not watched.bounds:
            self.watched.pop(ident, None)

    def rung(self, bound: MemoryBound) -> bool:
        """Whether the interruption the current thread received was meant for `bound`."""
        watched = self.watched.get(threading.get_ident())
        return watched is not None and watched.rung is bound

    def _run(self) -> None:
        # One read of an open file per sample: each call that lets the interpreter's lock go
        # makes the evaluating thread wait for it once more.
        try:
            statm = os.open("/proc/self/statm", os.O_RDONLY)
        except OSError:
            statm = None
        while True:
            if self.watched:
                if statm is None:
                    resident = resident_memory()
                else:
                    resident = int(os.pread(statm, 64, 0).split()[1]) * _PAGE_SIZE
                self._check(resident)
                time.sleep(_SAMPLE_SECONDS)
            else:
                time.sleep(_IDLE_SECONDS)

    def _check(self, resident: int) -> None:
        now = time.monotonic()
        for ident, watched in list(self.watched.items()):
            passed = next((b for b in tuple(watched.bounds) if resident > b.limit), None)
            if passed is None:
                continue
            if watched.rung is not None and now - watched.rung_at < _RING_AGAIN_SECONDS:
                continue
            watched.rung, watched.rung_at = passed, now
            _set_interruption(ident, MemoryLimitExceeded)


_watchdog = _Watchdog()


def _after_fork() -> None:
    # The watchdog thread does not live on in a child process, and its lock may have been held.
    global _watchdog
    _watchdog = _Watchdog()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_after_fork)


def watch_memory(limit: float) -> MemoryBound:
    """Bound the resident memory of the process at `limit` bytes while the current thread
    evaluates, until `release`."""
    return _watchdog.enter(limit)


def release(bound: MemoryBound) -> None:
    """End the bound `bound`; an interruption on its way for it is dropped."""
    _watchdog.leave(bound)


def rung_for(bound: MemoryBound) -> bool:
    """Whether the MemoryLimitExceeded being handled was raised for `bound`."""
    return _watchdog.rung(bound)
