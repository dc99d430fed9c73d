# Sourced by the real-window tests: start_x_server WIDTHxHEIGHT starts an Xvfb of their own on a
# display number it picks itself (so parallel runs cannot collide), sets xvfb_pid and points
# DISPLAY and SDL at it. Needs $work and a fail function.
start_x_server() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -1 "$work/display")"
  unset WAYLAND_DISPLAY
  export SDL_VIDEODRIVER=x11
  # SDL and the X libraries keep allocations until exit; they are not ours to find.
  export ASAN_OPTIONS=detect_leaks=0
}
