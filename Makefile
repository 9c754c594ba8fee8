# make run   builds everything and starts Vidaria-light (the local page
#            service too), preparing ~/vidaria-light on the first run
# make install  installs the programs, their data and a desktop entry
#            under PREFIX (default ~/.local)
# make test  builds everything and passes every test (also under sanitizers,
#            and the Windows build's golden scripts under Wine)
# make windows  the 32-bit Windows program folder ($(BUILD_WIN)/Cantoria)
# make test-windows  the Windows build's unit tests and golden scripts
#            under Wine, and its installer installed, run and uninstalled
# make windows-installer  the Windows installer and the portable zip
#            ($(BUILD_WIN)/Cantoria-VERSION-instalador.exe and -portatil.zip)
# All install the system packages first (scripts/bootstrap, idempotent).

BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_WIN ?= build-win
# Where the Windows tests are built: the 32-bit build itself when this
# kernel can start 32-bit programs (the 32-bit Wine), else a 64-bit build
# of the same sources under the 64-bit Wine.
WINE32_RUNS := $(shell wine --version >/dev/null 2>&1 && echo yes)
ifeq ($(WINE32_RUNS),yes)
BUILD_WIN_TEST ?= $(BUILD_WIN)
WIN_TEST_TOOLCHAIN ?= cmake/mingw-i686.cmake
else
BUILD_WIN_TEST ?= build-win64
WIN_TEST_TOOLCHAIN ?= cmake/mingw-x86_64.cmake
endif
# -O1: the Windows step compiles everything once more; speed matters less
# under Wine than the minutes it saves.
WIN_CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCMAKE_C_FLAGS_RELEASE=-O1 \
  -DCANTORIA_BENCH=OFF -DCANTORIA_HOST_TOOLS=$(abspath $(BUILD))/cantoria-host-tools.cmake $(CMAKE_FLAGS)
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local
# Seconds each fuzz target searches in `make test` (16 targets: about a
# minute and a half in all) and in `make fuzz`.
FUZZ_SECONDS ?= 4
FUZZ_LONG_SECONDS ?= 60
# Inputs a second below which `make fuzz` calls a target broken (it searches
# next to nothing); the short run of `make test` only shows the rates.
FUZZ_MIN_RATE ?= 10
ASAN_CC ?= clang
ASAN_CXX ?= clang++
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DCANTORIA_WERROR=ON
endif

.PHONY: all bootstrap build run install test test-unit asan-build test-asan test-asan-e2e test-fuzz test-windows windows \
  windows-installer \
  host-tools fuzz bench accuracy clean

all: build

bootstrap:
	@bash scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	VIDARIA_BIN=$(abspath $(BUILD)) app/vidaria-light-iniciar

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The sanitizer run of the end-to-end tests (test-asan-e2e) is left out
# here: with it the CI run would pass its time limit on a two-core machine.
# It is run before a release.
test: test-unit test-asan test-fuzz test-windows

test-unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UBSan and by clang,
# so every run also compiles the program with a second compiler. Tests that
# cannot run under the sanitizers carry the label no-sanitizer (the reason
# is beside each in its CMakeLists.txt). The same build holds the libFuzzer
# programs, so the guided search costs no third build.
# The compilers go in the cache, not the environment, so a folder first
# configured with another compiler is switched rather than silently kept.
asan-build: bootstrap
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_C_COMPILER=$(ASAN_CC) -DCMAKE_CXX_COMPILER=$(ASAN_CXX) \
	  -DCANTORIA_SANITIZE=ON -DCANTORIA_FUZZ=ON -DCANTORIA_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_ASAN) -j $(JOBS)

test-asan: asan-build
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS) -L 'unit|golden|fuzz'

# The rest of the suite under the sanitizers: the end-to-end and application
# tests, in the real window, terminal and desktop.
test-asan-e2e: asan-build
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS) -LE 'unit|golden|fuzz|no-sanitizer'

# The programs the Windows build runs on this machine to make its data.
host-tools: bootstrap
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target dfnprobe brisa

# A folder a Windows user copies and runs: the programs with their data.
WIN_PROGRAMS = cantoria cantoriaw vidaria-light vidaria-light-reduced
windows: host-tools
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake $(WIN_CMAKE_FLAGS)
	cmake --build $(BUILD_WIN) -j $(JOBS) --target $(WIN_PROGRAMS) brisa_data voice_data
	rm -rf $(BUILD_WIN)/Cantoria
	cmake --install $(BUILD_WIN) --prefix $(abspath $(BUILD_WIN))/Cantoria --strip

# The installer (makensis) and the portable zip of that folder.
windows-installer: windows
	bash scripts/windows_packages $(BUILD_WIN)

# The Windows build's golden scripts under Wine (WIN_TESTS=all: the unit
# tests too, which builds every test program once more).
WIN_TESTS ?= golden
ifeq ($(WIN_TESTS),all)
WIN_TEST_TARGETS =
WIN_TEST_SELECT =
else
WIN_TEST_TARGETS = --target $(WIN_PROGRAMS) cantoria-reduced brisa_data voice_data
WIN_TEST_SELECT = -L golden
endif
test-windows: windows
	cmake -S . -B $(BUILD_WIN_TEST) -DCMAKE_TOOLCHAIN_FILE=$(WIN_TEST_TOOLCHAIN) $(WIN_CMAKE_FLAGS)
	cmake --build $(BUILD_WIN_TEST) -j $(JOBS) $(WIN_TEST_TARGETS)
	rm -rf $(BUILD_WIN_TEST)/Cantoria
	cmake --install $(BUILD_WIN_TEST) --prefix $(abspath $(BUILD_WIN_TEST))/Cantoria --strip
	bash scripts/windows_packages $(BUILD_WIN_TEST) $(if $(filter $(BUILD_WIN),$(BUILD_WIN_TEST)),,--64)
	JOBS=$(JOBS) bash scripts/run_windows_tests $(BUILD_WIN_TEST) $(WIN_TEST_SELECT)

# Every parser of outside input under libFuzzer's guided search for a bounded
# time (the test builds run the same targets with a fixed set of inputs).
test-fuzz: asan-build
	bash scripts/run_fuzzers $(BUILD_ASAN)/fuzz $(FUZZ_SECONDS)

# A longer search on its own, in a build of the fuzz programs alone.
fuzz: bootstrap
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCANTORIA_FUZZ=ON -DCANTORIA_BENCH=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets
	FUZZ_MIN_RATE=$(FUZZ_MIN_RATE) bash scripts/run_fuzzers $(BUILD_FUZZ)/fuzz $(FUZZ_LONG_SECONDS)

bench: build
	bash scripts/run_benchmarks $(BUILD)

# Letter-to-sound word accuracy of Brisa on the development lexicon, and how
# Brisa reads the development sentences.
accuracy: build
	bash scripts/g2p_accuracy $(BUILD)
	bash scripts/normalise_accuracy $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_WIN) build-win64
