#!/usr/bin/env bash
# Sets up the machine, builds, and starts the game; the arguments go to redude
# (for example --program-folder DIR, --script FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/redude/redude "$@"
