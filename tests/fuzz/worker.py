"""Evaluates programs sent by the fuzz test, in a child process so that a crash or a hang ends
only this process and names the program that caused it.

Reads one JSON string (a program) per line from standard input and answers one JSON object per
line: {"problem": null} when the program ran as the language should — a result or a message,
a syntax error included — else {"problem": "what went wrong"}: an exception out of the session,
a message that reports a Python exception inside a builtin (`::interr`), or a result that cannot
be shown. "outcome" is what a user saw, [the result in InputForm, the messages], or null when
the program did not run to its end (a syntax error, an interruption, a problem); the test
compares it between the two evaluation loops (NORVEX_PURE_PYTHON=1 in the environment of one).
"""

import json
import resource
import signal
import sys

# A runaway program meets this cap (a MemoryError, reported) long before the machine's memory.
MEMORY_LIMIT = 4 * 2**30
# A program still running after this many seconds is interrupted as Ctrl-C would; a generated
# program may loop for ever as a user's can. Stopping promptly then is what is asked.
PROGRAM_SECONDS = 10


def _interrupt(signum, frame):
    raise KeyboardInterrupt


def run(text: str) -> tuple[str | None, list | None]:
    """(problem, outcome) of the program `text`."""
    from norvex.core.parser import IncompleteInput, SyntaxError_
    from norvex.session import Session

    session = Session()
    signal.alarm(PROGRAM_SECONDS)
    try:
        result = session.evaluate(text)
        shown = [session.format(result, form) for form in ("OutputForm", "InputForm", "FullForm")]
    except (SyntaxError_, IncompleteInput, KeyboardInterrupt):
        return None, None
    except Exception as exc:  # noqa: BLE001 - any exception out of the session is the finding
        return f"{type(exc).__name__}: {exc}", None
    finally:
        signal.alarm(0)
    internal = [m for m in session.messages if "::interr:" in m]
    if internal:
        return internal[0], None
    return None, [shown[1], session.messages]


def main() -> None:
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))
    signal.signal(signal.SIGALRM, _interrupt)
    for line in sys.stdin:
        problem, outcome = run(json.loads(line))
        sys.stdout.write(json.dumps({"problem": problem, "outcome": outcome}) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
