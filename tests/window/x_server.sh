# Sourced by the real-window tests: start_x_server WIDTHxHEIGHT starts an Xvfb of their own on a
# display number it picks itself (so parallel runs cannot collide), sets xvfb_pid and points
# DISPLAY and SDL at it. Needs $work and a fail function. wait_for is their one way of waiting,
# signal_own their one way of signalling a process they started.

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

# Whether PID is a live process of this shell's own. Once bash has collected a child that ended,
# its number is free, and on a busy machine another process soon has it (numbers go round in a
# minute or two): a number is signalled only while this holds, so that no other program's process
# is ever hit.
own_child() {  # pid
  local stat state ppid
  [ -n "$1" ] && read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  read -r state ppid _ <<<"${stat##*) }"
  [ "$ppid" = "$$" ] && [ "$state" != Z ]
}
# Sends SIGNAL to PID if it is a live process of this shell's own; false if it is not.
signal_own() {  # signal pid
  own_child "$2" && kill "-$1" "$2" 2>/dev/null
}

# For a failure's report: whether the X server has ended under the test, with its status and
# the end of its log.
report_x_server() {
  [ -n "${xvfb_pid:-}" ] && ! own_child "$xvfb_pid" || return 0
  wait "$xvfb_pid"
  echo "--- the X server ended with status $?:"
  tail -5 "$work/xvfb.log"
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

# The place and size of window $wid on the screen: win_x, win_y, win_w, win_h.
read_geometry() {
  local info
  info=$(xwininfo -id "$wid")
  win_x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  win_y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  win_w=$(awk '/Width:/ {print $2}' <<<"$info")
  win_h=$(awk '/Height:/ {print $2}' <<<"$info")
}
