"""TimeConstrained away from the main thread, where no signal can reach the evaluation."""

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
