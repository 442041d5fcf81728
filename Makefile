# A thin front end over the CMake presets in CMakePresets.json.
#
#   make setup               install the Debian packages this machine lacks (run and
#                            test do it first)
#   make run PROG=numchain   build, then start one program
#   make test                build and run every test, plainly and under the sanitizers,
#                            then fuzz each program for a few seconds
#   make fuzz SECONDS=600    fuzz every program for that long, side by side
#   make bench               time the adders on numbers of millions of digits
#   make tidy                run clang-tidy with the checks of .clang-tidy over the sources
#   make install PREFIX=dir  install the eight programs into dir/bin

PROG ?= numchain
PREFIX ?= /usr/local
SECONDS ?= 600

.PHONY: setup build run test fuzz bench tidy install clean

setup:
	@tools/setup >&2

# Build output goes to standard error, so that `make run` in a pipe writes only what the
# program writes.
build: setup
	@cmake --preset default >&2
	@cmake --build --preset default >&2

run: setup
	@cmake --preset default >&2
	@cmake --build --preset default --target $(PROG) >&2
	@./build/default/bin/$(PROG)

test: setup
	cmake --workflow --preset default
	cmake --workflow --preset asan
	$(MAKE) --no-print-directory fuzz SECONDS=5

# The plain build gives the seeds (its test suites' inputs); the fuzz build, the programs
# that AFL++ runs.
fuzz: build
	@cmake --preset fuzz >&2
	@cmake --build --preset fuzz >&2
	python3 tests/fuzz/fuzz.py $(SECONDS)

bench: build
	python3 tools/bench.py

# The plain build's compile commands tell clang-tidy how each source is compiled; the
# project's own sources only, four at a time.
tidy: build
	run-clang-tidy -p build/default -quiet -j 4 '/(adders|console|converters|stack|tests)/[^/]*\.cpp$$'

install: build
	cmake --install build/default --prefix $(PREFIX)

clean:
	rm -rf build
