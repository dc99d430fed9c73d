#!/usr/bin/env bash
# The window's 8x16 console font in a real X window: it is read when the text screen is first
# shown, not at start-up; the default font draws the text screen otherwise than the frame's 8x8
# glyphs, and a plain copy of it the same; a font that is missing leaves the picture of the frame
# (8x8 glyphs with every row doubled) and one line on standard error, however often the text
# screen is shown.
#
# usage: text_font_test.sh path/to/text_screen_demo
set -uo pipefail

demo=${1:?usage: text_font_test.sh path/to/text_screen_demo}
source "$(dirname "${BASH_SOURCE[0]}")/window_test_lib.sh"
start_watchdog 240 "four minutes"
need_tools Xvfb xdotool xwininfo import cmp gzip
err_noise=

start_x_server 1280x1024
export SDL_AUDIODRIVER=dummy QV_SCALE=1
demo_pid=

printed() { [ "$(grep -c -x "$1" "$work/out")" -ge "$2" ]; }

# Starts the demo with the given environment and waits for its window.
start_demo() {
  env "$@" "$demo" >"$work/out" 2>"$work/err" &
  demo_pid=$!
  game_pid=$demo_pid  # ended with the test
  wait_for 30 printed ready 1 || fail "the demo did not start: $(cat "$work/out")"
  # Its own window, found by the demo's pid once it is mapped: a window found by name alone may
  # still be the previous demo's, on its way out.
  wid=$(timeout 30 xdotool search --sync --onlyvisible --all --pid "$demo_pid" \
    --name '^Quorvinta$' | head -1)
  [ -n "$wid" ] || fail "no window"
  timeout 30 xdotool windowfocus --sync "$wid" || fail "the window did not take the focus"
  read_geometry
}

# Sends the demo's window KEY, a press and a release. A send that fails is tried again for as
# long as the demo runs, and only then: an ended demo's window has gone.
demo_ended() { ! own_child "$demo_pid"; }
sent_or_ended() {
  if demo_ended; then
    key_lost=yes
  else
    xdotool key --window "$wid" "$1"
  fi
}
send_key() {  # key
  key_lost=
  wait_for 30 sent_or_ended "$1" || fail "the demo's window did not take the key $1"
  [ -z "$key_lost" ] || fail "the demo ended before the key $1: $(cat "$work/out")"
}
# Escape ends the demo at its press, so the release may find the window gone: a failed send
# counts once the demo has ended, and xdotool's complaint of the missing window is no news.
escape_sent_or_ended() {
  demo_ended || xdotool key --window "$wid" Escape 2>/dev/null || {
    sleep 0.2
    demo_ended
  }
}

# Shows picture KEY (t: the text screen, p: its pixels as a plain picture) for the COUNTth time
# and writes the window's pixels to FILE.
show() {  # key count file
  send_key "$1"
  wait_for 30 printed "shown $1" "$2" || fail "the demo did not show '$1': $(cat "$work/out")"
  sleep 0.3
  import -window root -crop "${win_w}x${win_h}+$win_x+$win_y" +repage -depth 8 "rgb:$3" \
    2>/dev/null || fail "no screenshot"
}

stop_demo() {
  wait_for 30 escape_sent_or_ended || fail "the demo's window did not take Escape"
  wait_for 30 demo_ended || fail "the demo did not end"
  wait "$demo_pid" || fail "the demo ended with status $?"
  demo_pid= game_pid=
  # The next demo's window must not be mistaken for this one's.
  wait_for 30 eval '[ -z "$(xdotool search --onlyvisible --name "^Quorvinta$")" ]' ||
    fail "the demo's window stayed"
}

# ---- The default font: nothing said, and 8x16 glyphs that are not the frame's.
start_demo
[ ! -s "$work/err" ] || fail "the demo said at start-up: $(cat "$work/err")"
show p 1 "$work/plain.rgb"
show t 1 "$work/default.rgb"
! cmp -s "$work/plain.rgb" "$work/default.rgb" || fail "the default font drew the 8x8 glyphs"
stop_demo
[ ! -s "$work/err" ] || fail "the default font: $(cat "$work/err")"
echo "the default font: ok"

# ---- The same font unpacked, named by QV_CONSOLE_FONT: the same picture.
gzip -dc /usr/share/consolefonts/default8x16.psf.gz >"$work/plain.psf" || fail "no default font"
start_demo QV_CONSOLE_FONT="$work/plain.psf"
show t 1 "$work/unpacked.rgb"
cmp -s "$work/default.rgb" "$work/unpacked.rgb" || fail "the unpacked font drew otherwise"
stop_demo
[ ! -s "$work/err" ] || fail "the unpacked font: $(cat "$work/err")"
echo "an unpacked font: ok"

# ---- A missing font: read only once the text screen is shown, said once, and the frame's glyphs.
start_demo QV_CONSOLE_FONT="$work/none.psf.gz"
show p 1 "$work/plain_again.rgb"
[ ! -s "$work/err" ] || fail "the font was read before the text screen: $(cat "$work/err")"
show t 1 "$work/missing.rgb"
cmp -s "$work/plain.rgb" "$work/missing.rgb" ||
  fail "without the font the text screen is not the frame's"
show p 2 "$work/plain_again.rgb"
show t 2 "$work/missing.rgb"
stop_demo
said="quorvinta: $work/none.psf.gz: No such file or directory; the text screen keeps its 8x8 glyphs"
[ "$(cat "$work/err")" = "$said" ] || fail "without the font standard error got: $(cat "$work/err")"
echo "a missing font: ok"
echo "PASS"
