#!/usr/bin/env bash
# The installed tree as a user or a package gets it: install_test.sh BUILD_DIR VERSION
#   - every file of the install is there, the icons at their sizes;
#   - --help and --version of both programs answer without a window and without touching a file;
#     an unknown option is refused with the usage;
#   - the real game keeps its files in the data directory it is given, or in the user's;
#   - a file error names the file on standard error;
#   - the launcher, the AppStream metadata and the manual pages pass Debian's validators, where
#     they are installed, and all carry the version of the build;
#   - installed below a prefix whose bin/ is on no PATH (~/.local), the launcher starts the game;
#   - in a real window (Xvfb, where it is installed) the window's class is the launcher's
#     StartupWMClass, a scale too large for the screen is cut down to one that fits, and F12
#     puts the shot in the user's pictures folder when the files are in the data directory.
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
game_pid=
xvfb_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install_test: $*" >&2
  exit 1
}

DESTDIR=$work/root cmake --install "$build" --prefix /usr > /dev/null
usr=$work/root/usr
app_id=org.quorvinta.quorvinta
# The programs go to bin/ below every prefix; only the Debian package puts them in /usr/games.
for f in bin/quorvinta bin/quorvinta-headless share/applications/$app_id.desktop \
  share/metainfo/$app_id.metainfo.xml share/man/man6/quorvinta.6.gz \
  share/man/man6/quorvinta-headless.6.gz share/icons/hicolor/scalable/apps/quorvinta.svg \
  share/doc/quorvinta/copyright share/doc/quorvinta/changelog.gz; do
  [ -f "$usr/$f" ] || fail "not installed: $f"
done
for size in 16 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/quorvinta.png
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

# A display that does not exist: a program that tried to open a window would fail.
mkdir "$work/cwd" "$work/home"
clean_env=(env -i PATH=/usr/bin:/bin HOME="$work/home" SDL_VIDEODRIVER=x11 DISPLAY=:99999)
in_cwd() { (cd "$work/cwd" && "${clean_env[@]}" "$@"); }
for program in quorvinta quorvinta-headless; do
  out=$(in_cwd "$usr/bin/$program" --version) || fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version says '$out'"
  out=$(in_cwd "$usr/bin/$program" --help) || fail "$program --help failed"
  grep -q "^Usage: $program " <<< "$out" || fail "$program --help: $out"
  set +e
  err=$(in_cwd "$usr/bin/$program" --bogus 2>&1 > /dev/null)
  status=$?
  set -e
  [ $status -eq 2 ] || fail "$program --bogus exits with $status"
  grep -q "^$program: unknown option --bogus$" <<< "$err" || fail "$program --bogus: $err"
  grep -q "^Usage: $program " <<< "$err" || fail "$program --bogus gives no usage: $err"
done
out=$(in_cwd "$usr/bin/quorvinta" --data-dir --help)
for word in --scale --fullscreen --ega --data-dir XDG_DATA_HOME QV_SCALE QV_DISPLAY QUORVINT.TMP; do
  grep -q -- "$word" <<< "$out" || fail "quorvinta --help does not mention $word"
done
[ -z "$(find "$work/cwd" "$work/home" -mindepth 1)" ] || fail "--help or --version touched files"

# The real game on SDL's invisible display. SIGTERM closes its window, which keeps the settings.
start_game() {  # [VAR=VALUE]... -- [PROGRAM] ARG...
  local vars=()
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  local program=$usr/bin/quorvinta
  [ "${1:0:1}" = / ] && { program=$1; shift; }
  # SDL and the libraries under it keep allocations until exit; they are not ours to find.
  (cd "$work/cwd" && exec "${clean_env[@]}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS=detect_leaks=0 "${vars[@]}" "$program" "$@" 2> "$work/stderr") &
  game_pid=$!
}
wait_for() {  # a shell test, tried for up to 20 s
  for _ in $(seq 400); do
    if eval "$1"; then return 0; fi
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended early: $(cat "$work/stderr")"
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}
stop_game() {
  kill -TERM "$game_pid"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=
  [ $status -eq 0 ] || fail "the game ended with $status: $(cat "$work/stderr")"
}
check_data_dir() {  # DIR
  [ -s "$1/QUORVINT.TMP" ] || fail "no settings written to $1"
  [ -f "$1/QUORVINT.CLR" ] || fail "no colour file in $1"
  [ -z "$(ls -A "$work/cwd")" ] || fail "the game wrote into the directory it was started from"
}

start_game -- --data-dir="$work/given/deeper" x
wait_for '[ -e "$work/given/deeper/QUORVINT.TMP" ]'
stop_game
check_data_dir "$work/given/deeper"

start_game XDG_DATA_HOME="$work/xdg" -- --data-dir x
wait_for '[ -e "$work/xdg/quorvinta/QUORVINT.TMP" ]'
stop_game
check_data_dir "$work/xdg/quorvinta"

start_game -- --data-dir x
wait_for '[ -e "$work/home/.local/share/quorvinta/QUORVINT.TMP" ]'
stop_game
check_data_dir "$work/home/.local/share/quorvinta"

# A colour file the game cannot open: the status line waits for a click, the terminal names it.
mkdir -p "$work/bad/QUORVINT.CLR"
start_game -- --data-dir="$work/bad" x
wait_for 'grep -q "^quorvinta: $work/bad/QUORVINT.CLR: " "$work/stderr"'
stop_game

set +e
in_cwd "$usr/bin/quorvinta" --data-dir="$work/root/usr/bin/quorvinta" x 2> "$work/stderr"
status=$?
set -e
[ $status -eq 1 ] || fail "a data directory that is a file gives $status"
grep -q "data directory $work/root/usr/bin/quorvinta" "$work/stderr" || fail "$(cat "$work/stderr")"

# One version everywhere.
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo's latest release is not $version"
gzip -dc "$usr/share/doc/quorvinta/changelog.gz" | head -1 | grep -q "^quorvinta ($version)" ||
  fail "the changelog's latest entry is not $version"
gzip -dc "$usr/share/man/man6/quorvinta.6.gz" | grep -q "^\.TH .*\"quorvinta $version\"" ||
  fail "the manual page is not of $version"

if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$usr/share/applications/$app_id.desktop"
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" > "$work/as" ||
    fail "appstreamcli: $(cat "$work/as")"
fi
for page in "$usr"/share/man/man6/*.6.gz; do
  # As lintian reads a manual page: any warning of man or groff fails.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
# `make install PREFIX=~/.local`, and a prefix whose name the launcher has to quote: the session's
# PATH holds neither bin/, and the launcher starts the game all the same, with its files in the
# user's data directory.
launch() {  # DESKTOP_FILE: the command of its Exec key, as a desktop runs it
  local exec
  exec=$(sed -n 's/^Exec=//p' "$1")
  # The key's value escapes (\\ for a backslash), then the quoting of the Exec key, which is the
  # shell's inside double quotes.
  exec=${exec//\\\\/\\}
  eval "launcher=($exec)"
  start_game -- "${launcher[@]}" x
}
for prefix in "$work/home/.local" "$work/home/my \$games"; do
  cmake --install "$build" --prefix "$prefix" > /dev/null
  [ -x "$prefix/bin/quorvinta" ] && [ ! -e "$prefix/games" ] || fail "not in $prefix/bin"
  desktop=$prefix/share/applications/$app_id.desktop
  if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$desktop"; fi
  rm -rf "$work/home/.local/share/quorvinta"
  launch "$desktop"
  [ "${launcher[0]}" = "$prefix/bin/quorvinta" ] || fail "the launcher starts ${launcher[0]}"
  wait_for '[ -e "$work/home/.local/share/quorvinta/QUORVINT.TMP" ]'
  stop_game
  check_data_dir "$work/home/.local/share/quorvinta"
done
# The real window, on an X server of its own: 800x600 has room for one time 640x480 only.
tools_missing=
for tool in Xvfb xdotool xprop xwininfo; do
  command -v "$tool" > /dev/null || tools_missing+=" $tool"
done
if [ -n "$tools_missing" ]; then
  echo "install_test: SKIPPED the real window:$tools_missing missing (scripts/bootstrap installs them)"
  echo "install_test: ok"
  exit 0
fi
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=:$(head -1 "$work/display")
mkdir -p "$work/home/.config"
# shellcheck disable=SC2016 # the file holds $HOME itself, as xdg-user-dirs writes it
echo 'XDG_PICTURES_DIR="$HOME/Bilder"' > "$work/home/.config/user-dirs.dirs"
rm -rf "$work/home/.local/share/quorvinta"
(cd "$work/cwd" && exec env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$display" \
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
  "$usr/bin/quorvinta" --data-dir --scale=16 x 2> "$work/stderr") &
game_pid=$!
export DISPLAY=$display
wait_for 'wid=$(xdotool search --onlyvisible --name "^Quorvinta$" 2> /dev/null | head -1); [ -n "$wid" ]'
wm_class=$(xprop -id "$wid" WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' "$usr/share/applications/$app_id.desktop")
[[ $wm_class == *", \"$startup_class\"" ]] ||
  fail "the window's class ($wm_class) is not the launcher's StartupWMClass ($startup_class)"
size=$(xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = 640x480 ] || fail "--scale=16 on 800x600 opened a window of $size"
grep -q "^quorvinta: scale 16 does not fit the screen (800x600); the window opens at scale 1$" \
  "$work/stderr" || fail "no word of the scale cut down: $(cat "$work/stderr")"
# F12 once the game has drawn its first screen.
sleep 0.5
xdotool windowfocus --sync "$wid" key F12
wait_for 'ls "$work/home/Bilder"/quorvinta-*.png > /dev/null 2>&1'
shot=$(ls "$work/home/Bilder"/quorvinta-*.png)
wait_for 'grep -q "^quorvinta: screenshot saved as $shot$" "$work/stderr"'
wait_for 'xprop -id "$wid" _NET_WM_NAME | grep -qF "Quorvinta - screenshot saved as $shot"'
[ -z "$(ls "$work/home/.local/share/quorvinta"/*.png 2> /dev/null)" ] ||
  fail "the shot also went to the data directory"
stop_game
echo "install_test: ok"
