"""`python -m norvex.kernel install [--user] [--prefix DIR]` registers the kernel with
Jupyter; `python -m norvex.kernel -f CONNECTION_FILE` (what Jupyter runs) starts it."""

import argparse
import json
import sys
import tempfile
from pathlib import Path

KERNEL_NAME = "norvex"


def kernel_spec() -> dict:
    return {
        "argv": [sys.executable, "-m", "norvex.kernel", "-f", "{connection_file}"],
        "display_name": "norvex",
        "language": "norvex",
        "interrupt_mode": "signal",
    }


def install(arguments: list[str]) -> int:
    from jupyter_client.kernelspec import KernelSpecManager

    parser = argparse.ArgumentParser(prog="python -m norvex.kernel install")
    parser.add_argument("--user", action="store_true", help="install for this user only")
    parser.add_argument("--prefix", help="install under this prefix (a virtual environment)")
    options = parser.parse_args(arguments)
    with tempfile.TemporaryDirectory() as directory:
        Path(directory, "kernel.json").write_text(json.dumps(kernel_spec(), indent=2))
        where = KernelSpecManager().install_kernel_spec(
            directory, KERNEL_NAME, user=options.user, prefix=options.prefix
        )
    print(f"norvex kernel installed in {where}")
    return 0


def main() -> int:
    if sys.argv[1:2] == ["install"]:
        return install(sys.argv[2:])
    from ipykernel.kernelapp import IPKernelApp

    from norvex.core.evaluation.evaluator import DEFAULT_MAX_MEMORY
    from norvex.core.evaluation.memory import cap_address_space
    from norvex.kernel.kernel import NorvexKernel

    # a single allocation the machine cannot hold fails in the kernel, not in the machine
    cap_address_space(DEFAULT_MAX_MEMORY)

    IPKernelApp.launch_instance(kernel_class=NorvexKernel)
    return 0


if __name__ == "__main__":
    sys.exit(main())
