# Follow-ups in the real program: a follow-up written through 工具 → 跟进记录…
# with 下次跟进 = today, and after a restart the customer waits in
# 工具 → 今日待跟进 (deleting the listing's first row takes exactly that
# customer, with its follow-up, into the recycle bin). The database file is
# read with the sqlcipher shell after each step.
source "$(dirname "$0")/e2e_lib.sh" "$1"

TODAY=$(date +%F)

expect() { [ "$1" = "$2" ] || fail "$3: expected '$2', found '$1'"; }

quit_and_wait() {
    menu_exit "$MAIN"
    wait_exit
}

# Item $1 of the menu 工具 (counted from 1: 跟进记录… is the fourth, 今日待跟进 the
# fifth): the menu bar is opened on 菜单 and Right moves to 工具 with its first
# item active.
tools_item() {
    focus "$MAIN"
    xdotool mousemove --window "$MAIN" 20 10 click 1
    sleep 0.5
    keys Right
    [ "$1" -gt 1 ] && repeat_key $(($1 - 1)) Down
    keys Return
}

step "first start; two customers stored with the sqlcipher shell"
start_app
box=$(window Corvane)
initial=$(ini_value InitialAdminPassword)
focus "$box"
keys Return
MAIN=$(window Corvane1.0)
quit_and_wait
# Beta is the newer one: first in the full listing, never due.
sql_as_other_tool "INSERT INTO MyTable(客户名称, 类型) VALUES('Acme', '跟进中'), ('Beta', '未成交');"

step "跟进记录… for Acme: a call with 下次跟进 today, saved"
log_in "$initial"
grid_popup_item "$MAIN" 1 # 列出所有:跟进中: Acme alone
read -r x y <<<"$(grid_first_row "$MAIN")"
click_at "$MAIN" "$x" "$y"
tools_item 4
dialog=$(window "跟进记录 - Acme")
focus "$dialog"
type_text "called, wants a quote" # 内容 has the focus; 方式 stays 电话
# Tab goes on to 下次跟进, where today is typed as owners often write it, with
# slashes. Six Tabs go on to 保存 past 日历…, 明天, 一周后, 一月后 and 不设
# (删除 is off while the history is empty).
keys Tab
type_text "${TODAY:0:4}/${TODAY:5:2}/${TODAY:8:2}"
repeat_key 6 Tab
keys space
keys Escape # 关闭
quit_and_wait
expect "$(sql "SELECT 客户序号 || '|' || 方式 || '|' || 内容 || '|' || 下次跟进 FROM MyTable_FollowUp;")" \
    "1|电话|called, wants a quote|$TODAY" "the follow-up as stored"
stamp=$(sql "SELECT 跟进时间 FROM MyTable_FollowUp;")
# (the day it was checked on counts too, should the test run across midnight)
[[ "$stamp" == "$TODAY "??:??:?? || "$stamp" == "$(date +%F) "??:??:?? ]] || fail "跟进时间 '$stamp' is not a time of today"

# What the log-in notice counts: customers whose latest entry is due.
due=$(sql "SELECT count(*) FROM MyTable_FollowUp AS f WHERE 下次跟进 > '' AND 下次跟进 <= '$TODAY'
  AND NOT EXISTS (SELECT 1 FROM MyTable_FollowUp AS g WHERE g.客户序号 = f.客户序号 AND g.序号 > f.序号);")
expect "$due" "1" "customers due today"
expect "$(sql "SELECT 客户序号 || '|' || 下次跟进 FROM MyTable_FollowUpDue;")" "1|$TODAY" \
    "the due table the log-in notice counts"

step "after a restart 今日待跟进 lists Acme: its first row goes to the bin with the follow-up"
log_in "$initial"
tools_item 5
grid_popup_item "$MAIN" 7 # 删除选中信息 on the first row of 今日待跟进
quit_and_wait
expect "$(sql "SELECT group_concat(客户名称) FROM MyTable;")" "Beta" "the customers left"
expect "$(sql "SELECT 序号 || ':' || 客户名称 FROM MyTable_RecycleBin;")" "1:Acme" "the recycle bin"
expect "$(sql "SELECT count(*) FROM MyTable_FollowUp;")" "0" "follow-ups left"
expect "$(sql "SELECT 客户序号 || '|' || 内容 || '|' || 下次跟进 FROM MyTable_RecycleBin_FollowUp;")" \
    "1|called, wants a quote|$TODAY" "the follow-up in the bin"
echo PASS
