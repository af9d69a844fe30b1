#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test with ctest. The whole run
# sits under one virtual X display so that tests needing a display have one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
cd "$BUILD_DIR"
export QT_QPA_FONTDIR="${QT_QPA_FONTDIR:-/usr/share/fonts/truetype}"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure -j "$(nproc)" --timeout 600
else
  exec ctest --output-on-failure -j "$(nproc)" --timeout 600
fi
