#!/usr/bin/env bash
# A learner's use after free in numchain's chain, tests/learner_release.cpp, built as a
# learner builds it and run as the guide says: each row must catch the read of the freed
# node. Usage: learning_build_test.sh C++-COMPILER SOURCE-FOLDER WORK-FOLDER
set -u
cxx=$1
source=$2
work=$3
mkdir -p "$work"

# compiler | flags | run under | what must be seen
rows=(
    "$cxx|-g -fsanitize=address||ERROR: AddressSanitizer: heap-use-after-free"
    "$cxx|-g|valgrind -q --error-exitcode=86|Invalid read of size 8"
    # Even an optimised build leaves the pool out under AddressSanitizer: g++ says so by
    # __SANITIZE_ADDRESS__, clang++ by __has_feature(address_sanitizer).
    "$cxx|-O2 -DNDEBUG -fsanitize=address||ERROR: AddressSanitizer: heap-use-after-free"
    "clang++|-O2 -DNDEBUG -fsanitize=address||ERROR: AddressSanitizer: heap-use-after-free"
)

failures=0
row=0
for line in "${rows[@]}"; do
    IFS='|' read -r compiler flags runner expected <<<"$line"
    row=$((row + 1))
    label="$compiler $flags${runner:+, run under ${runner%% *}}"
    if ! command -v "$compiler" >/dev/null; then
        echo "skipped: $label: no $compiler here"
        continue
    fi
    program="$work/learner_release_$row"
    # $flags and $runner unquoted: each is several words
    if ! "$compiler" -std=c++17 $flags -I "$source/adders" "$source/tests/learner_release.cpp" -o "$program"; then
        echo "FAILED: $label: does not build"
        failures=$((failures + 1))
        continue
    fi
    written=$($runner "$program" 2>&1)
    status=$?
    if [[ $status -ne 0 && $written == *"$expected"* ]]; then
        echo "caught: $label: $expected"
    else
        echo "FAILED: $label: status $status, and no \"$expected\" in what it wrote:"
        echo "$written"
        failures=$((failures + 1))
    fi
done
exit $((failures != 0))
