# Importing a workbook as owners keep it in the real program: 导入 → 从 Excel
# 或 CSV 导入…, the file typed into the open dialog, the mouse wheel over the
# column mappings, 导入 in the preview, OK on the summary; then the database
# file is read with the sqlcipher shell.
source "$(dirname "$0")/e2e_lib.sh" "$1"

BOOK="$WORK/customers.xlsx"
/usr/bin/python3 - "$BOOK" <<'PY'
import sys, datetime, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1])
ws = wb.add_worksheet()
when = wb.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
ws.write_string(0, 0, "2025年客户资料")  # a title, a blank row, then the headings
ws.write_row(2, 0, ["公司名称", "联系人", "手机/电话", "座机", "状态", "编辑时间", "备注", "地址"])
ws.write_row(3, 0, ["广州天河明珠贸易有限公司", "张三"])
ws.write_number(3, 2, 13800001234)
ws.write_string(3, 3, "020-12345678")
ws.write_string(3, 4, "意向客户")
ws.write_datetime(3, 5, datetime.datetime(2024, 3, 5, 14, 20, 0), when)
ws.write_string(3, 6, "第一行\n第二行")
ws.write_string(3, 7, "广州市天河区")
ws.write_row(4, 0, ["Acme Trading", "Li Si", "acme@example.com", "", "已成交", "", "import"])
wb.close()
PY

step "first start, then 导入 from the menu bar"
first_start
# 菜单 opens with a click; Left moves along the menu bar from its end: 关于, 导出, 导入.
open_menu_bar "$MAIN"
keys Left Left Left Down Return

step "the file typed into the open dialog"
dialog=$(window "从 Excel 或 CSV 导入")
focus "$dialog"
type_text "$BOOK"
keys Return

step "the wheel over the column mappings, then 导入 in the preview, OK on the summary"
preview=$(window "导入客户 - customers.xlsx")
focus "$preview"
# Over the boxes of the first three columns, none of them focused: the list
# may scroll, no mapping changes (checked in the records below).
for y in 90 118 146; do
    xdotool mousemove --window "$preview" 300 "$y" click --repeat 3 --delay 80 5
    sleep 0.3
done
keys Return
accept_window 导入
quit_and_wait

got=$(sql "SELECT 序号, 客户名称, 联系人, 联系方式, 类型, 编辑时间, replace(replace(备注, char(13), ''), char(10), '/') FROM MyTable ORDER BY 序号;")
expected="1|广州天河明珠贸易有限公司|张三|13800001234；020-12345678|跟进中|2024-03-05 14:20:00|第一行/第二行/地址：广州市天河区"
[ "$(echo "$got" | head -1)" = "$expected" ] || fail "first record: expected
$expected
found
$got"
echo "$got" | sed -n 2p | grep -q "^2|Acme Trading|Li Si|acme@example.com|已成交|$(date +%Y-%m-%d) [0-2][0-9]:[0-5][0-9]:[0-5][0-9]|import$" ||
    fail "second record (edit time of the import): $got"
grep -q "^LastFolder=" "$INI" || fail "the import folder is not remembered in Corvane.ini"
echo "PASS"
