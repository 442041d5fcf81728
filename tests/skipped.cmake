# The command of a test that cannot run here: it says why, and ctest, which looks for
# "skipped: " in its output, counts it as skipped. Under CI=true it fails instead: CI must
# run every test.
#
#   cmake -DREASON="valgrind not found" -P tests/skipped.cmake
if("$ENV{CI}" STREQUAL "true")
  message(FATAL_ERROR "not run, ${REASON}: under CI every test must run")
endif()
message("skipped: ${REASON}")
