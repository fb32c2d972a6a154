"""Loading rules of the compiled modules: once per process, in one interpreter."""

import importlib
import textwrap
import warnings

import pytest

from tests.conftest import DELIVERABLES, run_python

# Runs code in a new subinterpreter; gives "<class 'Error'>: message" when it raised, else None.
# Python 3.12 names the module _xxsubinterpreters and raises; 3.13 names it _interpreters and
# returns a description of the exception.
_IN_SUBINTERPRETER = textwrap.dedent("""
    import sys
    def run_in_subinterpreter(code):
        if sys.version_info >= (3, 13):
            import _interpreters as interpreters
        else:
            import _xxsubinterpreters as interpreters
        interp = interpreters.create()
        try:
            failed = interpreters.run_string(interp, code)
        except Exception as e:  # 3.12: RunFailedError
            return str(e)
        finally:
            interpreters.destroy(interp)
        return failed and f"<class '{failed.type.__name__}'>: {failed.msg}"
""")


@pytest.mark.parametrize("short", DELIVERABLES)
def test_second_import_gives_the_same_module(short):
    name = DELIVERABLES[short][0]
    first = importlib.import_module(name)
    assert importlib.import_module(name) is first
    assert __import__(name, fromlist=["*"]) is first


@pytest.mark.parametrize("short", DELIVERABLES)
def test_reload_keeps_the_module_as_it_is(short):
    module = importlib.import_module(DELIVERABLES[short][0])
    # (reload renews the import machinery's own entries: __spec__, __loader__ ...)
    contents = {name: value for name, value in vars(module).items() if not name.startswith("__")}
    assert importlib.reload(module) is module
    assert all(vars(module)[name] is value for name, value in contents.items())


@pytest.mark.parametrize("short", DELIVERABLES)
def test_second_initialisation_is_refused(short):
    name = DELIVERABLES[short][0]
    code = textwrap.dedent(f"""
        import importlib, sys
        importlib.import_module({name!r})
        del sys.modules[{name!r}]
        try:
            importlib.import_module({name!r})
        except ImportError as e:
            print("ImportError:", e)
        else:
            print("imported again")
    """)
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    expected = (
        f"ImportError: Module '{short}' has already been imported. "
        "Re-initialisation is not supported."
    )
    assert result.stdout.strip() == expected


@pytest.mark.parametrize("short", DELIVERABLES)
def test_loading_into_a_second_interpreter_is_refused(short):
    name = DELIVERABLES[short][0]
    code = _IN_SUBINTERPRETER + textwrap.dedent(f"""
        import importlib
        importlib.import_module({name!r})
        failure = run_in_subinterpreter("import {name}")
        print(failure or "loaded in the second interpreter")
    """)
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == (
        "<class 'ImportError'>: Interpreter change detected - this module can only be loaded "
        "into one interpreter per process."
    )


@pytest.mark.parametrize("short", DELIVERABLES)
def test_the_first_interpreter_to_load_keeps_the_module(short):
    name = DELIVERABLES[short][0]
    code = _IN_SUBINTERPRETER + textwrap.dedent(f"""
        import importlib
        # what the host needs may not load there; the module was loaded all the same
        run_in_subinterpreter("import {name}")
        try:
            importlib.import_module({name!r})
        except ImportError as e:
            print(e)
        else:
            print("loaded in the main interpreter too")
    """)
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == (
        "Interpreter change detected - this module can only be loaded into one interpreter per "
        "process."
    )


def test_a_module_built_for_another_python_warns():
    import _norvex_probe as probe

    with pytest.warns(RuntimeWarning) as caught:
        probe.version_warning("norvex.eval.test", 3, 11, 3, 12)
    assert [str(w.message) for w in caught] == [
        "compile time Python version 3.11 of module 'norvex.eval.test' does not match runtime "
        "version 3.12"
    ]


def test_the_same_python_gives_no_warning():
    import _norvex_probe as probe

    with warnings.catch_warnings():
        warnings.simplefilter("error")
        probe.version_warning("norvex.eval.test", 3, 12, 3, 12)
        with pytest.raises(RuntimeWarning):
            probe.version_warning("norvex.eval.test", 3, 13, 3, 12)


def test_module_state_is_seen_by_the_garbage_collector():
    import gc

    import norvex.eval.test as module
    from norvex.core.atoms import Atom

    # the objects a module keeps in its state are its referents, as its namespace is
    assert Atom in gc.get_referents(module)
