#!/usr/bin/env bash
# frame_vs_peer.sh [rounds] [extra redude arguments]: the program's 3D frame
# as a player sees it beside Brutal Chess's (a Debian peer, `apt-get install
# brutalchess`; measured, never used by the build), each under its own Xvfb
# on llvmpipe with a 1024 x 768 view, one after the other in each round.
# Per program and round: frames per second from Mesa's GALLIUM_HUD=fps dump,
# the process's CPU (all its threads) and its peak resident set (VmHWM),
# over the same MEASURE seconds once WARMUP seconds have passed since its
# start (the board is up by then); then the median of the rounds.
# Environment: REDUDE (the program, default build/redude/redude), PEER
# (default /usr/games/brutalchess), WARMUP (15), MEASURE (15).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROUNDS="${1:-3}"
shift || true
REDUDE="${REDUDE:-build/redude/redude}"
PEER="${PEER:-/usr/games/brutalchess}"
WARMUP="${WARMUP:-15}"
MEASURE="${MEASURE:-15}"
export QT_QPA_FONTDIR="${QT_QPA_FONTDIR:-/usr/share/fonts/truetype}"
[ -x "$PEER" ] || { echo "no $PEER (apt-get install brutalchess)" >&2; exit 1; }
[ -x "$REDUDE" ] || { echo "no $REDUDE (scripts/build.sh)" >&2; exit 1; }
WORK="$(mktemp -d)"
trap '[ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
TICKS="$(getconf CLK_TCK)"

# CPU seconds of process PID so far (user and system, all threads).
cpu_of() { awk -v t="$TICKS" '{ print ($14 + $15) / t }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# run NAME SCREEN CMD...: one measured run; prints "NAME fps cpu_ms_per_frame
# hwm_mb cores" (cores: CPU seconds per second, nothing being played).
run() {
    local name="$1" screen="$2"
    shift 2
    local dir="$WORK/$name.$RANDOM"
    mkdir -p "$dir/hud" "$dir/home"
    # A fresh settings folder: the program's first start with its defaults.
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/home" GALLIUM_HUD=fps GALLIUM_HUD_DUMP_DIR="$dir/hud" \
        xvfb-run -a -s "-screen 0 ${screen}x24" \
        sh -c 'echo $$ > "$0"; exec "$@"' "$dir/pid" "$@" > "$dir/log" 2>&1 &
    local runner=$!
    local pid=""
    for _ in $(seq 100); do
        [ -s "$dir/pid" ] && pid="$(cat "$dir/pid")" && break
        sleep 0.1
    done
    [ -n "$pid" ] || { echo "$name: did not start" >&2; return 1; }
    sleep "$WARMUP"
    local lines0 cpu0 cpu1 lines1 hwm
    lines0="$( (wc -l < "$dir/hud/fps") 2>/dev/null || echo 0)"
    cpu0="$(cpu_of "$pid")"
    sleep "$MEASURE"
    cpu1="$(cpu_of "$pid")"
    lines1="$( (wc -l < "$dir/hud/fps") 2>/dev/null || echo 0)"
    hwm="$(awk '/^VmHWM/ { print $2 / 1024 }' "/proc/$pid/status" 2>/dev/null || echo 0)"
    # The program may ask before it ends; it is stopped after a moment.
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    if [ "$lines1" -le "$lines0" ]; then
        echo "$name: no frames in the measured span (see $dir/log)" >&2
        return 0
    fi
    # The dump's values of the measured span (one line per HUD period).
    sed -n "$((lines0 + 1)),${lines1}p" "$dir/hud/fps" |
        awk -v name="$name" -v c0="$cpu0" -v c1="$cpu1" -v span="$MEASURE" -v hwm="$hwm" '
            { sum += $1; n++ }
            END {
                fps = n ? sum / n : 0
                cpu = c1 - c0
                perFrame = fps > 0 ? cpu * 1000 / (fps * span) : 0
                printf "%s %.2f %.1f %.1f %.2f\n", name, fps, perFrame, hwm, cpu / span
            }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : 0 }'; }

: > "$WORK/results"
for r in $(seq "$ROUNDS"); do
    echo "round $r, load $(cut -d' ' -f1-3 /proc/loadavg)"
    run peer 1024x768 "$PEER" -z 1024x768 | tee -a "$WORK/results"
    # The control panel takes 166 pixels beside the 1024 x 768 view.
    run redude 1190x768 "$REDUDE" "$@" | tee -a "$WORK/results"
done
echo "median of $ROUNDS rounds: fps, CPU ms/frame, VmHWM MB, cores"
for name in peer redude; do
    printf "%s" "$name"
    for col in 2 3 4 5; do
        printf " %s" "$(awk -v n="$name" -v c="$col" '$1 == n { print $c }' "$WORK/results" | median)"
    done
    echo
done
