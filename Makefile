# A thin front end over the CMake presets in CMakePresets.json. The lines that start
# with "## " are what `make help` prints. Each target first installs the Debian packages
# it needs and this machine lacks (tools/setup), and building writes to standard error,
# so that `make run` in a pipe writes only what the program writes.

## make run PROG=numchain    build one program, then start it (numchain unless PROG says)
## make install PREFIX=dir   install the eight programs and their pages under dir
## make check                build, then run the plain test suite alone: seconds
## make test                 every test, plainly, under valgrind and the sanitizers; a short fuzz
## make fuzz SECONDS=600     fuzz every program for that long, side by side
## make bench                time the adders on numbers of millions of digits
## make tidy                 run clang-tidy with the checks of .clang-tidy over the sources
## make man                  make the manual pages in man/ again from the programs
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
PREFIX ?= /usr/local
SECONDS ?= 600

.PHONY: help setup build run install check test fuzz bench tidy man package clean tested-build

help:
	@sed -n 's/^## //p' $(firstword $(MAKEFILE_LIST))

# Before anything is installed or built, so that a mistyped name costs nothing.
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifeq ($(and $(filter 1,$(words $(PROG))),$(filter $(PROGRAMS),$(PROG))),)
$(error PROG=$(PROG) is none of the programs: $(PROGRAMS))
endif
endif

setup:
	@tools/setup build man test fuzz tidy bench package >&2

# The programs alone need CMake, a compiler and libedit, nothing else.
build:
	@tools/setup build >&2
	@cmake --preset release >&2
	@cmake --build --preset release >&2

run:
	@tools/setup build >&2
	@cmake --preset release >&2
	@cmake --build --preset release --target $(PROG) >&2
	@./build/release/bin/$(PROG)

install: build
	cmake --install build/release --prefix $(PREFIX)

# The optimised build with its test suites, which check and fuzz both start from.
tested-build:
	@tools/setup test >&2
	@cmake --preset default >&2
	@cmake --build --preset default >&2

check: tested-build
	ctest --preset check

test:
	@tools/setup test fuzz >&2
	cmake --workflow --preset default
	cmake --workflow --preset asan
	$(MAKE) --no-print-directory fuzz SECONDS=5

# The plain build gives the seeds (its test suites' inputs); the fuzz build, the programs
# that AFL++ runs.
fuzz: tested-build
	@tools/setup fuzz >&2
	@cmake --preset fuzz >&2
	@cmake --build --preset fuzz >&2
	python3 tests/fuzz/fuzz.py $(SECONDS)

bench: build
	@tools/setup bench >&2
	python3 tools/bench.py build/release/bin

# The plain build's compile commands tell clang-tidy how each source is compiled; the
# project's own sources only, on every core.
tidy: tested-build
	@tools/setup tidy >&2
	run-clang-tidy -p build/default -quiet -j $(CMAKE_BUILD_PARALLEL_LEVEL) '/(adders|console|converters|stack|trace|tests|docs/answers|bench)/[^/]*\.cpp$$'

man: build
	@tools/setup man >&2
	tools/manpages write build/release/bin

package:
	@tools/setup package >&2
	@cmake --workflow --preset package >&2
	@ls build/release/listexercises_*.deb

clean:
	rm -rf build
