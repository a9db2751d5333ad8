# The README's commands. `make test` is what CI runs (.ci/run).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
DEV_BUILD := build/dev
RELEASE_BUILD := build/release
# make fuzz: seconds per target, processes per target, and (optional) executions per target.
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 4
FUZZ_RUNS ?=

.PHONY: deps build release run test unit format fuzz

deps:
	bash scripts/deps.sh

$(DEV_BUILD)/build.ninja: CMakeLists.txt CMakePresets.json
	cmake --preset dev

build: deps $(DEV_BUILD)/build.ninja
	cmake --build --preset dev -j $(JOBS)

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: build
	bash scripts/run.sh $(DEV_BUILD)

test: build
	bash scripts/test.sh $(DEV_BUILD)

fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_RUNS=$(FUZZ_RUNS) JOBS=$(JOBS) bash scripts/fuzz.sh --grow

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
