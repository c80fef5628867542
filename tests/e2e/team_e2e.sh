# Two colleagues on one team server, each in a real window of their own: the
# administrator's first log-in makes the tables; a change made in one window
# reaches the other's list within a second, so that an edit there builds on
# it; and an edit made on a record a colleague changed since it was loaded is
# refused with the message, nothing overwritten (read back with psql).
source "$(dirname "$0")/e2e_lib.sh" "$1"
SCRIPTS="$(cd "$(dirname "$0")/../../scripts" && pwd)"
[ -x /usr/lib/postgresql/15/bin/initdb ] || { echo "SKIP: PostgreSQL 15 is not installed"; exit 77; }

# The server runs as nobody when the test runs as root: it must reach its folder.
chmod 711 "$WORK"
SERVER="$WORK/server"
mkdir -p "$SERVER"
COLLEAGUE_PID=""
kill_colleague() {
    if [ -n "$COLLEAGUE_PID" ] && kill -0 "$COLLEAGUE_PID" 2>/dev/null; then kill -9 "$COLLEAGUE_PID" || true; fi
}
trap '"$SCRIPTS/team-server.sh" --stop "$SERVER" >/dev/null 2>&1 || true; kill_app; kill_colleague; rm -rf "$WORK"' EXIT
out=$(bash "$SCRIPTS/team-server.sh" "$SERVER")
ADMIN_PASSWORD=$(printf '%s\n' "$out" | sed -n 's/^管理员：corvane_admin 密码：//p')
MEMBER_PASSWORD=$(printf '%s\n' "$out" | sed -n 's/^成员：sales1 密码：//p')
team_lines=$(printf '%s\n' "$out" | sed -n '3,5p')

# The administrator's window runs from APPDIR, the member's from a folder of
# its own, each with the printed [Team] lines in its Corvane.ini.
APPDIR2="$WORK/同事"
mkdir -p "$APPDIR2"
cp "$APPDIR/corvane" "$APPDIR2/corvane"
printf '%s\n' "$team_lines" | sed 's/^User=sales1$/User=corvane_admin/' >"$INI"
printf '%s\n' "$team_lines" >"$APPDIR2/Corvane.ini"

psql_admin() {
    PGPASSWORD=$ADMIN_PASSWORD psql -X -q -A -t -h "$SERVER" -U corvane_admin -d corvane -c "$1"
}
record() { psql_admin "SELECT 职位 || '|' || 行版本 FROM corvane.MyTable WHERE 客户名称 = 'Acme Trading'"; }
# The record must become $1 (a window's command may still be on its way).
expect_record() {
    for _ in $(seq 1 30); do [ "$(record)" = "$1" ] && return 0; sleep 0.1; done
    fail "$2: $(record)"
}

# Logs in from folder $1 as $2 with password $3; the main window's id goes
# into LOGGED_IN, the program's into APP_PID.
LOGGED_IN=""
team_log_in() {
    local prompt
    "$1/corvane" >>"$WORK/app.log" 2>&1 &
    APP_PID=$!
    prompt=$(window 权限验证)
    focus "$prompt"
    type_text "$3"
    keys Return
    LOGGED_IN=$(window "Corvane1.0 — 团队：$2@$SERVER/corvane")
}

# Window $1 on top of the other (both open at the same place: a click goes to
# the upper one) and with the keyboard.
bring_up() {
    xdotool windowraise "$1"
    sleep 0.3
    focus "$1"
}

# In window $1: the grid's first row loaded, 职位 set to $2, then 编辑.
edit_first_row() {
    local x y
    bring_up "$1"
    read -r x y <<<"$(grid_first_row "$1")"
    click_at "$1" "$x" "$y"
    keys shift+Tab ctrl+a # from the grid back to 职位
    type_text "$2"
    repeat_key 5 Tab # the grid, 查询, 刷新, 添加, 编辑
    keys space
}

# In window $1, whose focus is on 编辑: 职位 typed over with $2, then 编辑.
retype_position() {
    bring_up "$1"
    repeat_key 5 shift+Tab # 编辑, 添加, 刷新, 查询, the grid, 职位
    keys ctrl+a
    type_text "$2"
    repeat_key 5 Tab
    keys space
}

step "the administrator's first log-in makes the tables"
team_log_in "$APPDIR" corvane_admin "$ADMIN_PASSWORD"
ADMIN=$LOGGED_IN
ADMIN_PID=$APP_PID
[ "$(psql_admin "SELECT count(*) FROM corvane.MyTable")" = 0 ] || fail "no empty customer table"
psql_admin "INSERT INTO corvane.MyTable(客户名称, 职位, 类型) VALUES ('Acme Trading', '职位', '跟进中')"

step "the member logs in beside it"
team_log_in "$APPDIR2" sales1 "$MEMBER_PASSWORD"
MEMBER=$LOGGED_IN
COLLEAGUE_PID=$APP_PID

step "the member's edit reaches the administrator's list: an edit there builds on it"
edit_first_row "$MEMBER" "Buyer"
expect_record "Buyer|2" "the member's edit"
sleep 1
edit_first_row "$ADMIN" "Owner"
APP_PID=$ADMIN_PID
no_window Corvane || fail "the administrator's edit was refused: its list had not followed"
expect_record "Owner|3" "the administrator's edit"

step "a stale edit is refused with the message; nothing is overwritten"
# The member's panel still holds version 2 of the record it loaded: the grid
# followed the administrator's edit, the panel keeps what it holds.
retype_position "$MEMBER" "Stale"
APP_PID=$COLLEAGUE_PID
accept_window Corvane
expect_record "Owner|3" "the stale edit wrote"

step "the refusal loaded the current record: the member's next edit is accepted"
retype_position "$MEMBER" "Agreed"
no_window Corvane || fail "the edit after the refusal was refused too"
expect_record "Agreed|4" "the edit after the refusal"

step "both quit"
bring_up "$MEMBER"
APP_PID=$COLLEAGUE_PID
menu_exit "$MEMBER"
wait_exit
APP_PID=$ADMIN_PID
MAIN=$ADMIN
bring_up "$ADMIN"
quit_and_wait
expect_record "Agreed|4" "the record changed at the end"

step "a wrong server password: the message, no main window, the program ends"
start_app
prompt=$(window 权限验证)
focus "$prompt"
type_text "wrong$ADMIN_PASSWORD"
keys Return
window Corvane >/dev/null
no_window "Corvane1.0 — 团队：corvane_admin@$SERVER/corvane" || fail "the main window appeared"
accept_window Corvane
wait_exit

step "the server stopped: the message, the program ends"
"$SCRIPTS/team-server.sh" --stop "$SERVER" >/dev/null
start_app
prompt=$(window 权限验证)
focus "$prompt"
type_text "$ADMIN_PASSWORD"
keys Return
window Corvane >/dev/null
no_window "Corvane1.0 — 团队：corvane_admin@$SERVER/corvane" || fail "the main window appeared"
accept_window Corvane
wait_exit
echo PASS
