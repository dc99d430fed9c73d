#!/usr/bin/env bash
# The SDL2 backend in a real X window. On a private Xvfb screen, window_demo shows its known
# picture; xdotool clicks, holds both buttons, types and resizes; the X screen's own pixels must
# show the picture's colours exactly at 1x and 2x and at 4:3 for 640x350; and the idle process's
# CPU time is measured.
#
# usage: window_test.sh path/to/window_demo
set -uo pipefail

demo=${1:?usage: window_test.sh path/to/window_demo}
work=$(mktemp -d)
demo_pid=
xvfb_pid=

watchdog_pid=

cleanup() {
  signal_own TERM "$watchdog_pid"
  signal_own TERM "$demo_pid" && wait "$demo_pid"
  signal_own TERM "$xvfb_pid" && wait "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: the test took longer than four minutes"; exit 1' TERM

# The whole test takes about twenty seconds, a little more on a busy machine; the limit is far
# above that, so that only a hang reaches it.
(
  exec >/dev/null 2>&1 # an orphaned sleep must not hold the caller's output open
  sleep 240
  # Only while this shell is still the watchdog's parent: once it has gone, its number may be
  # another program's.
  read -r stat </proc/$BASHPID/stat
  read -r _ ppid _ <<<"${stat##*) }"
  [ "$ppid" = $$ ] && kill -TERM $$
) &
watchdog_pid=$!

fail() {
  echo "FAIL: $*"
  if [ -s "$work/err" ]; then
    echo "--- demo stderr"
    grep -v '^ALSA lib' "$work/err" | head -20
  fi
  if [ -n "$demo_pid" ] && ! own_child "$demo_pid"; then
    wait "$demo_pid"
    echo "--- the demo ended with status $?"
    demo_pid=
  fi
  report_x_server
  exit 1
}

for tool in Xvfb xdotool xwininfo import od; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/bootstrap installs it)"
done

source "$(dirname "$0")/x_server.sh"
start_x_server 1600x1200
screen_w=1600

palette=(000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa
  555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff)

printed() { [ "$(wc -l <"$work/out")" -ge "$1" ]; }
demo_ended() { ! own_child "$demo_pid"; }
printed_or_ended() { printed "$1" || demo_ended; }

# Waits until the demo has printed at least $1 lines.
wait_lines() {
  wait_for 30 printed_or_ended "$1" && printed "$1" ||
    fail "waited for line $1 of the demo's output; it printed: $(cat "$work/out")"
}

# Starts the demo with the given environment and finds its window: wid, win_x, win_y, win_w,
# win_h.
start_demo() {
  env "$@" "$demo" >"$work/out" 2>"$work/err" &
  demo_pid=$!
  wait_lines 1
  # Its own window, by the demo's pid: one found by name alone may be the previous demo's, not yet
  # gone.
  wid=$(timeout 30 xdotool search --sync --onlyvisible --all --pid "$demo_pid" \
    --name '^Quorvinta$' | head -1)
  [ -n "$wid" ] || fail "no window"
  timeout 30 xdotool windowfocus --sync "$wid" || fail "the window did not take the focus"
  read_geometry
}

stop_demo() {
  wait_for 30 demo_ended || fail "the demo did not end"
  wait "$demo_pid"
  local status=$?
  demo_pid=
  [ "$status" -eq 0 ] || fail "the demo ended with status $status"
}

shoot() {
  import -window root -depth 8 "rgb:$work/shot.rgb" 2>/dev/null || fail "no screenshot"
}

# The colour of the X screen's pixel (x, y) in the last screenshot, as rrggbb.
pixel() {
  od -An -tx1 -j $((($2 * screen_w + $1) * 3)) -N3 "$work/shot.rgb" | tr -d ' \n'
}

# Each expectation is "x y rrggbb" in X screen coordinates. The picture may take a moment to
# reach the screen, so screenshots are taken for up to twenty seconds before a mismatch counts.
expect_pixels() {
  local what=$1 bad end=$((SECONDS + 20)) x y want got
  shift
  for (( ; ; )); do
    shoot
    bad=
    for e in "$@"; do
      read -r x y want <<<"$e"
      got=$(pixel "$x" "$y")
      [ "$got" = "$want" ] || bad+=" ($x,$y) is $got, not $want;"
    done
    [ -z "$bad" ] && return 0
    [ "$SECONDS" -lt "$end" ] || break
    sleep 0.2
  done
  fail "$what:$bad"
}

# The X screen position over the centre of screen pixel (x, y) when the picture of $frame_h rows
# fills the window.
at_x() { echo $((win_x + (2 * $1 + 1) * win_w / 1280)); }
at_y() { echo $((win_y + (2 * $1 + 1) * win_h / (2 * frame_h))); }

# The demo's picture: one-pixel stripes of all colours in rows 0-7, then a 4x4 grid of blocks.
check_picture() {
  local what=$1 expect=() x i j
  for x in $(seq 0 31); do
    expect+=("$(at_x "$x") $(at_y 3) ${palette[$((x % 16))]}")
  done
  for j in 0 1 2 3; do
    for i in 0 1 2 3; do
      expect+=("$(at_x $((160 * i + 80))) $(at_y $(((2 * j + 1) * frame_h / 8))) ${palette[$((i + 4 * j))]}")
    done
  done
  expect_pixels "$what" "${expect[@]}"
}


# ---- 2x: picture, pointer image, idle CPU, then every kind of input
xdotool mousemove 0 0
start_demo QV_SCALE=2 SDL_AUDIODRIVER=dummy
frame_h=480
[ "$(head -1 "$work/out")" = "ready 640 480" ] || fail "started as: $(head -1 "$work/out")"
[ "$win_w" = 1280 ] && [ "$win_h" = 960 ] || fail "2x window is ${win_w}x$win_h, not 1280x960"
check_picture "2x picture"

# The idle window against the same window repainted whole once a second, in one run, so that a
# loaded machine slows both alike. CPU time in nanoseconds, from every thread's schedstat.
cpu_ns() {
  cat /proc/"$demo_pid"/task/*/schedstat 2>/dev/null | awk '{t += $1} END {printf "%d", t}'
}
main_ns() { awk '{print $1}' "/proc/$demo_pid/task/$demo_pid/schedstat"; }
measure_seconds=5
before=$(cpu_ns)
main_before=$(main_ns)
sleep "$measure_seconds"
idle_ns=$(($(cpu_ns) - before))
idle_main_ns=$(($(main_ns) - main_before))
# The whole repaints are measured from the moment the demo has taken the key that starts them.
xdotool key f
wait_lines 2
before=$(cpu_ns)
main_before=$(main_ns)
sleep "$measure_seconds"
full_ns=$(($(cpu_ns) - before))
full_main_ns=$(($(main_ns) - main_before))
xdotool key f
wait_lines 3
percent() { awk -v ns="$1" -v s="$measure_seconds" 'BEGIN {printf "%.2f", ns / 1e7 / s}'; }
echo "idle CPU at 2x over $measure_seconds s: $(percent "$idle_ns")% of one core (main thread" \
  "$(percent "$idle_main_ns")%); with a whole repaint every second: $(percent "$full_ns")%" \
  "(main thread $(percent "$full_main_ns")%)"
# Idle, the window redraws a 16x16 square a second: the thread that draws must spend well under
# what it spends on a whole repaint a second.
awk -v i="$idle_main_ns" -v f="$full_main_ns" 'BEGIN {exit !(i <= f / 2)}' ||
  fail "the idle window's main thread costs $(percent "$idle_main_ns")% of a core, not under" \
    "half of $(percent "$full_main_ns")% for a whole repaint every second"

# The pointer image over block colour 1, hot spot at (200, 100): white, black, inverted and
# unchanged quadrants, and the picture untouched around it.
xdotool mousemove "$(at_x 200)" "$(at_y 100)"
expect_pixels "pointer image" \
  "$(at_x 203) $(at_y 103) ${palette[15]}" "$(at_x 211) $(at_y 103) ${palette[0]}" \
  "$(at_x 203) $(at_y 111) ${palette[14]}" "$(at_x 211) $(at_y 111) ${palette[1]}" \
  "$(at_x 199) $(at_y 103) ${palette[1]}" "$(at_x 203) $(at_y 116) ${palette[1]}"

lines=3  # "ready" and the two "key f"
step() {  # an xdotool command, then the number of lines it must add
  xdotool "${@:1:$#-1}"
  lines=$((lines + ${!#}))
  wait_lines "$lines"
}
step mousemove "$(at_x 100)" "$(at_y 200)" click 1 2
step mousemove "$(at_x 300)" "$(at_y 400)" click 3 2
step mousedown 1 1
step mousedown 3 2
step mouseup 1 1
step mouseup 3 1
step type ab 2
step key BackSpace Return KP_Enter Tab 4
step key ctrl+c ctrl+d 2
# The keys that type no text come as codes above 255: the arrows, F1 and F10, Shift+Enter and
# Ctrl+Enter.
step key Up Down Left Right F1 F10 shift+Return ctrl+Return 8
# A pointer the program puts somewhere leaves the X pointer where it is, and moves by the X
# pointer's movements until the program shows it again.
step key w 1
location=$(xdotool getmouselocation --shell | tr '\n' ' ')
[[ "$location" == "X=$(at_x 300) Y=$(at_y 400) "* ]] ||
  fail "putting the pointer at (500, 300) moved the X pointer to $location"
step click 1 2
# Two clicks while the program is busy arrive in one batch and are still two presses.
step key s 1
step click --repeat 2 --delay 30 1 4
xdotool mousemove_relative -- 0 20  # ten screen pixels at 2x
step click 1 2
step key v 1
step key b 1

# Letterboxed: 1280x800 shows the picture 1067 wide from x = 106, with black bars either side.
xdotool windowsize "$wid" 1280 800
resized() {
  read_geometry
  [ "$win_h" = 800 ]
}
wait_for 20 resized
[ "$win_w" = 1280 ] && [ "$win_h" = 800 ] || fail "resized to ${win_w}x$win_h, not 1280x800"
expect_pixels "letterboxed picture" \
  "$((win_x + 50)) $((win_y + 400)) ${palette[0]}" "$((win_x + 1230)) $((win_y + 400)) ${palette[0]}" \
  "$((win_x + 506)) $((win_y + 300)) ${palette[5]}" "$((win_x + 773)) $((win_y + 500)) ${palette[10]}"
xdotool mousemove $((win_x + 50)) $((win_y + 400)) click 1  # in the bar: not a click
step mousemove $((win_x + 640)) $((win_y + 400)) click 1 2
# Of two pictures presented within one frame, the second is held back, and must still be shown
# although nothing else happens: top left block (80, 60) at (240, 100) in the window.
step key d 1
expect_pixels "the picture held back" "$((win_x + 240)) $((win_y + 100)) ${palette[13]}"
# The fullscreen toggles are not keys for the program. (Without a window manager SDL believes
# the window went fullscreen when nothing happened, so they come last.)
xdotool key alt+Return F11
step key Escape 1
stop_demo

expected="ready 640 480
key f
key f
press left 100 200
release left
press right 300 400
release right
press left 300 400
press right 300 400
held both
release left
release right
key a
key b
key 8
key 13
key 13
key 9
key 3
key 4
key 256
key 257
key 258
key 259
key 272
key 281
key 260
key 261
key w
press left 500 300
release left
key s
press left 500 300
release left
press left 500 300
release left
press left 500 310
release left
key v
key b
press left 320 240
release left
key d
key 27"
[ "$(cat "$work/out")" = "$expected" ] ||
  fail "input seen:"$'\n'"$(diff <(echo "$expected") "$work/out")"
echo "input: ok"

# ---- 1x
xdotool mousemove 0 0
start_demo QV_SCALE=1
[ "$win_w" = 640 ] && [ "$win_h" = 480 ] || fail "1x window is ${win_w}x$win_h, not 640x480"
check_picture "1x picture"
signal_own TERM "$demo_pid"  # SDL reports it as a quit request, as it does a closed window
wait_lines 2
[ "$(tail -1 "$work/out")" = quit ] || fail "no quit request seen: $(cat "$work/out")"
stop_demo
echo "1x: ok"

# ---- 640x350, shown at 4:3 in a 2x window
start_demo QV_SCALE=2 QV_DISPLAY=9
frame_h=350
[ "$(head -1 "$work/out")" = "ready 640 350" ] || fail "started as: $(head -1 "$work/out")"
[ "$win_w" = 1280 ] && [ "$win_h" = 960 ] || fail "640x350 window is ${win_w}x$win_h, not 1280x960"
check_picture "640x350 picture"
xdotool key Escape
stop_demo
echo "640x350: ok"

# ---- Without a display SDL may fall back to an invisible driver: then no screen mode is offered,
# unless that driver was asked for.
# Runs the demo with the given environment changes until it is ready or ends, then ends it; its
# status goes in ended_with.
ready_or_ended() { grep -q '^ready' "$work/out" || demo_ended; }
run_without_display() {
  env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$demo" >"$work/out" 2>"$work/err" &
  demo_pid=$!
  wait_for 30 ready_or_ended
  signal_own TERM "$demo_pid"
  wait "$demo_pid"
  ended_with=$?
  demo_pid=
}
run_without_display -u SDL_VIDEODRIVER
grep -q '^no screen mode' "$work/out" ||
  fail "without a display the demo was offered a screen mode (it ended with status" \
    "$ended_with): $(cat "$work/out")"
grep -q 'no display could be opened' "$work/err" || fail "no display, and nothing said so"
run_without_display SDL_VIDEODRIVER=offscreen
grep -q '^ready' "$work/out" ||
  fail "the offscreen driver did not start (the demo ended with status $ended_with)"
grep -q 'no display' "$work/err" && fail "complained of no display with the driver asked for"
echo "no display: ok"
echo "PASS"
