# The safety net in the real program: a customer deleted from the grid and put
# back from 工具 → 回收站…, a backup written with 工具 → 备份数据库…, every
# record deleted with 删除数据库所有信息, and all of it brought back with
# 工具 → 从备份恢复…, after the program was killed (its journal left behind).
# The database file and the backup are read with the sqlcipher shell after
# each step.
source "$(dirname "$0")/e2e_lib.sh" "$1"

BACKUP="$WORK/customers.cvbak"
BACKUP_PASSWORD="backup-pass-2026"

names() { sql "SELECT 序号 || ':' || 客户名称 FROM MyTable ORDER BY 序号;" | tr '\n' ' '; }
binned() { sql "SELECT 序号 || ':' || 客户名称 FROM MyTable_RecycleBin ORDER BY 序号;" | tr '\n' ' '; }

step "first start; three customers stored with the sqlcipher shell"
first_start
quit_and_wait
sql_as_other_tool "INSERT INTO MyTable(客户名称, 类型) VALUES('Acme', '跟进中'), ('Beta', '未成交'), ('Gamma', '已成交');"

step "删除选中信息 moves the newest customer into the recycle bin"
log_in "$INITIAL"
grid_popup_item "$MAIN" 7
quit_and_wait
expect "$(names)" "1:Acme 2:Beta " "the customers left"
expect "$(binned)" "3:Gamma " "the recycle bin"

step "回收站 → 恢复 puts it back under its own 序号"
log_in "$INITIAL"
tools_item 6 # 回收站…
bin=$(window 回收站)
focus "$bin"
keys ctrl+a Tab space Escape # every record selected, then 恢复
quit_and_wait
expect "$(names)" "1:Acme 2:Beta 3:Gamma " "the customers after 恢复"
expect "$(binned)" "" "the recycle bin after 恢复"
ls "$APPDIR/备份"/自动备份-*.sdb >/dev/null 2>&1 || fail "no automatic copy after the log-ins"

step "备份数据库… writes a backup that opens with its own password"
log_in "$INITIAL"
tools_item 7 # 备份数据库…
dialog=$(window 备份数据库)
focus "$dialog"
keys shift+Tab ctrl+a
type_text "$BACKUP"
keys Tab
type_text "$BACKUP_PASSWORD"
keys Tab
type_text "$BACKUP_PASSWORD"
keys Return
accept_window Corvane
quit_and_wait
[ -f "$BACKUP" ] || fail "no backup file"
in_backup=$(printf "PRAGMA key = '%s';\nPRAGMA kdf_iter = 1200000;\nPRAGMA cipher_page_size = 4096;\nSELECT group_concat(客户名称) FROM MyTable;\n" \
    "$BACKUP_PASSWORD" | sqlcipher "$BACKUP" | sed '/^ok$/d')
expect "$in_backup" "Acme,Beta,Gamma" "the backup read with its password"

step "删除数据库所有信息 moves every record into the bin; then the program is killed"
log_in "$INITIAL"
open_menu_bar "$MAIN"
keys Right Right Return # 工具 → 特殊功能 → 删除数据库所有信息
accept_window 信息提示
sleep 1
kill_app
sleep 0.5
[ -e "$APPDIR/SQLiteTest.sdb-journal" ] || fail "the kill left no journal behind"
expect "$(names)" "" "the customers after 删除数据库所有信息"
expect "$(binned)" "1:Acme 2:Beta 3:Gamma " "the recycle bin after 删除数据库所有信息"

step "从备份恢复… brings the customers back from the backup, the journal of the kill notwithstanding"
log_in "$INITIAL"
tools_item 8 # 从备份恢复…
dialog=$(window 从备份恢复)
focus "$dialog"
keys Tab
type_text "$BACKUP"
keys Tab
type_text "$BACKUP_PASSWORD"
keys Return
question=$(window 从备份恢复) # the question before anything is replaced; 取消 is its default
focus "$question"
keys shift+Tab space
accept_window Corvane
quit_and_wait
expect "$(names)" "1:Acme 2:Beta 3:Gamma " "the customers after the restore"
expect "$(binned)" "" "the recycle bin as the backup held it"
ls "$APPDIR"/SQLiteTest.sdb.恢复前-* >/dev/null 2>&1 || fail "the former database was not kept"
echo PASS
