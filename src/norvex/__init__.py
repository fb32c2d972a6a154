"""norvex: a term-rewriting engine for symbolic computation."""

__version__ = "0.1.0"


def __getattr__(name: str):
    # norvex.Session loads the evaluator and the builtins only when it is first asked for.
    if name == "Session":
        from norvex.session import Session

        return Session
    raise AttributeError(f"module 'norvex' has no attribute {name!r}")
