# Everyday use of the real program, driven from the keyboard as a user does:
# after 添加, 编辑 changes the customer just added and not the one loaded
# before; after 刷新 (F5), 编辑 changes nobody and says so; 导出Excel writes
# every listed record (read back with python3-xlrd); Delete on a grid row
# moves it into the recycle bin; the program takes no Qt options from its
# command line. The database file is checked after each step.
source "$(dirname "$0")/e2e_lib.sh" "$1"

rows() { sql "SELECT 序号, 客户名称 FROM MyTable ORDER BY 序号;"; }

# From 客户名称, in the window's tab order.
TO_GRID=10
TO_ADD=13
TO_EDIT=14

step "first start, then one customer added"
first_start
type_text "Alpha Co"
repeat_key "$TO_ADD" Tab
keys space
quit_and_wait
expect_rows "1|Alpha Co" "添加 did not store the customer"

step "Alpha loaded with Space on the grid, a new customer added, then 编辑 fixes its typo"
log_in "$INITIAL"
repeat_key "$TO_GRID" Tab
keys space # loads the current row, Alpha Co
repeat_key "$TO_GRID" shift+Tab
keys ctrl+a
type_text "Bravo Cp"
repeat_key "$TO_ADD" Tab
keys space # 添加: Bravo Cp is stored and becomes the loaded record
repeat_key "$TO_ADD" shift+Tab
keys ctrl+a
type_text "Bravo Corp"
repeat_key "$TO_EDIT" Tab
keys space # 编辑
quit_and_wait
expect_rows "1|Alpha Co
2|Bravo Corp" "编辑 after 添加 did not change the customer just added"

step "a customer loaded, then F5: 编辑 changes nobody and says so"
log_in "$INITIAL"
repeat_key "$TO_GRID" Tab
keys space # loads Bravo Corp, the newest
keys F5
repeat_key 4 Tab # 查询, 刷新, 添加, 编辑
keys space
accept_window Corvane
focus "$MAIN"
quit_and_wait
expect_rows "1|Alpha Co
2|Bravo Corp" "编辑 after 刷新 changed a record"
[ "$(sql "SELECT count(*) FROM MyTable WHERE 类型 = '客户类型' OR 级别 = '客户级别';")" = 0 ] ||
    fail "placeholder words were written over a customer"

step "导出Excel writes every listed record"
log_in "$INITIAL"
OUT="$WORK/export.xls"
open_menu_bar "$MAIN"
keys Left Left Return # past 关于 to 导出, whose first item is 导出Excel
sleep 1
xdotool type --delay 30 "$OUT"
keys Return
for _ in $(seq 1 100); do [ -s "$OUT" ] && break; sleep 0.1; done
[ -s "$OUT" ] || fail "no workbook was written"
focus "$MAIN"
quit_and_wait
names=$(/usr/bin/python3 - "$OUT" <<'EOF'
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print("|".join(sheet.cell_value(r, 1) for r in range(sheet.nrows)))
EOF
)
[ "$names" = "客户名称|Bravo Corp|Alpha Co" ] || fail "the workbook holds: $names"

step "Delete on the grid's current row moves that customer into the recycle bin"
log_in "$INITIAL"
repeat_key "$TO_GRID" Tab
keys Down Delete # the second row, Alpha Co
quit_and_wait
expect_rows "2|Bravo Corp" "Delete on the grid did not delete the current row"
[ "$(sql "SELECT 序号 || '|' || 客户名称 FROM MyTable_RecycleBin;")" = "1|Alpha Co" ] ||
    fail "the deleted customer is not in the recycle bin"

step "Qt's own options on the command line are not honoured"
"$APPDIR/corvane" -platform offscreen >"$WORK/app.log" 2>&1 &
APP_PID=$!
prompt=$(window 权限验证) # shown on this X server, not off screen
focus "$prompt"
type_text "$INITIAL"
keys Return
MAIN=$(window Corvane1.0)
focus "$MAIN"
quit_and_wait
echo PASS
