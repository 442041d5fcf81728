# A thin front end over the CMake presets in CMakePresets.json. The lines that start
# with "## " are what `make help` prints. Each target first checks that the Debian
# packages it needs are installed (tools/setup, which alone needs root), and building
# writes to standard error, so that `make run` in a pipe writes only what the program
# writes.

## make run PROG=numchain    build one program, then start it (numchain unless PROG says)
## make run ARGS=--trace     the same, with the program's options
## make build                build the eight programs, in build/release/bin
## make answers              build the programs and the guide's answers, and test the answers
## make install PREFIX=dir   install the eight programs, their pages and the guide under dir
## make uninstall            remove again every file that make install installed
## make package              build the Debian package, build/release/listexercises_*.deb
## make playground           build the playground, build/playground/playground.html: one offline
##                           page that runs the eight programs on what is typed, step by step
##
## make check                build, then the plain suite without the memcheck runs, the
##                           browser and the scratch builds: seconds
## make test                 every test: the plain suite with memcheck and the browser,
##                           the suite under ASan and UBSan, a short fuzz (minutes)
## make fuzz SECONDS=600     fuzz every program for that long, side by side
## make bench                time the adders on numbers of millions of digits, and the playground
## make tidy                 run clang-tidy with the checks of .clang-tidy over the sources
## make man                  make the manual pages in man/ again from the programs
## make clean                remove every build
##
## sudo make setup           install the Debian packages of every target above (as root)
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
	@sed -n 's/^## \{0,1\}//p' $(firstword $(MAKEFILE_LIST))

# Root in a tree that another user owns would leave root's files in build/, which the
# owner's next make could not write. Only the packages need root, and tools/setup installs
# them; make setup and make help write nothing here.
TREE_OWNER := $(shell stat -c %U $(dir $(firstword $(MAKEFILE_LIST))))
ifeq ($(shell id -u),0)
ifneq ($(TREE_OWNER),root)
ifneq ($(filter-out setup help,$(or $(MAKECMDGOALS),help)),)
$(error as root in $(TREE_OWNER)'s tree, make would leave files here that $(TREE_OWNER) cannot write. Install the packages as root with `sudo tools/setup build test` (or `sudo make setup` for every target), then run make as $(TREE_OWNER))
endif
endif
endif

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
	@tools/quiet-build release

# A program that fails fails make too, which names its status ("Error 1"), so that a
# script sees it.
run:
	@tools/setup build >&2
	@tools/quiet-build release --target $(PROG)
	@./build/release/bin/$(PROG) $(ARGS)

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
	@tools/quiet-build default

check: tested-build
	@tools/run-logged build/check.log ctest --preset check

# Each step's output goes to a log; what stands on the screen is what runs, how long it
# took the last time, its summary, or the failing tests with their own output first.
test:
	@tools/setup test fuzz >&2
	@tools/test-everything 5

# The plain build gives the seeds (its test suites' inputs); the fuzz build, the programs
# that AFL++ runs.
fuzz: tested-build
	@tools/setup fuzz >&2
	@tools/quiet-build fuzz
	@python3 tests/fuzz/fuzz.py $(SECONDS)

# The playground's page is timed in headless Chromium against the native programs.
bench: build playground
	@tools/setup bench >&2
	python3 tools/bench.py build/release/bin
	/usr/bin/python3 tools/bench_playground.py build/playground/playground.html build/release/bin

# The plain build's compile commands tell clang-tidy how each source is compiled; the
# project's own sources only, on every core. What it writes goes to a log; a finding is
# shown whole.
tidy: tested-build
	@tools/setup tidy >&2
	@tools/run-logged build/tidy.log run-clang-tidy -p build/default -quiet -j $(CMAKE_BUILD_PARALLEL_LEVEL) \
	  '/(adders|console|converters|stack|trace|trace/page|tests|docs/answers|bench)/[^/]*\.cpp$$'

man: build
	@tools/setup man >&2
	tools/manpages write build/release/bin

# The programs compiled to WebAssembly by emscripten, in one page.
playground:
	@tools/setup playground >&2
	@tools/quiet-build playground
	@echo build/playground/playground.html >&2

package:
	@tools/setup package >&2
	@cmake --workflow --preset package >&2
	@ls build/release/listexercises_*.deb

clean:
	rm -rf build
