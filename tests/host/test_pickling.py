"""Rules pickled in one process and read back in another, and a core module loaded again."""

import pickle
import subprocess
import sys

from norvex.session import Session


def _in_a_fresh_process(code: str) -> str:
    done = subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, timeout=120, check=False
    )
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


def test_rules_unpickled_before_any_session_match():
    session = Session()
    session.run("f[x_] := x^2")
    kept = pickle.dumps(
        [
            session.definitions.get_downvalues("Global`f")[0],
            session.definitions.get_downvalues("System`Length")[0],
        ]
    )
    code = f"""
import pickle
user, builtin = pickle.loads({kept!r})
from norvex.session import Session
session = Session()
for rule, text in ((user, "f[3]"), (builtin, "Length[{{a, b}}]")):
    print(session.format(rule.apply(session.parse(text)[0], session.evaluation)))
"""
    assert _in_a_fresh_process(code).splitlines() == ["3 ^ 2", "2"]


def test_a_reloaded_core_module_is_a_clear_error_not_wrong_results():
    code = """
import importlib
import norvex.core.expression
from norvex.session import Session, ModulesReloaded
session = Session()
print(session.run("1 + 1"))
importlib.reload(norvex.core.expression)
try:
    session.run("1 + 1")
except ModulesReloaded as error:
    print(error)
"""
    assert _in_a_fresh_process(code).splitlines() == [
        "2",
        "norvex.core.expression was loaded again (importlib.reload): norvex cannot evaluate in "
        "this process any more; start a new one",
    ]
