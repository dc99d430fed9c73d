#!/usr/bin/env bash
# The game itself in a real X window, driven by X mouse events: what the window shows must be
# exactly what the headless runner shows for the same clicks, QUIT must write the same settings
# record, and a closed window must keep the settings as QUIT does.
#
# A whole game against the computer is played in the window too: the computer opens, the human
# side saves the position and answers with a move that next_move works out from the saved file,
# and the final board and texts must be those of the same game in the headless runner.
#
# usage: game_window_test.sh quorvinta quorvinta-headless next_move FIXTURE_DIR
set -uo pipefail

usage="usage: game_window_test.sh quorvinta quorvinta-headless next_move FIXTURE_DIR"
game=${1:?$usage}
runner=${2:?$usage}
next_move=${3:?$usage}
fixtures=${4:?$usage}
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

source "$(dirname "$0")/x_server.sh"
start_x_server 1280x1024
export SDL_AUDIODRIVER=dummy QV_SCALE=1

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
# The main menu waiting for a click, with the clock redrawn every second, costs next to nothing.
cpu_before=$(awk '{print $14 + $15}' "/proc/$game_pid/stat")
sleep 3
cpu_after=$(awk '{print $14 + $15}' "/proc/$game_pid/stat")
idle=$(awk -v t=$((cpu_after - cpu_before)) -v hz="$(getconf CLK_TCK)" \
  'BEGIN {printf "%.1f", 100 * t / hz / 3}')
echo "idle CPU of the game's main menu at 1x over 3 s: ${idle}% of one core"
awk -v p="$idle" 'BEGIN {exit !(p <= 5)}' || fail "the idle main menu costs ${idle}% of a core"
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

# ---- A whole game against the computer (skill level 1, the computer first, from a setup file
# that leaves few moves).
mkdir -p "$work/game_headless" "$work/game_window"
cp "$fixtures"/QUORVINT.TMP "$fixtures"/*.QBS "$work/game_headless/"
cp "$fixtures"/QUORVINT.TMP "$fixtures"/*.QBS "$work/game_window/"
start_game "$work/game_window"
click 354 450  # START in the main menu
click 34 450   # START in the game menu: the computer thinks and moves
click 482 450  # SAVE, taken as soon as the human's turn begins
for _ in $(seq 50); do
  [ -s "$work/game_window/SAVEGAME.QRV" ] && break
  sleep 0.1
done
[ -s "$work/game_window/SAVEGAME.QRV" ] || fail "SAVE during the human's turn wrote nothing"
read -r move_x move_y < <("$next_move" "$work/game_window/SAVEGAME.QRV") ||
  fail "next_move could not read the saved game"
[ "$move_x" != none ] || fail "the human has no move after the computer's opening"
cell_x=$((24 + 38 * (move_x - 1) + 28))
cell_y=$((4 + 19 * move_y))
xdotool mousemove $((win_x + cell_x)) $((win_y + cell_y))
sleep 0.3
click "$cell_x" "$cell_y"
cat >"$work/game_headless/script" <<SCRIPT
args x
wait 200
click 354 450
wait 100
click 34 450
wait 1500
click 482 450
wait 100
move $cell_x $cell_y
wait 50
click $cell_x $cell_y
wait 6000
shot over.png
SCRIPT
(cd "$work/game_headless" && "$runner" script >/dev/null) || fail "the headless runner failed"
cmp -s "$work/game_headless/SAVEGAME.QRV" "$work/game_window/SAVEGAME.QRV" ||
  fail "the window's game saved another position than the headless runner's"
board_and_text "$work/game_headless/over.png" "$work/headless_over.rgb"

# Both sides now have no move: two two-second forfeit messages, then the game is over. The
# pointer goes to the button bar (left out of the comparison) once the game is over.
sleep 4
same=
for _ in $(seq 40); do
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended during play"
  xdotool mousemove $((win_x + 320)) $((win_y + 470))
  sleep 0.25
  import -window root -crop "640x480+$win_x+$win_y" +repage "$work/game_window/over.png" ||
    fail "no screenshot"
  board_and_text "$work/game_window/over.png" "$work/window_over.rgb"
  if cmp -s "$work/headless_over.rgb" "$work/window_over.rgb"; then
    same=yes
    break
  fi
done
[ -n "${QV_KEEP:-}" ] && cp "$work/game_headless/over.png" "$QV_KEEP/headless_over.png" &&
  cp "$work/game_window/over.png" "$QV_KEEP/window_over.png"
[ -n "$same" ] || fail "the game over screen differs from the headless runner's"
click 320 300  # either button ends the game over wait
click 546 450  # QUIT in the game menu
click 546 450  # QUIT in the main menu
wait_end
echo "a whole game against the computer: ok (human move $move_x $move_y)"
echo "PASS"
