# A first start and later starts of the real program, as a user meets them.
source "$(dirname "$0")/e2e_lib.sh" "$1"

step "first start: the initial password is shown once"
start_app
box=$(window Corvane)
[ -f "$INI" ] || fail "Corvane.ini was not written"
[ "$(stat -c %a "$INI")" = 600 ] || fail "Corvane.ini is readable by others"
initial=$(ini_value InitialAdminPassword)
[[ "$initial" =~ ^[0-9]{6}$ ]] || fail "initial password '$initial'"
focus "$box"
keys Return
main=$(window Corvane1.0)

step "a second instance ends at once, silently"
"$APPDIR/corvane" >"$WORK/second.log" 2>&1 || fail "second instance exit code $?"
[ "$(xdotool search --onlyvisible --name '^Corvane1.0$' | wc -l)" = 1 ] || fail "two main windows"

step "the window closes and the program ends with 0"
menu_exit "$main"
wait_exit

step "the file is encrypted and holds its tables and the admin row"
head -c 15 "$DB" | grep -q "SQLite format" && fail "the database file is not encrypted"
printf ".tables\n" | sqlcipher "$DB" 2>&1 | grep -q MyTable && fail "read without a key"
tables=$(sql "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;" | tr '\n' ' ')
[ "$tables" = "MyTable MyTable_Admin MyTable_FollowUp MyTable_FollowUpDue MyTable_RecycleBin MyTable_RecycleBin_FollowUp MyTable_SortKey MyTable_SortKeyPending MyTable_SortKeyState search_index search_index_pause search_index_pending search_index_segdir search_index_segments search_index_stat search_index_version sqlite_sequence " ] || fail "tables: $tables"
row=$(sql "SELECT 序号, 用户名, 登录时间 FROM MyTable_Admin;")
[ "$row" = "1|admin|$(date +%Y-%m-%d)" ] || fail "admin row: $row"
hash=$(sql "SELECT 密码 FROM MyTable_Admin;")
[[ "$hash" == '$argon2id$'* ]] || fail "the password is not stored as a hash: $hash"
wrong=$(printf "PRAGMA key = 'wrong';\nSELECT count(*) FROM MyTable;\n" | sqlcipher "$DB" 2>&1 || true)
[[ "$wrong" == *"not a database"* ]] || fail "a wrong key read the file: $wrong"

step "later start with a wrong password: message, no main window, exit 0"
start_app
prompt=$(window 权限验证)
focus "$prompt"
type_text "wrong$initial"
keys Return
box=$(window Corvane)
no_window Corvane1.0 || fail "the main window appeared"
focus "$box"
keys Return
wait_exit

step "later start with the right password opens the list"
log_in "$initial"

step "after SIGKILL a new instance starts normally"
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
start_app
window 权限验证 >/dev/null
kill_app
echo PASS
