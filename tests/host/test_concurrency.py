"""A session shared by threads, sessions in threads of their own, and a session in a child
process made by os.fork."""

import os
import sys
import threading

import pytest

from norvex.session import Session


def _in_threads(work, count: int = 4) -> None:
    threads = [threading.Thread(target=work, args=(index,)) for index in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(60)


def test_threads_sharing_a_session_take_turns_each_input_whole():
    session = Session()
    seen: list[tuple[str | None, list[str]]] = []

    def work(index):
        for _ in range(10):
            text = f"Total[Table[k, {{k, 2000}}]]; Message[f::n{index}]; {{$Line, Out[$Line - 1]}}"
            seen.append((session.run(text), list(session.messages)))

    _in_threads(work)
    lines = sorted(int(result.strip("{}").split(",")[0]) for result, _ in seen)
    assert lines == list(range(1, 41))
    assert all(len(messages) == 1 for _, messages in seen)


def test_sessions_in_threads_of_their_own_reach_their_depth():
    results = {}

    def work(index):
        session = Session()
        session.run("f[0] = 0; f[k_] := f[k - 1] + 1")
        results[index] = [session.run(f"f[{900 + index}]") for _ in range(5)]

    _in_threads(work)
    assert results == {index: [str(900 + index)] * 5 for index in range(4)}
    assert (sys.getrecursionlimit(), sys.get_int_max_str_digits()) == (1000, 4300)


# the fork is the point: a thread of the parent holds the session meanwhile
@pytest.mark.filterwarnings("ignore:This process .* is multi-threaded")
def test_a_session_works_in_a_child_made_while_another_thread_held_it():
    session = Session()
    session.run("f[0] = 0; f[k_] := f[k - 1] + 1")
    holding, done = threading.Event(), threading.Event()

    def hold():
        with session._turn():
            holding.set()
            done.wait(20)

    holder = threading.Thread(target=hold)
    holder.start()
    holding.wait(20)
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.write(write, (session.run("f[500] + MemoryConstrained[1, 10^9]") or "").encode())
        finally:
            os._exit(0)
    os.close(write)
    done.set()
    holder.join(20)
    with os.fdopen(read) as stream:
        child = stream.read()
    os.waitpid(pid, 0)
    assert (child, session.run("f[10]")) == ("501", "10")
