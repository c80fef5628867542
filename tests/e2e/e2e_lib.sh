# Shared steps of the end-to-end tests. Source it with the built program as $1.
set -euo pipefail

BUILT="$1"
WORK="$(mktemp -d)"
trap 'kill_app; rm -rf "$WORK"' EXIT
# The program keeps its database beside the executable: run a copy of it in
# a folder of the test's own, with its own runtime folder for the guard.
APPDIR="$WORK/程序"
mkdir -p "$APPDIR" "$WORK/run"
chmod 700 "$WORK/run"
cp "$BUILT" "$APPDIR/corvane"
export XDG_RUNTIME_DIR="$WORK/run"
DB="$APPDIR/SQLiteTest.sdb"
INI="$APPDIR/Corvane.ini"
APP_PID=""

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "--- $*"; }

start_app() {
    "$APPDIR/corvane" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
}

kill_app() {
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then kill -9 "$APP_PID" 2>/dev/null || true; fi
    APP_PID=""
}

# Waits until the program has ended and checks its exit code.
wait_exit() {
    local code=0
    for _ in $(seq 1 200); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end"
    wait "$APP_PID" || code=$?
    APP_PID=""
    [ "$code" -eq 0 ] || { cat "$WORK/app.log"; fail "exit code $code"; }
}

# The id of the visible window whose title is exactly $1 (waits for it up to
# a minute: a loaded machine runs the sanitized build slowly).
window() {
    local id=""
    for _ in $(seq 1 600); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    cat "$WORK/app.log" >&2
    fail "no window titled '$1'"
}

no_window() {
    ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1
}

focus() { xdotool windowfocus --sync "$1"; sleep 0.3; }
keys() { xdotool key --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 40 "$1"; sleep 0.3; }

# Opens the menu bar of window $1 on its first menu, 菜单, with a click; the
# arrow keys then move along the bar and down the open menu.
open_menu_bar() {
    focus "$1"
    xdotool mousemove --window "$1" 20 10 click 1
    sleep 0.5
}

# 菜单 → 退出, with the mouse on the menu bar and the keys in the menu.
menu_exit() {
    open_menu_bar "$1"
    keys Down Down Return
}

ini_value() { sed -n "s/^$1=//p" "$INI" | head -1; }

# Runs SQL on the database file with the key from Corvane.ini.
sql() {
    local key
    key=$(ini_value DatabasePassword)
    printf "PRAGMA key = '%s';\nPRAGMA cipher_page_size = 4096;\n.headers off\n%s\n" "$key" "$1" |
        sqlcipher "$DB" | sed '/^ok$/d'
}

# Writes with the sqlcipher shell, as another tool would. The search index's
# triggers only note the changed records; the next log-in takes them in.
sql_as_other_tool() {
    local key errors
    key=$(ini_value DatabasePassword)
    errors=$(printf "PRAGMA key = '%s';\nPRAGMA cipher_page_size = 4096;\n%s\n" "$key" "$1" |
        sqlcipher -bail "$DB" 2>&1 >/dev/null) || fail "the sqlcipher shell failed: $errors"
    [ -z "$errors" ] || fail "the sqlcipher shell said: $errors"
}

# Takes the search index out of the file, as in a file made before it.
drop_search_index() {
    local trigger drops=""
    for trigger in note_replaced note_insert note_delete note_update_before note_update_after \
        insert delete update_before update_after; do
        drops+="DROP TRIGGER IF EXISTS search_index_$trigger; "
    done
    sql "$drops DROP TABLE IF EXISTS search_index; DROP VIEW IF EXISTS search_index_source;
DROP TABLE IF EXISTS search_index_pending; DROP TABLE IF EXISTS search_index_pause;
DROP TABLE IF EXISTS search_index_version;"
}

# A later start: answers the password prompt with $1 and waits for the main
# window, whose id goes into MAIN.
MAIN=""
log_in() {
    start_app
    local prompt
    prompt=$(window 权限验证)
    focus "$prompt"
    type_text "$1"
    keys Return
    MAIN=$(window Corvane1.0)
    focus "$MAIN"
}

# Waits for the window titled $1 and presses Return in it: its default button.
accept_window() {
    local id
    id=$(window "$1")
    focus "$id"
    keys Return
}

# The first start: the message with the initial password (which goes into
# INITIAL) is accepted, then the main window, whose id goes into MAIN, has the
# focus.
INITIAL=""
first_start() {
    start_app
    window Corvane >/dev/null
    INITIAL=$(ini_value InitialAdminPassword)
    accept_window Corvane
    MAIN=$(window Corvane1.0)
    focus "$MAIN"
}

# 菜单 → 退出 in the main window, then the program must end with 0.
quit_and_wait() {
    menu_exit "$MAIN"
    wait_exit
}

# Item $1 of the menu 工具 (counted from 1): Right moves from 菜单 to 工具
# with its first item active.
tools_item() {
    open_menu_bar "$MAIN"
    keys Right
    [ "$1" -gt 1 ] && repeat_key $(($1 - 1)) Down
    keys Return
}

# Fails with $3 unless $1, what the test found, is $2, what it expected.
expect() {
    [ "$1" = "$2" ] || fail "$3
expected:
$2
found:
$1"
}

# The same for what the test's own rows() and names() read from the file.
expect_rows() {
    local got
    got=$(rows)
    expect "$got" "$1" "$2"
}
expect_names() {
    local got
    got=$(names)
    expect "$got" "$1" "$2"
}

# A click at a point of window $1, relative to its top-left corner; $4 is the
# mouse button (1 left, 3 right).
click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
    sleep 0.5
}

window_height() { xdotool getwindowgeometry --shell "$1" | sed -n 's/^HEIGHT=//p'; }

# The 客户名称 cell of the grid's first data row, as "x y" in window
# coordinates: the middle of a row as high as the font needs, below the title
# row, at a fixed distance from the window's bottom (status bar, frame).
grid_first_row() { echo "180 $(($(window_height "$1") - 186))"; }

# A pop-up menu is a window of its own, of the program's class but without a
# title: open when the program shows more than its main window.
popup_open() { [ "$(xdotool search --onlyvisible --class '^corvane$' 2>/dev/null | wc -l)" -gt 1 ]; }

# Right click on the grid's first data row, then item $2 of the pop-up menu
# (counted from 1) chosen with the arrow keys.
grid_popup_item() {
    local x y
    read -r x y <<<"$(grid_first_row "$1")"
    click_at "$1" "$x" "$y" 3
    for _ in $(seq 1 50); do popup_open && break; sleep 0.1; done
    popup_open || fail "the grid's pop-up menu did not open"
    repeat_key "$2" Down
    keys Return
    for _ in $(seq 1 50); do popup_open || break; sleep 0.1; done
    popup_open && fail "the grid's pop-up menu did not close"
    sleep 0.5
}

# Presses key $2 (Tab, shift+Tab, ...) $1 times.
repeat_key() {
    local presses=()
    for _ in $(seq 1 "$1"); do presses+=("$2"); done
    keys "${presses[@]}"
}
