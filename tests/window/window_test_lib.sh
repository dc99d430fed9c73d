# shellcheck shell=bash
# Sourced by the tests of the game in a real window (game_*_test.sh) once they have read their
# arguments: a work directory of their own ($work), the end of whatever they leave running when
# they exit, fail, and the functions of x_server.sh and game_window.sh. The game's process goes
# in game_pid and the X server's in xvfb_pid, so that an early exit kills them too.
#
# After sourcing, a script calls
#   start_watchdog SECONDS TEXT  before anything that might hang, and
#   need_tools TOOL...           before it uses them.
# fail shows the game's stderr without the lines that match err_noise (ALSA's complaints about a
# sound card that is not there); a script that must see every line sets err_noise= after sourcing.

window_test_dir=$(dirname "${BASH_SOURCE[0]}")
source "$window_test_dir/x_server.sh"
source "$window_test_dir/game_window.sh"

work=$(mktemp -d)
game_pid=
xvfb_pid=
watchdog_pid=
watchdog_text=
err_noise='^ALSA lib'

cleanup() {
  signal_own TERM "$watchdog_pid"
  signal_own KILL "$game_pid"
  signal_own TERM "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# Ends the test with "FAIL: the test took longer than TEXT" when it still runs after SECONDS.
start_watchdog() {  # seconds text
  watchdog_text=$2
  trap 'echo "FAIL: the test took longer than $watchdog_text"; exit 1' TERM
  # The watchdog's output goes nowhere, so that a sleep left behind holds no pipe of the caller's.
  (
    sleep "$1"
    # Only while this shell is still the watchdog's parent: once it has gone, its number may be
    # another program's.
    read -r stat </proc/$BASHPID/stat
    read -r _ ppid _ <<<"${stat##*) }"
    [ "$ppid" = $$ ] && kill -TERM $$
  ) >/dev/null 2>&1 &
  watchdog_pid=$!
}

fail() {
  echo "FAIL: $*"
  if [ -s "$work/err" ]; then
    if [ -n "$err_noise" ]; then
      grep -v -e "$err_noise" "$work/err"
    else
      cat "$work/err"
    fi | head -20
  fi
  report_x_server
  exit 1
}

need_tools() {  # tool...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/bootstrap installs it)"
  done
}
