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

# The id of the visible window whose title is exactly $1 (waits for it).
window() {
    local id=""
    for _ in $(seq 1 300); do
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

# 菜单 → 退出, with the mouse on the menu bar and the keys in the menu.
menu_exit() {
    focus "$1"
    xdotool mousemove --window "$1" 20 10 click 1
    sleep 0.5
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
