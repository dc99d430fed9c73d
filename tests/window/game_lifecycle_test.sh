#!/usr/bin/env bash
# How the game in a real X window starts and ends when things go wrong: a stop signal while a
# start-up error message waits leaves the user's settings file alone; without a display the game
# says that it needs graphics and ends with status 1; a lost connection to the display keeps the
# settings as closing the window does, says so on stderr and ends with status 1.
#
# usage: game_lifecycle_test.sh quorvinta quorvinta-headless
set -uo pipefail

usage="usage: game_lifecycle_test.sh quorvinta quorvinta-headless"
game=${1:?$usage}
runner=${2:?$usage}

source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"
start_watchdog 240 "four minutes"
need_tools Xvfb xdotool xwininfo import convert cmp od

start_x_server 1280x1024
export SDL_AUDIODRIVER=dummy QV_SCALE=1

# A settings record nobody would get from the defaults: "Multi level interactive", two players,
# skill level 3, player 2 first, 30 seconds, layout 1, wrap rule on.
record='\x02\x00\x02\x00\x03\x00\xff\xff\x1e\x001           \xff\xff'

# ---- SIGTERM while a start-up error waits for a click: the settings have not been read yet, so
# the hand-made settings file stays as it was, byte for byte.
for dir in err_headless err_window; do
  mkdir -p "$work/$dir/QUORVINT.CLR"  # a directory: opening it fails before the settings are read
  printf "$record" >"$work/$dir/QUORVINT.TMP"
done
printf 'args x\nwait 500\nshot error.png\n' >"$work/err_headless/script"
(cd "$work/err_headless" && "$runner" script >/dev/null) || fail "the headless runner failed"
start_game "$work/err_window" x
wait_like "$work/err_headless/error.png" 640x8+0+392 "no start-up error on the status line"
signal_own TERM "$game_pid"
wait_end
cmp -s <(printf "$record") "$work/err_window/QUORVINT.TMP" ||
  fail "a stop during the start-up error wrote $(od -An -tx1 "$work/err_window/QUORVINT.TMP")"
echo "a stop while a start-up error waits: ok"

# ---- No display, and no video driver asked for: SDL's invisible fallback offers no screen mode.
mkdir -p "$work/no_display"
(cd "$work/no_display" &&
  timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "$game" x \
    >"$work/out" 2>"$work/err")
status=$?
[ "$status" -eq 1 ] || fail "without a display the game ended with status $status, not 1"
grep -qx 'Quorvinta requires EGA/VGA graphics.' "$work/out" ||
  fail "without a display the game said: $(cat "$work/out")"
[ -z "$(ls -A "$work/no_display")" ] || fail "without a display the game made files"
# The probe of the display servers that are not there says nothing of its own.
[ "$(cat "$work/err")" = "quorvinta: no display could be opened" ] ||
  fail "without a display the terminal got: $(head -5 "$work/err")"
echo "no display: ok"

# ---- The X server goes away in the main menu, after LEVEL: the settings are kept.
mkdir -p "$work/lost_headless" "$work/lost_window"
printf 'args x\nwait 300\nclick 226 450\nwait 200\nshot level.png\n' >"$work/lost_headless/script"
(cd "$work/lost_headless" && "$runner" script >/dev/null) || fail "the headless runner failed"
start_game "$work/lost_window" x
click 226 450  # LEVEL: 1 -> 2
wait_like "$work/lost_headless/level.png" 640x8+0+408 "LEVEL did not show the next level"
signal_own TERM "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
wait_end 1
grep -q 'quorvinta: the connection to the display was lost' "$work/err" ||
  fail "nothing said the display was lost"
expect_skill_level_2 "$work/lost_window/QUORVINT.TMP" "the lost display"
echo "a lost display: ok"
echo "PASS"
