"""Where the list, iteration and replacement builtins run their inner loops.

By default in the compiled module `norvex.builtin.walks`; with NORVEX_PURE_PYTHON=1 in the
environment when this module is first imported, in the builtins' own Python loops, which give the
same results and messages, so that the two can be compared.
"""

import os
from types import ModuleType


def _compiled_walks() -> ModuleType | None:
    if os.environ.get("NORVEX_PURE_PYTHON", "") not in ("", "0"):
        return None
    from norvex.builtin import walks

    return walks


# The compiled module, or None for the Python loops.
walks = _compiled_walks()
