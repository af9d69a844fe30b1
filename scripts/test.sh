#!/usr/bin/env bash
# Sets up the machine, builds and runs every test with ctest; then builds the
# whole tree again with AddressSanitizer and UndefinedBehaviorSanitizer into a
# folder of its own (no benchmarks, -O1) and runs every test there too. Each
# run sits under one virtual X display so that tests needing a display have
# one. Any sanitizer report, from a test or from a program a test starts,
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
BUILD_DIR="${BUILD_DIR:-build}"
SANITIZE_BUILD_DIR="${SANITIZE_BUILD_DIR:-$BUILD_DIR-sanitize}"
export QT_QPA_FONTDIR="${QT_QPA_FONTDIR:-/usr/share/fonts/truetype}"

bash scripts/setup.sh

# A compiler cache, when the machine has one, serves both builds.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

run_ctest() {
  local cmd=(ctest --output-on-failure -j "$(nproc)" --timeout 600)
  if [ -z "${DISPLAY:-}" ]; then
    (cd "$1" && xvfb-run -a -s "-screen 0 1280x1024x24" "${cmd[@]}")
  else
    (cd "$1" && "${cmd[@]}")
  fi
}

step() {
  echo
  echo "== $1 ($(date +%T), $((SECONDS / 60)) min $((SECONDS % 60)) s so far)"
}

step "build"
BUILD_DIR="$BUILD_DIR" bash scripts/build.sh "${launcher[@]}"
step "tests"
run_ctest "$BUILD_DIR"

step "sanitizer build"
BUILD_DIR="$SANITIZE_BUILD_DIR" bash scripts/build.sh "${launcher[@]}" \
  -DREDUDE_SANITIZE=address,undefined -DREDUDE_BENCHMARKS=OFF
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
run_ctest "$SANITIZE_BUILD_DIR" || status=$?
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
