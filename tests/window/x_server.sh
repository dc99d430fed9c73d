# Sourced by the real-window tests: start_x_server WIDTHxHEIGHT starts an Xvfb of their own on a
# display number it picks itself (so parallel runs cannot collide), sets xvfb_pid and points
# DISPLAY and SDL at it. Needs $work and a fail function. wait_for is their one way of waiting.

# Runs COMMAND... until it succeeds; false if it still fails after SECONDS. The limit is in
# seconds of the wall clock, not in tries, so that a machine slowed by other work gets as long as
# an idle one, and it is generous: a working program takes a small part of it even then.
wait_for() {  # seconds command...
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}

start_x_server() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -1 "$work/display")"
  unset WAYLAND_DISPLAY
  export SDL_VIDEODRIVER=x11
  # SDL and the X libraries keep allocations until exit; they are not ours to find.
  export ASAN_OPTIONS=detect_leaks=0
}
