# The README's commands. CMake does the building; this file only names the
# steps.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all build deps demo test-build test bench fuzz examples install uninstall wheel docs clean

all: build

# Each target installs only what it needs (scripts/install-deps TARGET):
# building needs no test or fuzzing packages.
deps:
	@scripts/install-deps build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)

# The tests and benchmarks are built when GoogleTest and Google Benchmark
# are found, so after installing them the build folder is configured again.
test-build:
	@scripts/install-deps test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: test-build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: test-build
	@scripts/bench $(BUILD)

fuzz:
	@scripts/install-deps fuzz
	@scripts/fuzz

examples: test-build
	@scripts/examples $(BUILD)

# DESTDIR, when set, stages the install under it (for packaging).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Removes what the last install wrote (the build's install_manifest.txt),
# under the DESTDIR given, else under the one that install used.
uninstall:
	cmake -DWPG_BINARY_DIR=$(abspath $(BUILD)) -P packaging/uninstall.cmake

# The Python wheel with the shared libraries inside, in dist/:
# `pip install dist/wpg-*.whl` in any virtual environment.
wheel: build
	cmake --build $(BUILD) --target wheel
	mkdir -p dist
	cp $(BUILD)/dist/wpg-*.whl dist/

docs:
	@scripts/install-deps docs
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target docs

clean:
	rm -rf $(BUILD)
