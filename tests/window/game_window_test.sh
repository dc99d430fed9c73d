#!/usr/bin/env bash
# The game itself in a real X window, driven by X mouse events: what the window shows must be
# exactly what the headless runner shows for the same clicks, QUIT must write the same settings
# record, and a closed window must keep the settings as QUIT does.
#
# A whole game against the computer is played in the window too: the computer opens, the human
# side saves the position and answers with a move that next_move works out from the saved file,
# and the final board and texts must be those of the same game in the headless runner.
#
# Then the window's manners: a tap on a cell (move and press in one batch) plays that cell, a
# hangup keeps the settings, the game's pointer is not left drawn when the X pointer leaves the
# window, and the help window does not hold the X pointer.
#
# usage: game_window_test.sh quorvinta quorvinta-headless next_move FIXTURE_DIR
set -uo pipefail

usage="usage: game_window_test.sh quorvinta quorvinta-headless next_move FIXTURE_DIR"
game=${1:?$usage}
runner=${2:?$usage}
next_move=${3:?$usage}
fixtures=${4:?$usage}

source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"
start_watchdog 400 "400 seconds"
need_tools Xvfb xdotool xwininfo import convert cmp

start_x_server 1280x1024
export SDL_AUDIODRIVER=dummy QV_SCALE=1

mkdir -p "$work/headless" "$work/window"
cat >"$work/headless/script" <<'SCRIPT'
args x
wait 300
shotp menu.png
click 98 450
wait 500
shot game.png
click 546 450
wait 100
SCRIPT
(cd "$work/headless" && "$runner" script >/dev/null) || fail "the headless runner failed"

start_game "$work/window" x
wait_like "$work/headless/menu.png" 640x416+0+0 "no main menu at start-up"
# The main menu waiting for a click, with the clock redrawn every second, costs next to nothing:
# it takes a few milliseconds of the 150 that the limit allows, so that a machine whose other
# work makes each of them several times dearer still keeps well within it.
cpu_before=$(awk '{print $14 + $15}' "/proc/$game_pid/stat")
sleep 3
cpu_after=$(awk '{print $14 + $15}' "/proc/$game_pid/stat")
idle=$(awk -v t=$((cpu_after - cpu_before)) -v hz="$(getconf CLK_TCK)" \
  'BEGIN {printf "%.1f", 100 * t / hz / 3}')
echo "idle CPU of the game's main menu at 1x over 3 s: ${idle}% of one core"
awk -v p="$idle" 'BEGIN {exit !(p <= 5)}' || fail "the idle main menu costs ${idle}% of a core"
click 98 450  # GAME: Standard -> Multi level interactive
wait_like "$work/headless/game.png" 640x416+0+0 \
  "the window does not show what the headless runner shows after a click on GAME"
echo "click on GAME: ok"

click 546 450  # QUIT
wait_end
cmp -s "$work/headless/QUORVINT.TMP" "$work/window/QUORVINT.TMP" ||
  fail "QUIT wrote $(od -An -tx1 "$work/window/QUORVINT.TMP")"
echo "QUIT: ok"

# Closing the window keeps the settings: LEVEL once, then the window goes (SIGTERM reaches SDL
# as the same quit request that closing the window sends). The window is closed once it shows
# the next level, so that the click has been taken.
mkdir -p "$work/level_headless"
cp "$work/window/QUORVINT.TMP" "$work/level_headless/"
printf 'args x\nwait 300\nclick 226 450\nwait 200\nshot level.png\n' >"$work/level_headless/script"
(cd "$work/level_headless" && "$runner" script >/dev/null) || fail "the headless runner failed"
start_game "$work/window" x
click 226 450
wait_like "$work/level_headless/level.png" 640x8+0+408 "LEVEL did not show the next level"
signal_own TERM "$game_pid"
wait_end
expect_skill_level_2 "$work/window/QUORVINT.TMP" "the closed window"
echo "closing the window: ok"

# ---- A whole game against the computer (skill level 1, the computer first, from a setup file
# that leaves few moves).
mkdir -p "$work/game_headless" "$work/game_window"
cp "$fixtures"/QUORVINT.TMP "$fixtures"/*.QBS "$work/game_headless/"
cp "$fixtures"/QUORVINT.TMP "$fixtures"/*.QBS "$work/game_window/"
# Each click is made once the window shows what the one before it brought, as the headless
# runner shows it: a click that came while the screen before was still reading the buttons would
# be taken there.
mkdir -p "$work/opening_headless"
cp "$fixtures"/QUORVINT.TMP "$fixtures"/*.QBS "$work/opening_headless/"
printf 'args x\nwait 200\nclick 354 450\nwait 100\nshot menu.png\nclick 34 450\nwait 1500\nshot opened.png\n' \
  >"$work/opening_headless/script"
(cd "$work/opening_headless" && "$runner" script >/dev/null) || fail "the headless runner failed"
start_game "$work/game_window" x
click 354 450  # START in the main menu
wait_like "$work/opening_headless/menu.png" 640x416+0+0 "START did not open the game menu"
click 34 450   # START in the game menu: the computer thinks and moves
wait_like "$work/opening_headless/opened.png" 640x416+0+0 "the computer did not open the game"
click 482 450  # SAVE in the human's turn
wait_for 30 test -s "$work/game_window/SAVEGAME.QRV" || fail "SAVE during the human's turn wrote nothing"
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
click 320 300
wait 300
move 320 470
wait 100
shot menu.png
click 546 450
wait 300
move 320 470
wait 100
shot main.png
SCRIPT
(cd "$work/game_headless" && "$runner" script >/dev/null) || fail "the headless runner failed"
cmp -s "$work/game_headless/SAVEGAME.QRV" "$work/game_window/SAVEGAME.QRV" ||
  fail "the window's game saved another position than the headless runner's"

# Both sides now have no move: two two-second forfeit messages, then the game is over. The
# pointer goes to the button bar once the game is over.
sleep 4
wait_board_like "$work/game_headless/over.png" "$work/game_window/over.png" over \
  "the game over screen differs from the headless runner's"
click 320 300  # either button ends the game over wait
wait_board_like "$work/game_headless/menu.png" "$work/game_window/menu.png" menu \
  "a click did not end the game over wait"
click 546 450  # QUIT in the game menu
wait_board_like "$work/game_headless/main.png" "$work/game_window/main.png" main \
  "QUIT did not go back to the main menu"
click 546 450  # QUIT in the main menu
wait_end
echo "a whole game against the computer: ok (human move $move_x $move_y)"

# ---- A tap of a touchpad on a cell brings the move there and the press in one batch: the tapped
# cell is played, not the legal cell the pointer came from. Two players in a Multi level
# interactive game, LEVEL stepped once before; the pointer rests on (7, 6), then a right tap on
# (9, 10) plays it on level 2. A hangup then keeps the settings as closing the window does.
mkdir -p "$work/tap_headless" "$work/tap_window"
record='\x02\x00\x02\x00\x01\x00\x00\x00\x00\x001           \x00\x00'
printf "$record" >"$work/tap_headless/QUORVINT.TMP"
printf "$record" >"$work/tap_window/QUORVINT.TMP"
cat >"$work/tap_headless/script" <<'SCRIPT'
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
move 280 118
wait 100
shotp hover.png
move 356 194
wait 50
click 356 194 right
wait 300
move 320 470
wait 100
shot tapped.png
SCRIPT
(cd "$work/tap_headless" && "$runner" script >/dev/null) || fail "the headless runner failed"
start_game "$work/tap_window" x
click 226 450  # LEVEL
wait_like "$work/tap_headless/level.png" 640x8+0+408 "LEVEL did not show the next level"
click 354 450  # START: the game menu
wait_like "$work/tap_headless/menu.png" 640x416+0+0 "START did not open the game menu"
click 34 450   # START: player 1 to move
xdotool mousemove $((win_x + 280)) $((win_y + 118))
wait_like "$work/tap_headless/hover.png" 40x40+260+98 "no box pointer over the legal cell (7, 6)"
# The game is stopped while the tap is made, so that the move and the press wait in one batch
# for it. It is stopped while small movements inside (7, 6) keep it polling busily, so that the
# batch meets it in any of its polls, not in the one an idle pass happens to sleep in.
nudges=()
for _ in $(seq 40); do
  nudges+=(mousemove $((win_x + 282)) $((win_y + 118)) sleep 0.002)
  nudges+=(mousemove $((win_x + 280)) $((win_y + 118)) sleep 0.002)
done
xdotool "${nudges[@]}" &
nudger=$!
sleep 0.05
signal_own STOP "$game_pid"
wait "$nudger"
xdotool mousemove $((win_x + 356)) $((win_y + 194)) click 3
signal_own CONT "$game_pid"
wait_board_like "$work/tap_headless/tapped.png" "$work/tap_window/tapped.png" tapped \
  "the tap on (9, 10) did not play that cell on level 2"
echo "a tap on a cell: ok"
signal_own HUP "$game_pid"
wait_end
expect_skill_level_2 "$work/tap_window/QUORVINT.TMP" "the hangup"
echo "a hangup in a game: ok"

# ---- The game's pointer is not left standing at the edge when the X pointer leaves the window.
mkdir -p "$work/edge_headless" "$work/edge_window"
cat >"$work/edge_headless/script" <<'SCRIPT'
args x
wait 300
move 320 200
wait 100
shotp in.png
shot out.png
SCRIPT
(cd "$work/edge_headless" && "$runner" script >/dev/null) || fail "the headless runner failed"
start_game "$work/edge_window" x
xdotool mousemove $((win_x + 320)) $((win_y + 200))
wait_like "$work/edge_headless/in.png" 48x48+296+176 "no pointer at (320, 200)"
# Leaving, the pointer last seen at the window's top edge: nothing of it may stay on the way there.
xdotool mousemove $((win_x + 320)) $((win_y - 40))
wait_like "$work/edge_headless/out.png" 48x224+296+0 \
  "the pointer stayed drawn after the X pointer left the window"
xdotool mousemove $((win_x + 320)) $((win_y + 200))
wait_like "$work/edge_headless/in.png" 48x48+296+176 "the pointer did not come back"
echo "the pointer outside the window: ok"
signal_own TERM "$game_pid"
wait_end

# ---- The help window reads the mouse's movements without holding the X pointer: after a step
# down the menu the X pointer is where the user put it, and it can leave the window.
mkdir -p "$work/help_headless" "$work/help_window"
cat >"$work/help_headless/script" <<'SCRIPT'
wait 300
shot help1.png
move 320 240
wait 100
move 320 280
wait 100
shot help2.png
SCRIPT
(cd "$work/help_headless" && "$runner" script >/dev/null) || fail "the headless runner failed"
start_game "$work/help_window"
timeout 30 xdotool windowfocus --sync "$wid" || fail "the window did not take the focus"
help_area=441x251+100+70
wait_like "$work/help_headless/help1.png" "$help_area" "no help window at start-up"
xdotool mousemove $((win_x + 320)) $((win_y + 240))
sleep 0.2
xdotool mousemove $((win_x + 320)) $((win_y + 280))
wait_like "$work/help_headless/help2.png" "$help_area" "moving down did not select the next topic"
[ "$(pointer_at)" = "$((win_x + 320)) $((win_y + 280))" ] ||
  fail "the help window moved the X pointer to $(pointer_at)"
for step in $(seq 1 12); do
  xdotool mousemove $((win_x + 320)) $((win_y + 280 + 20 * step))
  sleep 0.05
done
sleep 0.5
[ "$(pointer_at)" = "$((win_x + 320)) $((win_y + 520))" ] ||
  fail "the X pointer did not stay outside the window: $(pointer_at)"
own_child "$game_pid" || fail "the game ended in the help window"
echo "the help window and the X pointer: ok"
signal_own TERM "$game_pid"
wait_end
echo "PASS"
