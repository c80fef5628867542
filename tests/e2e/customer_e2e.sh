# A customer's life in the real program, as a user lives it: typed in and
# added, found with 查询, loaded from the grid and edited, deleted from the
# grid's pop-up menu. The running program holds the database file locked, so
# each step ends with 菜单 → 退出 (exit code 0) before the file is read, and the
# next step starts the program again with the administrator password.
source "$(dirname "$0")/e2e_lib.sh" "$1"

# The columns the window writes, in the table's order after 序号.
COLUMNS="序号, 客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, 级别, 备注"
# The test may run across midnight: an edit time is of "today" when its day
# is the one the test started on or the one it checks on.
TODAY=$(date +%Y-%m-%d)

rows() { sql "SELECT $COLUMNS FROM MyTable ORDER BY 序号;"; }

expect_edit_times_today() {
    local bad now clock='[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'
    now=$(date +%Y-%m-%d)
    bad=$(sql "SELECT 序号, 编辑时间 FROM MyTable WHERE 编辑时间 NOT GLOB '$TODAY $clock' AND 编辑时间 NOT GLOB '$now $clock';")
    [ -z "$bad" ] || fail "edit times not of today in yyyy-MM-dd HH:mm:ss: $bad"
}

step "first start: the initial password is shown, then the window"
first_start

step "two customers typed in and added with 添加"
# The focus starts in 客户名称. The Tab key visits 联系方式, 备注, 客户渠道,
# 类型, 企业类别, 行业类别, 联系人, 级别, 职位, the grid, 查询, 刷新, 添加.
type_text "Acme Trading"
keys Tab
type_text "acme@example.com"
keys Tab
type_text "first order"
keys Tab Tab Down # 类型: the next item, 跟进中
repeat_key 9 Tab  # to 添加
keys space
# Back to 客户名称; a box entered with Tab has its text selected.
repeat_key 13 shift+Tab
type_text "Beta Works"
keys Tab
type_text "beta@example.com"
keys Tab ctrl+a
type_text "call back"
keys Tab Tab Down # 类型: 已成交
repeat_key 9 Tab
keys space
quit_and_wait
expect_rows "1|Acme Trading||acme@example.com|职位|电话营销|跟进中|企业类别|行业类别|★★|first order
2|Beta Works||beta@example.com|职位|电话营销|已成交|企业类别|行业类别|★★|call back" \
    "添加 did not store the typed customers"
expect_edit_times_today

step "查询 finds the first customer; a click loads it and 编辑 changes it"
log_in "$INITIAL"
# From 客户名称 to the search box, the last stop of the button bar.
repeat_key 15 Tab
# The first key makes 查询 the default button, so Enter searches.
type_text "Acme Trading"
keys Return
# Listed newest first, Beta Works would be the first row; after the search
# it is Acme Trading, and the click loads it.
read -r x y <<<"$(grid_first_row "$MAIN")"
click_at "$MAIN" "$x" "$y"
keys shift+Tab ctrl+a # from the grid back to 职位
type_text "Buyer"
repeat_key 5 Tab # the grid, 查询, 刷新, 添加, 编辑
keys space
quit_and_wait
expect_rows "1|Acme Trading||acme@example.com|Buyer|电话营销|跟进中|企业类别|行业类别|★★|first order
2|Beta Works||beta@example.com|职位|电话营销|已成交|企业类别|行业类别|★★|call back" \
    "编辑 did not change the searched customer (did 查询 list it, did the click load it?)"
expect_edit_times_today

step "删除选中信息 from the grid's pop-up menu deletes the row under the mouse"
log_in "$INITIAL"
grid_popup_item "$MAIN" 7 # the newest first: Beta Works
quit_and_wait
expect_rows "1|Acme Trading||acme@example.com|Buyer|电话营销|跟进中|企业类别|行业类别|★★|first order" \
    "删除选中信息 did not delete the first listed row alone"

step "the last customer deleted: the table is empty"
log_in "$INITIAL"
grid_popup_item "$MAIN" 7
quit_and_wait
expect_rows "" "the table is not empty"
[ "$(sql "SELECT count(*) FROM MyTable_Admin;")" = 1 ] || fail "the administrator row is gone"
echo PASS
