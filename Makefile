# A thin front end over the CMake presets in CMakePresets.json.
#
#   make run PROG=numchain   build, then start one program
#   make test                build and run every test, plainly and under the sanitizers
#   make bench               time the adders on numbers of millions of digits
#   make install PREFIX=dir  install the eight programs into dir/bin

PROG ?= numchain
PREFIX ?= /usr/local

.PHONY: build run test bench install clean

# Build output goes to standard error, so that `make run` in a pipe writes only what the
# program writes.
build:
	@cmake --preset default >&2
	@cmake --build --preset default >&2

run: build
	@./build/default/bin/$(PROG)

test:
	cmake --workflow --preset default
	cmake --workflow --preset asan

bench: build
	python3 tools/bench.py

install: build
	cmake --install build/default --prefix $(PREFIX)

clean:
	rm -rf build
