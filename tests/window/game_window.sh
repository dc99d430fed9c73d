# Sourced by the tests of the game in a real window: starting and ending the game, clicks, and
# waiting until the window shows what the headless runner shows. Needs $game, $work and a fail
# function; sets game_pid, wid, win_x and win_y.

# Starts the game in directory $1 with the arguments that follow and finds its window's screen
# position: win_x, win_y.
start_game() {
  local dir=$1
  shift
  xdotool mousemove 0 0
  (cd "$dir" && exec "$game" "$@" >"$work/out" 2>"$work/err") &
  game_pid=$!
  # Its own window, by the game's pid: one found by name alone may be a previous game's.
  wid=$(timeout 30 xdotool search --sync --onlyvisible --all --pid "$game_pid" \
    --name '^Quorvinta$' | head -1)
  [ -n "$wid" ] || fail "no window"
  read_geometry
  [ "$win_w" = 640 ] || fail "the window is not 640 wide"
  sleep 0.5
}

click() {  # screen pixel x y of the game
  xdotool mousemove $((win_x + $1)) $((win_y + $2)) click 1
  sleep 0.4
}

game_ended() { ! own_child "$game_pid"; }

# Waits for the game to end by itself; $1 is the exit status it must end with (default 0).
wait_end() {
  local want=${1:-0}
  wait_for 30 game_ended || fail "the game did not end"
  wait "$game_pid"
  local status=$?
  game_pid=
  [ "$status" -eq "$want" ] || fail "the game ended with status $status, not $want"
}

# The board and the three text lines (rows 0-415): the button bar below holds the pointer and
# the clock, which follow real time.
board_and_text() {  # png -> raw rgb
  convert "$1" -crop 640x416+0+0 +repage -depth 8 "rgb:$2"
}

shoot_window() {  # png
  import -window root -crop "640x480+$win_x+$win_y" +repage "$1" 2>/dev/null
}

# Waits until the window shows in REGION (WxH+X+Y of the game's screen) what the headless
# runner's PNG shows there; fails with WHAT when it does not within thirty seconds.
shows_wanted() {  # region
  shoot_window "$work/now.png" &&
    convert "$work/now.png" -crop "$1" +repage -depth 8 "rgb:$work/got.rgb" &&
    cmp -s "$work/want.rgb" "$work/got.rgb"
}
wait_like() {  # png region what
  convert "$1" -crop "$2" +repage -depth 8 "rgb:$work/want.rgb" || fail "cannot read $1"
  wait_for 30 shows_wanted "$2" && return 0
  [ -n "${QV_KEEP:-}" ] && cp "$1" "$QV_KEEP/want.png" && cp "$work/now.png" "$QV_KEEP/got.png"
  fail "$3"
}

# Waits until the board and texts in the window are those of the headless runner's PNG, the
# pointer parked on the button bar (left out of the comparison); fails with WHAT when they are not
# within thirty seconds, or at once when the game ends. The window's last shot is kept in
# WINDOW_PNG; QV_KEEP=DIR keeps both pictures there as headless_NAME.png and window_NAME.png.
wait_board_like() {  # headless-png window-png name what
  board_and_text "$1" "$work/want_board.rgb"
  local same= end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do
    own_child "$game_pid" || fail "the game ended during play"
    xdotool mousemove $((win_x + 320)) $((win_y + 470))
    sleep 0.25
    shoot_window "$2" || fail "no screenshot"
    board_and_text "$2" "$work/got_board.rgb"
    if cmp -s "$work/want_board.rgb" "$work/got_board.rgb"; then
      same=yes
      break
    fi
  done
  [ -n "${QV_KEEP:-}" ] && cp "$1" "$QV_KEEP/headless_$3.png" && cp "$2" "$QV_KEEP/window_$3.png"
  [ -n "$same" ] || fail "$4"
}

# Fails with "WHO kept skill level bytes ..." unless the settings file keeps skill level 2.
expect_skill_level_2() {  # settings-file who
  local level
  level=$(od -An -tx1 -j4 -N2 "$1" | tr -d ' ')
  [ "$level" = 0200 ] || fail "$2 kept skill level bytes $level, not 02 00"
}

# The X pointer's position as "X Y".
pointer_at() {
  xdotool getmouselocation --shell | awk -F= '/^X=/ {x = $2} /^Y=/ {y = $2} END {print x, y}'
}
