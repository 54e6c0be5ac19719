# Entry points:
#   make run    build the module and run the example program
#   make test   build everything and run every test (C++ core, then Python)
#   make bench  build and run the benchmarks
PYTHON ?= python3
VENV := .venv
VPY := $(VENV)/bin/python
JOBS ?= $(shell nproc)
CORE_TEST_DIR := build/core-tests
CORE_BENCH_DIR := build/core-bench

.PHONY: run test test-core test-python bench bench-core bench-python deps venv module clean

# The example reads its operator context from a local deployment file.
run: module
	APP_CONFIG=examples/app_config CONTRACT_DEPLOYMENT=example $(VPY) examples/state_walkthrough.py

test: test-core test-python

deps:
	scripts/install_deps.sh

$(VENV)/.ready: pyproject.toml | deps
	$(PYTHON) -m venv $(VENV)
	$(VPY) -m pip install -q --upgrade pip
	$(VPY) -m pip install -q scikit-build-core cmake ninja
	$(VPY) -m pip install -q pytest hypothesis pycryptodome eth-account eth-abi cbor2 pyperf coincurve
	touch $@

venv: $(VENV)/.ready

# The test run also installs the toolkit's test module beside zol_python.
module: venv
	$(VPY) -m pip install -q --no-build-isolation --no-deps -C cmake.define.ZOL_BUILD_TOOLKIT_PROBE=ON .

test-core: venv
	$(VENV)/bin/cmake -S . -B $(CORE_TEST_DIR) -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) \
	  -DCMAKE_BUILD_TYPE=Debug -DZOL_BUILD_PYTHON=OFF -DZOL_BUILD_TESTS=ON -DZOL_SANITIZE=ON
	$(VENV)/bin/cmake --build $(CORE_TEST_DIR) -j $(JOBS)
	cd $(CORE_TEST_DIR) && ../../$(VENV)/bin/ctest --output-on-failure -j $(JOBS)

test-python: module
	$(VPY) -m pytest -q

bench: bench-core bench-python

# BENCH_FILTER narrows the core run, e.g. make bench-core BENCH_FILTER=Keccak
BENCH_FILTER ?= .
bench-core: venv
	$(VENV)/bin/cmake -S . -B $(CORE_BENCH_DIR) -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) \
	  -DCMAKE_BUILD_TYPE=Release -DZOL_BUILD_PYTHON=OFF -DZOL_BUILD_BENCH=ON
	$(VENV)/bin/cmake --build $(CORE_BENCH_DIR) -j $(JOBS)
	$(CORE_BENCH_DIR)/zol_core_bench --benchmark_filter='$(BENCH_FILTER)'

bench-python: module
	for b in bench/python/*.py; do $(VPY) $$b || exit 1; done

clean:
	rm -rf build $(VENV)
