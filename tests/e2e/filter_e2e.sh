# The filter box and the column sort in the real program: a file made without
# the search index gets one at log-in; pinyin initials and digits typed into
# the box narrow the grid, Escape brings the listing back, and a click on the
# 客户名称 title sorts it. Each step acts on the grid's first row (删除选中信息
# from its pop-up menu) and the file then shows which record that was.
source "$(dirname "$0")/e2e_lib.sh" "$1"

names() { sql "SELECT 客户名称 FROM MyTable ORDER BY 序号;" | tr '\n' ' '; }

# From 客户名称, where the focus starts, to the filter box: the last stop of
# the button bar.
to_filter_box() { repeat_key 16 Tab; }

step "first start, then the file loses its index as a file made before it"
first_start
quit_and_wait
[ "$(sql "SELECT count(*) FROM sqlite_master WHERE name = 'search_index';")" = 1 ] ||
    fail "a new file has no search index"
drop_search_index
sql_as_other_tool "INSERT INTO MyTable(客户名称, 联系人, 联系方式, 类型) VALUES
    ('广州天河贸易', '张三', '13812340000', '跟进中'),
    ('北京天河科技', '李四', '13900002222', '未成交'),
    ('成都商行', '王五', '02812345555', '跟进中'),
    ('阿里巴巴', '赵六', '0571-5678', '已成交'),
    ('大连渔港', '钱七', '0411-1111', '未成交');"
expect_names "广州天河贸易 北京天河科技 成都商行 阿里巴巴 大连渔港 " "the records were not written"

step "log-in builds the index; pinyin initials find 广州天河贸易"
log_in "$INITIAL"
to_filter_box
type_text "gzth"
sleep 1
grid_popup_item "$MAIN" 7
quit_and_wait
[ "$(sql "SELECT count(*) FROM sqlite_master WHERE name = 'search_index';")" = 1 ] ||
    fail "log-in did not build the search index"
expect_names "北京天河科技 成都商行 阿里巴巴 大连渔港 " "the filter did not show 广州天河贸易 first"

step "digits from the middle of a telephone number"
log_in "$INITIAL"
to_filter_box
type_text "5678"
sleep 1
grid_popup_item "$MAIN" 7
quit_and_wait
expect_names "北京天河科技 成都商行 大连渔港 " "the filter did not show 阿里巴巴 first"

step "Escape in the box brings back the whole listing, newest first"
log_in "$INITIAL"
to_filter_box
type_text "bjth"
sleep 1
keys Escape
sleep 1
grid_popup_item "$MAIN" 7
quit_and_wait
expect_names "北京天河科技 成都商行 " "after Escape the newest record was not first"

step "a click on the 客户名称 title sorts by pinyin: 北京 before 成都"
log_in "$INITIAL"
read -r x y <<<"$(grid_first_row "$MAIN")"
click_at "$MAIN" "$x" "$((y - 20))"
grid_popup_item "$MAIN" 7
quit_and_wait
expect_names "成都商行 " "the sorted grid did not show 北京天河科技 first"
echo PASS
