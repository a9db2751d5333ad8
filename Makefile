# The README's commands. `make test` is what CI runs (.ci/run).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
DEV_BUILD := build/dev
RELEASE_BUILD := build/release

.PHONY: deps build pedantic release package run test package-test unit format

deps:
	bash scripts/deps.sh

$(DEV_BUILD)/build.ninja: CMakeLists.txt CMakePresets.json
	cmake --preset dev

build: deps $(DEV_BUILD)/build.ninja
	cmake --build --preset dev -j $(JOBS)

# Every target compiled with the extra warnings of the pedantic preset; nothing of it is run.
# `make test` builds it first: a warning there fails the tests.
pedantic: deps
	cmake --preset pedantic
	cmake --build --preset pedantic -j $(JOBS)

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The Debian packages of the release build, in build/release/.
package: release
	cmake --build --preset release --target package

run: build
	bash scripts/run.sh $(DEV_BUILD)

test: build pedantic
	bash scripts/test.sh $(DEV_BUILD)

# The packages of the dev build, unpacked into a temporary root and signed in with (over a
# minute, so not part of `make test`).
package-test: build
	ctest --test-dir $(DEV_BUILD) -L package --output-on-failure

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
