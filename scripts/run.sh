#!/usr/bin/env bash
# Sets up the machine, builds, and starts the most complete program there is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
PROG=build/redude
if [ -x "$PROG/redude" ]; then
  exec "$PROG/redude" "$@"
fi
# Until the game window exists: the 2008 UCI engine on this terminal.
echo "run: the game window is not built yet; starting the BrannicSloam UCI engine (type 'uci', 'quit')." >&2
cd "$PROG/Engines/BrannicSloam"
exec ./BrannicSloam "$@"
