# VENV and BUILD choose another environment, e.g. make test PYTHON=python3.13 VENV=.venv-3.13
# BUILD=build/dev-3.13 runs the suite on a second Python version.
VENV ?= .venv
BUILD ?= build/dev
export NORVEX_VENV := $(abspath $(VENV))
export NORVEX_BUILD := $(abspath $(BUILD))
PY := $(VENV)/bin/python

.PHONY: all bootstrap test test-pure bench lint format docs test-asan fuzz

all: test

bootstrap:
	@tools/bootstrap.sh

# pytest exits 5 when it collected nothing; that is a failure here, as any non-zero exit is.
# The tests run on every core (-n auto): on two cores that takes two thirds of the serial time.
test: bootstrap
	$(PY) -m pytest -q -n auto tests

# The language tables with the Python evaluation loop (NORVEX_PURE_PYTHON=1) instead of the
# native one, which must agree with it.
test-pure: bootstrap
	NORVEX_PURE_PYTHON=1 $(PY) -m pytest -q -n auto tests/language

# The fuzz tests with a larger budget than make test gives them.
fuzz: bootstrap
	NORVEX_FUZZ_EXAMPLES=$${NORVEX_FUZZ_EXAMPLES:-5000} $(PY) -m pytest -q tests/fuzz

bench: bootstrap
	$(PY) -m bench

# The C++ of native/ is held to .clang-format as the Python is to ruff.
lint: bootstrap
	$(VENV)/bin/ruff check .
	$(VENV)/bin/ruff format --check .
	$(VENV)/bin/mypy
	$(VENV)/bin/clang-format --dry-run --Werror $$(find native -name '*.cpp' -o -name '*.hpp')

# The reference of the builtins, one HTML page each, read from their documentation.
docs: bootstrap
	$(PY) docs/generate.py docs/build

format: bootstrap
	$(VENV)/bin/ruff format .
	$(VENV)/bin/ruff check --fix .

# The native contracts under ASan and UBSan. The sanitized modules are built into build/asan/tree,
# which gets a copy of the package's Python files, tests/, reference/ and native/; the tests run
# from there, so that copy shadows the source tree and the development build stays untouched.
ASAN_TREE := build/asan/tree
test-asan: bootstrap
	$(VENV)/bin/cmake -S . -B build/asan -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) \
	    -DNORVEX_SANITIZE=ON -DNORVEX_WARNINGS_AS_ERRORS=ON -DNORVEX_OUTPUT_IN_SOURCE=ON -DNORVEX_OUTPUT_ROOT=$(abspath $(ASAN_TREE)) \
	    -DPython_EXECUTABLE=$(abspath $(PY)) >/dev/null
	$(VENV)/bin/cmake --build build/asan
	find $(ASAN_TREE)/norvex -type f ! -name '*.so' -delete 2>/dev/null || true
	cd src && find norvex -type f ! -name '*.so' ! -path '*/__pycache__/*' \
	    -exec install -D -m 644 {} $(abspath $(ASAN_TREE))/{} \;
	rm -rf $(ASAN_TREE)/tests $(ASAN_TREE)/reference $(ASAN_TREE)/native
	cp -r tests reference native pyproject.toml $(ASAN_TREE)/
	cd $(ASAN_TREE) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    LD_PRELOAD="$$(gcc -print-file-name=libasan.so) $$(gcc -print-file-name=libubsan.so)" \
	    $(abspath $(PY)) -m pytest -q tests/native -p no:cacheprovider
