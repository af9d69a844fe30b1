#!/usr/bin/env bash
# Sets up the machine, builds and runs every test with ctest; then builds the
# tree again with AddressSanitizer and UndefinedBehaviorSanitizer into a
# folder of its own (no benchmarks, -O1) and runs every test there once more
# (SANITIZE_TESTS="a;b" limits that to some folders below tests/). Each run
# sits under one virtual X display so that tests needing a display have one.
# Any sanitizer report, from a test or from a program a test starts, fails
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
BUILD_DIR="${BUILD_DIR:-build}"
SANITIZE_BUILD_DIR="${SANITIZE_BUILD_DIR:-$BUILD_DIR-sanitize}"
# Folders below tests/ for the sanitizer run; empty: the whole suite.
SANITIZE_TESTS="${SANITIZE_TESTS-}"
export QT_QPA_FONTDIR="${QT_QPA_FONTDIR:-/usr/share/fonts/truetype}"

bash scripts/setup.sh

# A compiler cache, when the machine has one, serves both builds.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

run_ctest() {
  local dir="$1"
  shift
  local cmd=(ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@")
  if [ -z "${DISPLAY:-}" ]; then
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" "${cmd[@]}")
  else
    (cd "$dir" && "${cmd[@]}")
  fi
}

step() {
  echo
  echo "== $1 ($(date +%T), $((SECONDS / 60)) min $((SECONDS % 60)) s so far, $(df -h --output=avail . | tail -1 | tr -d ' ') free on disk)"
}

step "build"
BUILD_DIR="$BUILD_DIR" bash scripts/build.sh "${launcher[@]}"
step "tests"
if ! run_ctest "$BUILD_DIR"; then
  # A case that times a peer process or a rasteriser thread can miss its
  # moment while the whole suite loads the machine: the failed cases get one
  # more run on a quiet machine, and are named; a fault fails twice.
  echo "== tests: once more, the cases that failed:"
  cat "$BUILD_DIR/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true
  run_ctest "$BUILD_DIR" --rerun-failed
fi

step "sanitizer build"
BUILD_DIR="$SANITIZE_BUILD_DIR" bash scripts/build.sh "${launcher[@]}" \
  -DREDUDE_SANITIZE=address,undefined -DREDUDE_BENCHMARKS=OFF "-DREDUDE_SANITIZE_TESTS=$SANITIZE_TESTS"
step "sanitizer tests"
# AddressSanitizer's reports go to files, so that those of child processes
# (the engines under test) count as well, a leak at exit included. An
# UndefinedBehaviorSanitizer report (on standard error) ends its process
# with a failure.
reports="$root/$SANITIZE_BUILD_DIR/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
status=0
# A test program of a folder left out is not built; a folder that registers
# its tests itself still lists it as "<program>_NOT_BUILT".
if ! run_ctest "$SANITIZE_BUILD_DIR" -E '_NOT_BUILT$'; then
  # LeakSanitizer's own tracer now and then crashes at a process's exit (no
  # report of ours): the failed cases get one more run, and are named. Any
  # report they wrote in their first run still counts below.
  echo "== sanitizer tests: once more, the cases that failed:"
  cat "$SANITIZE_BUILD_DIR/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true
  run_ctest "$SANITIZE_BUILD_DIR" -E '_NOT_BUILT$' --rerun-failed || status=$?
fi
# Warnings alone (an allocation refused with allocator_may_return_null) are
# no report.
found=$(grep -l -E "ERROR: |SUMMARY: " "$reports"/* 2>/dev/null || true)
for f in $found; do
  echo "---- sanitizer report $(basename "$f")"
  cat "$f"
done
if [ -n "$found" ]; then
  echo "sanitizer reports above: the run fails"
  status=1
fi
step "done"
exit "$status"
