"""Evaluates programs sent by the fuzz test, in a child process so that a crash or a hang ends
only this process and names the program that caused it.

Reads one JSON string (a program) per line from standard input and answers one JSON object per
line: {"problem": null} when the program ran as the language should — a result or a message,
a syntax error included — else {"problem": "what went wrong"}: an exception out of the session,
a message that reports a Python exception inside a builtin (`::interr`), or a result that cannot
be shown.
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


def problem_of(text: str) -> str | None:
    from norvex.core.parser import IncompleteInput, SyntaxError_
    from norvex.session import Session

    session = Session()
    signal.alarm(PROGRAM_SECONDS)
    try:
        result = session.evaluate(text)
        for form in ("OutputForm", "InputForm", "FullForm"):
            session.format(result, form)
    except (SyntaxError_, IncompleteInput, KeyboardInterrupt):
        return None
    except Exception as exc:  # noqa: BLE001 - any exception out of the session is the finding
        return f"{type(exc).__name__}: {exc}"
    finally:
        signal.alarm(0)
    internal = [m for m in session.messages if "::interr:" in m]
    return internal[0] if internal else None


def main() -> None:
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))
    signal.signal(signal.SIGALRM, _interrupt)
    for line in sys.stdin:
        problem = problem_of(json.loads(line))
        sys.stdout.write(json.dumps({"problem": problem}) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
