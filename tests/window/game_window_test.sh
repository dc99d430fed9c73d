#!/usr/bin/env bash
# The game itself in a real X window, driven by X mouse events: what the window shows must be
# exactly what the headless runner shows for the same clicks, QUIT must write the same settings
# record, and a closed window must keep the settings as QUIT does.
#
# usage: game_window_test.sh path/to/quorvinta path/to/quorvinta-headless
set -uo pipefail

game=${1:?usage: game_window_test.sh quorvinta quorvinta-headless}
runner=${2:?usage: game_window_test.sh quorvinta quorvinta-headless}
work=$(mktemp -d)
game_pid=
xvfb_pid=
watchdog_pid=

cleanup() {
  [ -n "$watchdog_pid" ] && kill "$watchdog_pid" 2>/dev/null
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: the test took longer than two minutes"; exit 1' TERM
# The watchdog's output goes nowhere, so that a sleep left behind holds no pipe of the caller's.
(
  sleep 120
  kill -TERM $$
) >/dev/null 2>&1 &
watchdog_pid=$!

fail() {
  echo "FAIL: $*"
  [ -s "$work/err" ] && grep -v '^ALSA lib' "$work/err" | head -20
  exit 1
}

for tool in Xvfb xdotool xwininfo import convert cmp; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/bootstrap installs it)"
done

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy QV_SCALE=1
export ASAN_OPTIONS=detect_leaks=0

# Starts the game in directory $1 and finds its window's screen position: win_x, win_y.
start_game() {
  xdotool mousemove 0 0
  (cd "$1" && exec "$game" x >"$work/out" 2>"$work/err") &
  game_pid=$!
  wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quorvinta$' | head -1)
  [ -n "$wid" ] || fail "no window"
  local info
  info=$(xwininfo -id "$wid")
  win_x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  win_y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  [ "$(awk '/Width:/ {print $2}' <<<"$info")" = 640 ] || fail "the window is not 640 wide"
  sleep 0.5
}

click() {  # screen pixel x y of the game
  xdotool mousemove $((win_x + $1)) $((win_y + $2)) click 1
  sleep 0.4
}

wait_end() {
  for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
  wait "$game_pid"
  local status=$?
  game_pid=
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
}

# The board and the three text lines (rows 0-415): the button bar below holds the pointer and
# the clock, which follow real time.
board_and_text() {  # png -> raw rgb
  convert "$1" -crop 640x416+0+0 +repage -depth 8 "rgb:$2"
}

mkdir -p "$work/headless" "$work/window"
cat >"$work/headless/script" <<'SCRIPT'
args x
wait 300
click 98 450
wait 500
shot game.png
click 546 450
wait 100
SCRIPT
(cd "$work/headless" && "$runner" script >/dev/null) || fail "the headless runner failed"

start_game "$work/window"
click 98 450  # GAME: Standard -> Multi level interactive
sleep 0.3
import -window root -crop "640x480+$win_x+$win_y" +repage "$work/window/game.png" ||
  fail "no screenshot"
board_and_text "$work/headless/game.png" "$work/headless.rgb"
board_and_text "$work/window/game.png" "$work/window.rgb"
[ -n "${QV_KEEP:-}" ] && cp "$work/headless/game.png" "$QV_KEEP/headless.png" && cp "$work/window/game.png" "$QV_KEEP/window.png"
cmp -s "$work/headless.rgb" "$work/window.rgb" ||
  fail "the window does not show what the headless runner shows after a click on GAME"
echo "click on GAME: ok"

click 546 450  # QUIT
wait_end
cmp -s "$work/headless/QUORVINT.TMP" "$work/window/QUORVINT.TMP" ||
  fail "QUIT wrote $(od -An -tx1 "$work/window/QUORVINT.TMP")"
echo "QUIT: ok"

# Closing the window keeps the settings: LEVEL once, then the window goes (SIGTERM reaches SDL
# as the same quit request that closing the window sends).
start_game "$work/window"
click 226 450
kill -TERM "$game_pid"
wait_end
level=$(od -An -tx1 -j4 -N2 "$work/window/QUORVINT.TMP" | tr -d ' ')
[ "$level" = 0200 ] || fail "the closed window kept skill level bytes $level, not 02 00"
echo "closing the window: ok"
echo "PASS"
