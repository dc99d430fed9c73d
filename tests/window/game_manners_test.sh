#!/usr/bin/env bash
# The game's manners in a real X window where no sound device exists: start-up to the first
# screen within LIMIT_MS (on an idle machine; stretched by as much as the machine's other work
# slows a fixed piece of work at the time) and without a word on the terminal, a silent beep, the
# middle button as both buttons (a move on level 3), F12's screenshot equal to the headless
# runner's shot, and a session recorded with --record that the headless runner replays to the
# same saved game.
#
# usage: game_manners_test.sh quorvinta quorvinta-headless LIMIT_MS
set -uo pipefail

usage="usage: game_manners_test.sh quorvinta quorvinta-headless LIMIT_MS"
game=${1:?$usage}
runner=${2:?$usage}
limit_ms=${3:?$usage}

source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"
start_watchdog 200 "200 seconds"
# Every line on the terminal is one too many here, ALSA's too: fail shows them all.
err_noise=
need_tools Xvfb xdotool xwininfo import convert cmp file

start_x_server 1280x1024
export QV_SCALE=1
# No sound device: SDL finds neither a sound server nor an ALSA card.
unset SDL_AUDIODRIVER AUDIODEV
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
: >"$ALSA_CONFIG_PATH"

# Multi level interactive, two players.
record='\x02\x00\x02\x00\x01\x00\x00\x00\x00\x001           \x00\x00'

# How many times longer than its own CPU time a fixed piece of work takes right now: 1 on an
# idle machine, about 2 where every core has another job that wants all of it. Measured just
# before each start, it says how much the machine's other work stretches that start; the load
# average would say it a minute late.
slowdown() {
  local TIMEFORMAT='%R %U %S' times
  times=$({ time awk 'BEGIN {for (i = 0; i < 3000000; i++) s += i}'; } 2>&1)
  awk -v t="$times" 'BEGIN {split(t, f, " "); cpu = f[2] + f[3]
    r = cpu > 0 ? f[1] / cpu : 1; printf "%.2f", r < 1 ? 1 : r}'
}
first_screen_line() { grep -q "first screen" "$work/err"; }

# ---- Start-up: the time until the main menu is shown, against LIMIT_MS stretched by the slowdown
# measured just before, the best of five starts (the machine may be busy with other work),
# measured by the game from its start and by this script from the launch.
mkdir -p "$work/start"
best= best_allowed=
for _ in 1 2 3 4 5; do
  : >"$work/err"
  stretch=$(slowdown)
  launched=$(date +%s%N)
  (cd "$work/start" && QV_TIMING=1 exec "$game" x >"$work/out" 2>"$work/err") &
  game_pid=$!
  wait_for 30 first_screen_line
  seen=$(date +%s%N)
  line=$(grep "first screen" "$work/err") || fail "no first screen within 30 seconds"
  inside=$(sed 's/.* shown \([0-9]*\) ms.*/\1/' <<<"$line")
  outside=$(((seen - launched) / 1000000))
  allowed=$(awk -v l="$limit_ms" -v s="$stretch" 'BEGIN {printf "%d", l * s}')
  echo "start-up to the main menu: ${inside} ms in the game, ${outside} ms from the launch" \
    "(allowed $allowed: work takes $stretch times its CPU time now)"
  # The best start is the one with the most room left under its own limit.
  if [ -z "$best" ] || [ $((inside * best_allowed)) -lt $((best * allowed)) ]; then
    best=$inside best_allowed=$allowed
  fi
  signal_own TERM "$game_pid"
  wait_end
  [ "$(grep -cv "first screen" "$work/err")" -eq 0 ] || fail "start-up wrote to the terminal"
done
[ "$best" -le "$best_allowed" ] || fail "start-up took $best ms, more than $best_allowed"
echo "start-up: ok (best $best ms, allowed $best_allowed)"

# A sound server that takes the connection and never answers would hold up a start-up that
# opened the sound device; the game does not open it before the first beep.
if command -v python3 >/dev/null; then
  python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
time.sleep(60)' "$work/mute-server" &
  mute_pid=$!
  wait_for 30 test -S "$work/mute-server"
  : >"$work/err"
  allowed=$(awk -v l="$limit_ms" -v s="$(slowdown)" 'BEGIN {printf "%d", l * s}')
  (cd "$work/start" && PULSE_SERVER="unix:$work/mute-server" QV_TIMING=1 exec "$game" x \
    >"$work/out" 2>"$work/err") &
  game_pid=$!
  wait_for 30 first_screen_line
  line=$(grep "first screen" "$work/err") || fail "no first screen within 30 seconds"
  stalled=$(sed 's/.* shown \([0-9]*\) ms.*/\1/' <<<"$line")
  signal_own TERM "$game_pid"
  wait_end
  signal_own TERM "$mute_pid"
  echo "start-up with a sound server that never answers: $stalled ms"
  [ "$stalled" -le $((allowed * 2)) ] || fail "start-up waited for the sound server"
fi

# ---- What the headless runner shows for the same game: LEVEL, START, START, then a click with
# both buttons on (7, 10), which plays its inner hexagon, level 3.
mkdir -p "$work/headless" "$work/window" "$work/replay"
printf "$record" >"$work/headless/QUORVINT.TMP"
printf "$record" >"$work/window/QUORVINT.TMP"
printf "$record" >"$work/replay/QUORVINT.TMP"
cat >"$work/headless/script" <<'SCRIPT'
args x
wait 300
click 226 450
wait 100
shot level.png
click 354 450
wait 100
shot menu.png
click 34 450
wait 300
move 280 194
wait 50
click 280 194 both
wait 300
shotp played.png
move 320 470
wait 100
shot level3.png
SCRIPT
(cd "$work/headless" && "$runner" script >/dev/null) || fail "the headless runner failed"

start_game "$work/window" --record "$work/session" x
timeout 30 xdotool windowfocus --sync "$wid" || fail "the window did not take the focus"
# A character the game has no glyph for beeps; there is no sound device to hear it on.
xdotool type 'é€'
sleep 0.3
# Each click is made once the window shows what the one before brought.
click 226 450  # LEVEL
wait_like "$work/headless/level.png" 640x8+0+408 "LEVEL did not show the next level"
click 354 450  # START: the game menu
wait_like "$work/headless/menu.png" 640x416+0+0 "START did not open the game menu"
click 34 450   # START: player 1 to move
xdotool mousemove $((win_x + 280)) $((win_y + 194))
sleep 0.3
xdotool click 2
# The pointer leaves the cell once the move is on the board, so that the press is taken there.
wait_like "$work/headless/played.png" 640x416+0+0 "the middle button did not play (7, 10)"
xdotool mousemove $((win_x + 320)) $((win_y + 470))
wait_like "$work/headless/level3.png" 640x416+0+0 "the middle button did not play (7, 10) on level 3"
echo "the middle button: ok"

# ---- F12 saves what the window shows, as the headless runner's shot writes it.
xdotool key F12
screenshot_saved() { ls "$work/window"/quorvinta-*.png >/dev/null 2>&1; }
wait_for 30 screenshot_saved || fail "F12 saved no screenshot"
shot=$(ls "$work/window"/quorvinta-*.png | head -1)
grep -q "screenshot saved as $shot" "$work/err" || fail "F12 did not say where the shot went"
file "$shot" | grep -q "8-bit colormap" || fail "the screenshot is no palette PNG: $(file "$shot")"
board_and_text "$shot" "$work/f12.rgb"
board_and_text "$work/headless/level3.png" "$work/level3.rgb"
cmp -s "$work/f12.rgb" "$work/level3.rgb" || fail "F12's shot differs from the headless runner's"
[ "$(identify -format %wx%h "$shot")" = 640x480 ] || fail "the screenshot is not 640x480"
echo "F12: ok"

# ---- The recorded session replays to the same game: SAVE, then the window is closed (the
# runner keeps no settings when its script runs out, so only the saved game is compared).
click 482 450  # SAVE
wait_for 30 test -s "$work/window/SAVEGAME.QRV" || fail "SAVE wrote nothing"
signal_own TERM "$game_pid"
wait_end
[ -z "$(grep -v 'screenshot saved as' "$work/err")" ] || fail "the game wrote to the terminal"
(cd "$work/replay" && "$runner" "$work/session" >/dev/null) || fail "the recording does not run"
cmp -s "$work/window/SAVEGAME.QRV" "$work/replay/SAVEGAME.QRV" ||
  fail "the recorded session replays to another game: $(od -An -tx1 "$work/replay/SAVEGAME.QRV" | head -2)"
echo "a recorded session: ok"
echo "PASS"
