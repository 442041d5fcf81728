# A thin front end over the CMake presets in CMakePresets.json. The lines that start
# with "## " are what `make help` prints. Each target first installs the Debian packages
# it needs and this machine lacks (tools/setup), and building writes to standard error,
# so that `make run` in a pipe writes only what the program writes.

## make run PROG=numchain    build one program, then start it (numchain unless PROG says)
## make run ARGS=--trace     the same, with the program's options
## make answers              build the programs and the guide's answers, and test the answers
## make install PREFIX=dir   install the eight programs, their pages and the guide under dir
## make uninstall            remove again every file that make install installed
## make check                build, then run the plain test suite alone: seconds
## make test                 every test, plainly, under valgrind and the sanitizers; a short fuzz
##                           (minutes; a summary, or the whole output of what failed)
## make fuzz SECONDS=600     fuzz every program for that long, side by side
## make bench                time the adders on numbers of millions of digits, and the playground
## make tidy                 run clang-tidy with the checks of .clang-tidy over the sources
## make man                  make the manual pages in man/ again from the programs
## make playground           build the playground, build/playground/playground.html: one offline
##                           page that runs the eight programs on what is typed, step by step
## make package              build the Debian package, build/release/listexercises_*.deb
## make setup                install the Debian packages of every target above
## make build                build the eight programs alone, in build/release
## make clean                remove every build
## make help                 this list

# Builds and ctest use every core of the machine. The presets could only name a fixed
# number, so the number comes from here, as the environment that cmake and ctest read.
export CMAKE_BUILD_PARALLEL_LEVEL ?= $(shell nproc)
export CTEST_PARALLEL_LEVEL ?= $(shell nproc)

# The programs' names, from the one list of them.
PROGRAMS := $(shell awk '/^[^#]/ { print $$1 }' tools/programs.txt)
PROG ?= numchain
ARGS ?=
PREFIX ?= /usr/local
SECONDS ?= 600

.PHONY: help setup build run answers install uninstall check test fuzz bench tidy man playground package clean tested-build

help:
	@sed -n 's/^## //p' $(firstword $(MAKEFILE_LIST))

# Before anything is installed or built, so that a mistyped name costs nothing.
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifeq ($(and $(filter 1,$(words $(PROG))),$(filter $(PROGRAMS),$(PROG))),)
$(error PROG=$(PROG) is none of the programs: $(PROGRAMS))
endif
endif

setup:
	@tools/setup build man test fuzz tidy bench playground package >&2

# The programs alone need CMake, a compiler and libedit, nothing else.
build:
	@tools/setup build >&2
	@cmake --preset release >&2
	@cmake --build --preset release >&2

# Status 1 (the input ended early, or a stream failed) is not made a make error too: the
# program has said why on standard error already.
run:
	@tools/setup build >&2
	@cmake --preset release >&2
	@cmake --build --preset release --target $(PROG) >&2
	@./build/release/bin/$(PROG) $(ARGS) || { status=$$?; [ $$status -eq 1 ] || exit $$status; }

# The programs and the answers to the guide's exercises, in a build that needs no more
# than the programs do; then the answers' test.
answers:
	@tools/setup build >&2
	@cmake --workflow --preset answers >&2

install: build
	cmake --install build/release --prefix $(PREFIX)

# What the last `make install` installed, as build/release/install_manifest.txt lists it.
uninstall:
	tools/uninstall build/release

# The optimised build with its test suites, which check and fuzz both start from.
tested-build:
	@tools/setup test >&2
	@cmake --preset default >&2
	@cmake --build --preset default >&2

check: tested-build
	ctest --preset check

# Each workflow's output goes to a log; what stands on the screen is its summary, or the
# whole output of what failed.
test:
	@tools/setup test fuzz >&2
	@tools/run-logged build/test-default.log cmake --workflow --preset default
	@tools/run-logged build/test-asan.log cmake --workflow --preset asan
	$(MAKE) --no-print-directory fuzz SECONDS=5

# The plain build gives the seeds (its test suites' inputs); the fuzz build, the programs
# that AFL++ runs.
fuzz: tested-build
	@tools/setup fuzz >&2
	@cmake --preset fuzz >&2
	@cmake --build --preset fuzz >&2
	python3 tests/fuzz/fuzz.py $(SECONDS)

# The playground's page is timed in headless Chromium against the native programs.
bench: build playground
	@tools/setup bench >&2
	python3 tools/bench.py build/release/bin
	/usr/bin/python3 tools/bench_playground.py build/playground/playground.html build/release/bin

# The plain build's compile commands tell clang-tidy how each source is compiled; the
# project's own sources only, on every core.
tidy: tested-build
	@tools/setup tidy >&2
	run-clang-tidy -p build/default -quiet -j $(CMAKE_BUILD_PARALLEL_LEVEL) '/(adders|console|converters|stack|trace|trace/page|tests|docs/answers|bench)/[^/]*\.cpp$$'

man: build
	@tools/setup man >&2
	tools/manpages write build/release/bin

# The programs compiled to WebAssembly by emscripten, in one page.
playground:
	@tools/setup playground >&2
	@cmake --preset playground >&2
	@cmake --build --preset playground >&2
	@echo build/playground/playground.html >&2

package:
	@tools/setup package >&2
	@cmake --workflow --preset package >&2
	@ls build/release/listexercises_*.deb

clean:
	rm -rf build
