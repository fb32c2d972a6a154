"""The rows of the performance targets run, on tiny sizes, and a reference that disagrees with
norvex is reported rather than timed. (The times themselves are make bench's business.)"""

import pytest

from bench import targets

TINY = targets.tasks(tiny=True, matchpy=False)


@pytest.mark.parametrize("key", TINY)
def test_each_row_agrees_with_its_references_and_is_timed(key):
    task = TINY[key]
    measured = targets.run_task(task)
    assert set(measured) == {"norvex", *task.references}
    assert all(seconds > 0 for seconds in measured.values())


def test_a_reference_giving_another_result_is_reported_not_timed():
    task = targets.tasks(tiny=True, matchpy=False)["fib"]
    task.references = {"off by one": lambda: targets.python_fib(9)}
    assert targets.run_task(task) == {"error": "off by one gives 34, norvex 21"}


def test_a_message_of_the_timed_input_is_reported():
    task = targets.tasks(tiny=True, matchpy=False)["memo 10"]
    task.setup, task.timed = "", "result = fib[2000];"
    assert targets.run_task(task) == {
        "error": "norvex says $RecursionLimit::reclim: Recursion depth of 1024 exceeded."
    }
