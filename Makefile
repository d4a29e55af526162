# Thin wrapper around CMake: `make run`, `make test` and `make package` install
# what is missing, build, and run or package.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
NO_AUDIO_DIR ?= build-no-audio
WINDOWS_DIR ?= build-windows
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Every tree compiles through ccache when it is installed (install-deps
# installs it), with ccache's own folder (~/.cache/ccache, or CCACHE_DIR).
# Paths in the clone are hashed relative to it, so that a clone in another
# folder finds what this one compiled. Expanded when a tree is configured,
# after install-deps.
export CCACHE_BASEDIR := $(CURDIR)
LAUNCHER = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all deps configure build test run package bench configure-sanitize test-sanitize test-no-audio \
	configure-windows test-windows package-windows package-renoise-tool lint lint-format lint-tidy \
	fuzz clean

all: build

deps:
	@scripts/install-deps

# The whole tree: the programs, the tests, the benchmarks and the packages. A
# tree that `make run` configured with the programs alone is widened here.
FULL_TREE = -DMORVELIN_BUILD_TESTS=ON -DMORVELIN_BUILD_BENCHMARKS=ON -DMORVELIN_BUILD_PACKAGING=ON

configure: deps
	@grep -q '^MORVELIN_BUILD_PACKAGING:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt 2>/dev/null || \
	  cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(FULL_TREE) $(LAUNCHER)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Only what the two programs need: no tests, no benchmarks, no packages.
# A tree configured for more is kept as it is; only the programs are built.
run:
	@scripts/install-deps run
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DMORVELIN_BUILD_TESTS=OFF -DMORVELIN_BUILD_BENCHMARKS=OFF -DMORVELIN_BUILD_PACKAGING=OFF \
	  $(LAUNCHER)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target morvelin morvelin-convert
	$(BUILD_DIR)/src/morvelin

# The Debian package, in $(BUILD_DIR).
package: build
	cmake --build $(BUILD_DIR) --target package

bench: build
	$(BUILD_DIR)/bench/morvelin_bench
	$(BUILD_DIR)/bench/morvelin_converter_bench
	BUILD_DIR=$(BUILD_DIR) scripts/bench-converter
	$(BUILD_DIR)/bench/morvelin_audio_bench
	BUILD_DIR=$(BUILD_DIR) scripts/bench-audio
	$(BUILD_DIR)/bench/morvelin_window_bench
	BUILD_DIR=$(BUILD_DIR) scripts/bench-window

# One tree, built with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and the fuzzers' coverage, serves both the sanitized suite and the fuzzers.
# A tree configured otherwise (an older one, with GCC and no fuzzers) is
# configured afresh. Its debug information names the sources relative to the
# clone, so that ccache shares its objects between clones.
configure-sanitize:
	@scripts/install-deps fuzz
	@grep -q '^MORVELIN_BUILD_FUZZERS:BOOL=ON' $(SANITIZE_DIR)/CMakeCache.txt 2>/dev/null || \
	  CXX=clang++ cmake --fresh -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMORVELIN_SANITIZE=ON -DMORVELIN_BUILD_FUZZERS=ON -DMORVELIN_BUILD_BENCHMARKS=OFF \
	  -DCMAKE_CXX_FLAGS=-ffile-prefix-map=$(CURDIR)=. $(LAUNCHER)

# The whole suite again, under both sanitizers.
test-sanitize: configure-sanitize
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The converter as a build without libsndfile and libsoxr makes it
# (-DMORVELIN_BUILD_AUDIO=OFF): built alone and tested, its audio options
# refused.
test-no-audio: deps
	@test -f $(NO_AUDIO_DIR)/CMakeCache.txt || cmake -S . -B $(NO_AUDIO_DIR) \
	  -DCMAKE_BUILD_TYPE=Release -DMORVELIN_BUILD_AUDIO=OFF -DMORVELIN_BUILD_WINDOW=OFF \
	  -DMORVELIN_BUILD_BENCHMARKS=OFF $(LAUNCHER)
	cmake --build $(NO_AUDIO_DIR) -j $(JOBS)
	ctest --test-dir $(NO_AUDIO_DIR) --output-on-failure -j $(JOBS)

# The core, the file layer, the converter with audio decoding, the window on
# the Win32 API and their tests, cross-built for 64-bit Windows with
# mingw-w64; without the Qt window (it would need Qt 6 and QScintilla built
# for Windows) and the benchmarks. libsndfile, libsoxr and the codecs, and
# Scintilla, are cross-built from Debian's sources once a machine, into a
# cache outside the clone (scripts/windows-lib-cache). A tree configured
# without audio is configured again with it.
configure-windows:
	@scripts/install-deps windows
	@grep -q '^MORVELIN_BUILD_AUDIO:BOOL=ON' $(WINDOWS_DIR)/CMakeCache.txt 2>/dev/null || \
	  cmake -S . -B $(WINDOWS_DIR) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DMORVELIN_BUILD_AUDIO=ON -DMORVELIN_BUILD_BENCHMARKS=OFF $(LAUNCHER)

# Builds that and its packages, and runs its tests, the converter and the
# installer under wine64. The tests that drive GUI programs under wine (label
# wine-gui) are run once more when they alone fail, each named as it is; any
# other failure fails.
test-windows: configure-windows
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
	cmake --build $(WINDOWS_DIR) --target package-windows
	scripts/wine-session $(WINDOWS_DIR)/wine-prefix \
	  scripts/ctest-retry-label wine-gui $(WINDOWS_DIR) --output-on-failure -j $(JOBS)

# The Windows installer and zip (NSIS), in $(WINDOWS_DIR):
# morvelin-VERSION-setup.exe and morvelin-VERSION-windows-x64.zip.
package-windows: configure-windows
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target package-windows

# The Renoise tool, $(BUILD_DIR)/morvelin-VERSION.xrnx: the Lua, the Linux
# converter with its libraries, and the Windows converter of $(WINDOWS_DIR).
package-renoise-tool: configure configure-windows
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target morvelin-convert
	cmake -S . -B $(BUILD_DIR) -DMORVELIN_WINDOWS_CONVERTER=$(CURDIR)/$(WINDOWS_DIR)/src/cli/morvelin-convert.exe \
	  -DMORVELIN_WINDOWS_LICENCES=$(CURDIR)/$(WINDOWS_DIR)/src/licences
	cmake --build $(BUILD_DIR) -j $(JOBS) --target package-renoise-tool
	ctest --test-dir $(BUILD_DIR) --output-on-failure -R '^renoise_tool_bundle$$'

# shellcheck, clang-format and clang-tidy. The first two need no build.
lint: lint-format lint-tidy

lint-format: deps
	scripts/lint format

# clang-tidy on $(JOBS) files at once; the Windows sources are checked with
# the Windows build's compile commands.
lint-tidy: build configure-windows
	JOBS=$(JOBS) scripts/lint tidy $(BUILD_DIR) $(WINDOWS_DIR)

# Not part of the tests: a bounded run of each fuzzer, built in the sanitized
# tree: the input path's, then the audio path's, seeded with the sample
# fixture behind the 160 bytes that choose its options (none taken; every
# one taken, with low values; every one, with middling values).
# LeakSanitizer skips the leaks of system libraries named in tests/lsan.supp.
fuzz: configure-sanitize
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target input_path_fuzzer audio_pipeline_fuzzer
	mkdir -p $(SANITIZE_DIR)/corpus $(SANITIZE_DIR)/corpus-audio
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  $(SANITIZE_DIR)/tests/fuzz/input_path_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=5000 \
	  $(SANITIZE_DIR)/corpus
	head -c 160 /dev/zero | cat - tests/fixtures/sine.wav > $(SANITIZE_DIR)/corpus-audio/sine
	head -c 160 /dev/zero | tr '\000' '\001' | cat - tests/fixtures/sine.wav > $(SANITIZE_DIR)/corpus-audio/sine-all
	head -c 160 /dev/zero | tr '\000' '\221' | cat - tests/fixtures/sine.wav > $(SANITIZE_DIR)/corpus-audio/sine-shaped
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  $(SANITIZE_DIR)/tests/fuzz/audio_pipeline_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=20000 \
	  -close_fd_mask=2 $(SANITIZE_DIR)/corpus-audio

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(NO_AUDIO_DIR) $(WINDOWS_DIR)
