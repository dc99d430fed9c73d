#!/usr/bin/env bash
# What the game costs the machine in a real window: on a private Xvfb screen at 2x (1280x960),
# CPU time from /proc/PID/stat while the main menu waits, while a human turn waits with the
# pointer still, while the pointer moves over the board without a pause, and in demo mode; the
# resident memory and thread count in the main menu, after a game and after the demo; and the
# time from exec to the first presented main menu; and a host of a remote game while it waits.
#
# usage: bench/window_cost.sh path/to/quorvinta [SECONDS]   (each CPU figure over SECONDS, 30)
set -uo pipefail

game=${1:?usage: window_cost.sh path/to/quorvinta [SECONDS]}
seconds=${2:-30}
game=$(realpath "$game")
work=$(mktemp -d)
game_pid=
xvfb_pid=

cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

source "$(dirname "$0")/../tests/window/x_server.sh"
start_x_server 1600x1200
export SDL_AUDIODRIVER=dummy QV_SCALE=2
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
memory() {
  awk '/^VmRSS/ {rss = $2} /^Threads/ {t = $2} END {printf "%.1f MB resident, %d threads", rss / 1024, t}' \
    "/proc/$game_pid/status"
}

# The CPU share of one core over $seconds while "$@" runs (nothing when no command is given).
measure() {
  local what=$1 before after helper=
  shift
  before=$(cpu_ticks)
  if [ $# -gt 0 ]; then
    "$@" &
    helper=$!
  fi
  sleep "$seconds"
  after=$(cpu_ticks)
  [ -n "$helper" ] && kill "$helper" 2>/dev/null && wait "$helper" 2>/dev/null
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v w="$what" \
    'BEGIN {printf "%-40s %6.2f%% of a core\n", w, 100 * t / hz / s}'
}

click() {  # screen pixel x y of the game, at 2x
  xdotool mousemove $((win_x + 2 * $1 + 1)) $((win_y + 2 * $2 + 1)) click 1
  sleep 0.5
}

# Moves the X pointer over the board for as long as it runs: a step every 10 ms, round a circle.
sweep() {
  local i=0 x y
  while :; do
    x=$(awk -v i=$i -v cx=$((win_x + 640)) 'BEGIN {printf "%d", cx + 300 * cos(i / 40)}')
    y=$(awk -v i=$i -v cy=$((win_y + 400)) 'BEGIN {printf "%d", cy + 300 * sin(i / 40)}')
    xdotool mousemove "$x" "$y"
    i=$((i + 1))
    sleep 0.01
  done
}

# ---- start-up: exec to the first presented main menu, the first screen with the program's
# pointer on it (QV_TIMING reports it; each line of standard error is stamped as it comes)
xdotool mousemove 0 0
cd "$work"
stamp_lines() { while IFS= read -r line; do echo "$(date +%s%N) $line"; done; }
start_ns=$(date +%s%N)
QV_TIMING=1 "$game" x 2> >(stamp_lines >"$work/err") >/dev/null &
game_pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quorvinta$' | head -1)
[ -n "$wid" ] || fail "no window"
info=$(xwininfo -id "$wid")
win_x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
win_y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
sleep 2
first_menu=$(awk -v s="$start_ns" '/first screen was shown/ {printf "%.0f", ($1 - s) / 1e6; exit}' \
  "$work/err")
echo "start-up to the first presented main menu: ${first_menu} ms from exec"
echo "main menu: $(memory)"

measure "idle main menu"
xdotool mousemove $((win_x + 640)) $((win_y + 400))
sleep 1
measure "main menu, pointer moving over the board" sweep

click 354 450  # START: the game menu
click 34 450   # START: a new game, the human moves first
xdotool mousemove $((win_x + 640)) $((win_y + 400))
sleep 1
measure "human turn, pointer still"
measure "human turn, pointer moving over the board" sweep
click 546 450  # QUIT the game
click 546 450  # QUIT the game menu
echo "after a game: $(memory)"

for _ in 1 2 3; do click 146 450; done  # MODE three times: demo mode
click 354 450                           # START: the demo
xdotool mousemove $((win_x + 640)) $((win_y + 400))
measure "demo mode"
echo "after ${seconds} s of demo: $(memory)"

# ---- remote play: a host waiting for its guest, then waiting while the guest's turn lasts, with
# a mosquitto of its own on a free loopback port (stopped by its pid when the script ends)
kill "$game_pid" 2>/dev/null && wait "$game_pid"
game_pid=
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" >"$work/broker.conf"
mosquitto -c "$work/broker.conf" >"$work/broker.log" 2>&1 &
broker_pid=$!
guest_pid=
trap 'kill $guest_pid $broker_pid 2>/dev/null; cleanup' EXIT
sleep 0.5
mkdir -p "$work/host" "$work/guest"
cd "$work/host"
"$game" x --remote="mqtt://127.0.0.1:$port" --code=QV-0000-0000-0001 2>/dev/null &
game_pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$game_pid" --name '^Quorvinta$' | head -1)
[ -n "$wid" ] || fail "no window for the host"
info=$(xwininfo -id "$wid")
win_x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
win_y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
sleep 2
for _ in 1 2; do click 146 450; done  # MODE twice: 2 Player remote
click 354 450                         # START: the game menu
click 34 450                          # START: host, and wait for the guest
xdotool mousemove $((win_x + 640)) $((win_y + 400))
sleep 1
measure "remote host waiting for its guest"
cd "$work/guest"
"$game" x --remote="mqtt://127.0.0.1:$port" --join=QV-0000-0000-0001 2>/dev/null &
guest_pid=$!
sleep 3
[ -f "$work/guest/QUORVINT.RMT" ] || fail "the guest did not join"
# The host moves first; its move is made, and the guest's turn begins.
click 280 156  # cell (7, 8), a legal first move of layout 1
xdotool mousemove $((win_x + 640)) $((win_y + 400))
sleep 1
measure "remote host during the other's turn"
echo "remote host: $(memory)"
