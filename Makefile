# Thin wrapper around CMake: `make run` and `make test` install what is
# missing, build, and run.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

run: build
	$(BUILD_DIR)/src/cli/morvelin-convert --help

bench: build
	$(BUILD_DIR)/bench/morvelin_bench
	$(BUILD_DIR)/bench/morvelin_converter_bench
	BUILD_DIR=$(BUILD_DIR) scripts/bench-converter

clean:
	rm -rf $(BUILD_DIR)
