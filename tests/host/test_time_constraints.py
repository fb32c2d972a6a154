"""Stopping an evaluation from outside: a time constraint away from the main thread, where no
signal can reach the evaluation, and Ctrl-C."""

import _thread
import threading

from norvex.session import Session


def test_time_constraint_stops_an_evaluation_in_another_thread():
    results = {}

    def run():
        session = Session()
        results["stopped"] = session.run("TimeConstrained[While[True], 0.2, late]")
        results["in time"] = session.run("TimeConstrained[Do[i, {i, 100}]; 5, 5, late]")
        results["after"] = session.run("1 + 1")

    thread = threading.Thread(target=run)
    thread.start()
    thread.join(20)
    assert results == {"stopped": "late", "in time": "5", "after": "2"}


def _run_with_ctrl_c(session: Session, text: str) -> str | None:
    """`text` run in `session`, Ctrl-C pressed 0.2 s after it starts."""
    timer = threading.Timer(0.2, _thread.interrupt_main)
    timer.start()
    try:
        return session.run(text)
    finally:
        timer.cancel()


def test_ctrl_c_aborts_the_evaluation_and_gives_block_values_back():
    session = Session()
    session.run("x = 1")
    aborted = _run_with_ctrl_c(session, "Block[{x = 2}, While[True]]")
    assert (aborted, session.run("x")) == ("$Aborted", "1")


def test_ctrl_c_is_taken_by_check_abort():
    assert _run_with_ctrl_c(Session(), "CheckAbort[While[True], stopped]") == "stopped"
