#!/usr/bin/env bash
# Makes the development environment of this tree and keeps it current:
#   .venv            a Python 3.12 (or 3.13) venv with the dependencies, src/ on its path
#   build/dev        the CMake build; the modules land next to their packages' .py files
#   __pycache__      the package's bytecode, kept current even where Python writes none
# Usage: tools/bootstrap.sh [--quiet]
# --quiet prints nothing when the environment only needed checking or an incremental rebuild;
# a fresh set-up still reports its progress on stderr. Safe to run from several shells at once.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quiet=0
[[ "${1:-}" == "--quiet" ]] && quiet=1

# NORVEX_VENV and NORVEX_BUILD name another venv and build, e.g. for a second Python version.
venv="${NORVEX_VENV:-$root/.venv}"
build="${NORVEX_BUILD:-$root/build/dev}"
# the directory holding the package
src="$root/src"
mkdir -p "$root/build"
log="$(mktemp "$root/build/bootstrap.XXXXXX.log")"
trap 'rm -f "$log"' EXIT

say() { echo "norvex: $*" >&2; }

find_python() {
    local candidate
    if [[ -n "${PYTHON:-}" ]]; then
        if is_supported_python "$PYTHON"; then
            echo "$PYTHON"
            return 0
        fi
        echo "norvex: \$PYTHON=$PYTHON is not a working Python 3.12 or 3.13" >&2
        return 1
    fi
    if command -v python3.12 >/dev/null 2>&1 && is_supported_python python3.12; then
        command -v python3.12
        return 0
    fi
    for candidate in "${PYENV_ROOT:-${HOME:-}/.pyenv}"/versions/3.12*/bin/python3.12; do
        if [[ -x "$candidate" ]] && is_supported_python "$candidate"; then
            echo "$candidate"
            return 0
        fi
    done
    echo "norvex: no Python 3.12 found (set PYTHON to a 3.12 or 3.13, put python3.12 on PATH, or install it with pyenv)" >&2
    return 1
}

# Runs a heavy step: its output goes to the log, and is shown when the step fails.
run_step() {
    local what="$1"
    shift
    [[ $quiet == 0 || ${announce:-0} == 1 ]] && say "$what"
    if ! "$@" >>"$log" 2>&1; then
        say "$what failed; its output:"
        tail -n 60 "$log" >&2
        return 1
    fi
}

# The requirements the venv needs, read from pyproject.toml: a change in them remakes the venv.
requirements() {
    "$1" - "$root/pyproject.toml" <<'PY'
import sys
import tomllib

with open(sys.argv[1], "rb") as f:
    meta = tomllib.load(f)
reqs = list(meta["build-system"]["requires"])
reqs += meta["project"]["dependencies"]
for extra in meta["project"].get("optional-dependencies", {}).values():
    reqs += extra
reqs += ["cmake", "ninja"]
print("\n".join(dict.fromkeys(reqs)))
PY
}

is_supported_python() {
    "$1" -c 'import sys; sys.exit(sys.version_info[:2] not in ((3, 12), (3, 13)))' 2>/dev/null
}

# The venv is current when its Python runs and it was made for these requirements and this
# package directory. A requirements stamp newer than pyproject.toml needs no reading of the
# requirements: that takes a start of Python, as long as the rest of a norvex command's start.
venv_current() {
    local stamp="$venv/.norvex-requirements" reqs
    [[ -x "$venv/bin/python" && -f "$stamp" && -f "$venv/.norvex-pth" ]] || return 1
    [[ "$(<"$venv/.norvex-pth")" == "$src" ]] || return 1
    [[ "$stamp" -nt "$root/pyproject.toml" ]] && return 0
    reqs="$(requirements "$venv/bin/python" 2>/dev/null)" || return 1
    [[ "$reqs" == "$(<"$stamp")" ]] || return 1
    touch "$stamp"
}

ensure_venv() {
    venv_current && return 0
    exec 9>"$root/build/.venv.lock"
    flock 9
    if venv_current; then
        exec 9>&-
        return 0
    fi
    announce=1
    local python reqs site
    if [[ ! -x "$venv/bin/python" ]] || ! is_supported_python "$venv/bin/python"; then
        python="$(find_python)"
        rm -rf "$venv"
        run_step "creating ${venv#"$root/"} with $python" "$python" -m venv "$venv"
    fi
    reqs="$(requirements "$venv/bin/python")"
    # shellcheck disable=SC2086
    run_step "installing $(echo $reqs | tr '\n' ' ')" \
        "$venv/bin/python" -m pip install --disable-pip-version-check $reqs
    site="$("$venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')"
    echo "$src" >"$site/norvex-src.pth"
    echo "$src" >"$venv/.norvex-pth"
    echo "$reqs" >"$venv/.norvex-requirements"
    exec 9>&-
}

native_changed() {
    local stamp="$build/.norvex-built"
    [[ -f "$stamp" && -f "$build/build.ninja" ]] || return 0
    [[ "$(cat "$stamp")" == "$src" ]] || return 0
    [[ -n "$(find "$root/native" "$root/CMakeLists.txt" -newer "$stamp" -print -quit 2>/dev/null)" ]]
}

ensure_build() {
    native_changed || return 0
    exec 8>"$root/build/.build.lock"
    flock 8
    if native_changed; then
        local pending="$build/.norvex-building"
        mkdir -p "$build"
        echo "$src" >"$pending"
        if [[ ! -f "$build/build.ninja" || ! -f "$build/.norvex-built" ||
            "$(cat "$build/.norvex-built")" != "$src" ]]; then
            [[ -f "$build/build.ninja" ]] || announce=1
            run_step "configuring the native build in ${build#"$root/"}" \
                "$venv/bin/cmake" -S "$root" -B "$build" -G Ninja \
                -DCMAKE_MAKE_PROGRAM="$venv/bin/ninja" \
                -DNORVEX_OUTPUT_IN_SOURCE=ON -DPython_EXECUTABLE="$venv/bin/python"
        fi
        run_step "building the native modules" "$venv/bin/cmake" --build "$build"
        mv "$pending" "$build/.norvex-built"
    fi
    exec 8>&-
}

# Where PYTHONDONTWRITEBYTECODE is set, Python compiles every module of the package again at each
# start, which takes as long as the rest of the start: the package is compiled here whenever a
# module is newer than the last compilation.
ensure_bytecode() {
    local stamp="$venv/.norvex-bytecode" pending
    if [[ -f "$stamp" && -z "$(find "$src/norvex" -name '*.py' -newer "$stamp" -print -quit)" ]]; then
        return 0
    fi
    # made before compiling, so that a module changed meanwhile is compiled the next time
    pending="$(mktemp "$venv/.norvex-bytecode.XXXXXX")"
    "$venv/bin/python" -m compileall -q -j 0 "$src/norvex" >>"$log" 2>&1 || true
    mv -f "$pending" "$stamp"
}

ensure_venv
ensure_build
ensure_bytecode
