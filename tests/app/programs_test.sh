#!/usr/bin/env bash
# What the programs' command lines come to, from outside: programs_test.sh BUILD_DIR
#   - an answer (--help, --version, the runner's log) that cannot be written fails with status 1
#     and one line on standard error;
#   - the whole command line is checked before anything is made: a bad --data-dir leaves no
#     recording, a recording that cannot be written no data directory;
#   - a recording that cannot be written is said to be lost.
# No window is opened: QV_DISPLAY=none ends the game at start-up.
set -euo pipefail
build=$(cd "$1" && pwd)
game=$build/src/app/quorvinta
runner=$build/src/app/quorvinta-headless
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QV_DISPLAY=none ASAN_OPTIONS=detect_leaks=0
failures=0
fail() {
  echo "programs_test: $*" >&2
  failures=$((failures + 1))
}
# expect STATUS STDERR COMMAND...: the command's status and its whole standard error.
expect() {
  local want_status=$1 want_err=$2
  shift 2
  local status=0
  "$@" > out 2> err || status=$?
  [ "$status" -eq "$want_status" ] || fail "$* exits with $status, not $want_status: $(cat err)"
  [ "$(cat err)" = "$want_err" ] || fail "$* says '$(cat err)', not '$want_err'"
}
left() { ls -A | grep -v '^out$\|^err$' | tr '\n' ' '; }

full="cannot write to standard output: No space left on device"
for program in "$game" "$runner"; do
  name=$(basename "$program")
  for option in --help --version; do
    expect 1 "$name: $full" sh -c '"$0" "$1" > /dev/full' "$program" "$option"
  done
done
# The runner's files go into a directory of their own.
mkdir runner
printf 'wait 10\n' > runner/script
expect 1 "quorvinta-headless: $full" sh -c 'cd runner && "$0" script > /dev/full' "$runner"
rm -r runner

touch plain
expect 1 "quorvinta: cannot make the data directory plain: Not a directory" \
  "$game" --record=rec --data-dir=plain x
expect 1 "quorvinta: cannot write missing/rec: No such file or directory" \
  "$game" --record=missing/rec --data-dir=new x
expect 1 "quorvinta: cannot write plain/rec: Not a directory" "$game" --record=plain/rec x
expect 1 "quorvinta: no data directory: neither XDG_DATA_HOME nor HOME is an absolute path" \
  env -u HOME -u XDG_DATA_HOME "$game" --record=rec --data-dir x
[ "$(left)" = "plain " ] || fail "a refused command line left: $(left)"
expect 2 "$(printf 'quorvinta: --data-dir= needs a directory name\n'; "$game" --help)" \
  "$game" --data-dir= x

# The game runs as far as it can without a display; the recording is made, or said to be lost.
expect 1 "quorvinta: cannot write /dev/full: No space left on device" "$game" --record=/dev/full x
expect 1 "" "$game" --record=rec --data-dir=dir x
# A relative name is where it was typed, not in the data directory.
grep -q '^display none$' rec || fail "the recording is not where it was named: $(left)"

[ "$failures" -eq 0 ] || exit 1
echo "programs_test: ok"
