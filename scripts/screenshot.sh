#!/usr/bin/env bash
# Takes the README's pictures: docs/screenshot.png, the main window on a small
# sample list of customers, one of them loaded into the editing panel, the
# window wide enough to show every column; and docs/import-preview.png, the
# import's preview of a list kept as owners keep it.
#
#   scripts/screenshot.sh [path/to/corvane]    (default: build-release/corvane)
#
# Build the program first (scripts/run.sh does, or cmake --build <dir> --target
# corvane). The script runs it on an X server of its own (xvfb-run, screen
# 1280x1024x24) in a scratch folder: a first start creates the database, the
# sample customers go in with the sqlcipher shell and the key from Corvane.ini,
# and a later start logs in with the initial administrator password. The
# picture is cut out of Xvfb's frame buffer file, so no screenshot tool is
# needed: xvfb, xdotool, sqlcipher and python3 are the ones the tests use
# (scripts/install-deps.sh installs them).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILT="$(realpath "${1:-$ROOT/build-release/corvane}")"
[ -x "$BUILT" ] || { echo "no program at $BUILT: build it first" >&2; exit 1; }

if [ -z "${CORVANE_SCREENSHOT_FB:-}" ]; then
    fb="$(mktemp -d)"
    trap 'rm -rf "$fb"' EXIT
    CORVANE_SCREENSHOT_FB="$fb" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -fbdir $fb" \
        bash "$0" "$BUILT"
    exit
fi

# On the X server: the end-to-end tests' steps drive the program.
export LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0
source "$ROOT/tests/e2e/e2e_lib.sh" "$BUILT"

# The program runs as a Chinese desktop starts it, in the zh_CN.UTF-8 locale
# (compiled into the scratch folder when the system has not generated it).
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
    mkdir -p "$WORK/locale"
    localedef -i zh_CN -f UTF-8 "$WORK/locale/zh_CN.UTF-8" 2>/dev/null ||
        echo "could not build the zh_CN.UTF-8 locale; the picture may be taken without it" >&2
    export LOCPATH="$WORK/locale"
fi
start_app() {
    env -u LC_ALL LANG=zh_CN.UTF-8 "$APPDIR/corvane" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
}

step "first start"
start_app
box=$(window Corvane)
password=$(ini_value InitialAdminPassword)
focus "$box"
keys Return
menu_exit "$(window Corvane1.0)"
wait_exit

step "sample customers"
sql_as_other_tool "INSERT INTO MyTable(客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注) VALUES
('杭州云帆网络科技有限公司', '陈晓明', '0571-87654321', '总经理', '搜索引擎', '跟进中', '民营企业', '互联网', '2024-03-02 09:15:40', '★★★★', '对年度服务套餐感兴趣，下周二上门演示。'),
('上海恒信投资管理有限公司', '王丽华', '021-63521888', '负责人', '朋友介绍', '已成交', '外资企业', '金融', '2024-03-05 14:02:11', '★★★★★', '已签合同，三月底前完成部署。'),
('深圳市安康医疗器械有限公司', '李建国', '0755-22336677', '董事长', '电话营销', '未成交', '民营企业', '医院', '2024-03-06 10:48:27', '★★', '预算未定，季度末再联系。'),
('北京华远置业集团', '赵敏', '010-84567000', '销售顾问', '自然登门', '跟进中', '国营企业', '房地产', '2024-03-08 16:30:05', '★★★', '需要报价单和案例介绍。'),
('成都市锦江区人民政府办公室', '刘洋', '028-86661234', '负责人', '其他来源', '未成交', '政府机关', '其他', '2024-03-11 11:20:44', '★★', '走招标流程，关注公告。'),
('广州天河明珠贸易有限公司', '周婷', '020-38889090', '老板', '搜索引擎', '已成交', '民营企业', '其他', '2024-03-12 08:55:19', '★★★★', '老客户，续费一年。'),
('南京紫金软件技术有限公司', '孙磊', '025-84321567', '技术员', '搜索引擎', '跟进中', '民营企业', '互联网', '2024-03-13 09:02:33', '★★★', '试用账号已开通，等待反馈。'),
('武汉光谷生物科技股份有限公司', '吴芳', '027-87776655', '总经理', '朋友介绍', '已成交', '民营企业', '医院', '2024-03-13 15:40:12', '★★★★★', '合同金额较大，安排专人对接。'),
('西安秦风文化传媒有限公司', '郑凯', '029-88223344', '负责人', '电话营销', '未成交', '民营企业', '其他', '2024-03-14 10:11:09', '★★', '暂无需求，半年后回访。'),
('重庆山城物流有限公司', '冯雪', '023-63118899', '业务员', '自然登门', '跟进中', '民营企业', '其他', '2024-03-14 16:25:48', '★★★', '关心价格，已发报价。'),
('苏州工业园区创新投资有限公司', '陈静', '0512-62887766', '董事长', '朋友介绍', '跟进中', '国营企业', '金融', '2024-03-15 11:03:27', '★★★★', '下周安排高层会面。'),
('天津滨海新区港务集团', '褚建华', '022-25601234', '负责人', '其他来源', '未成交', '国营企业', '其他', '2024-03-15 14:47:51', '★★', '预算冻结，明年再谈。'),
('青岛海润食品有限公司', '卫兰', '0532-85906677', '销售顾问', '搜索引擎', '已成交', '民营企业', '其他', '2024-03-18 09:30:00', '★★★', '首单已发货。'),
('厦门鹭岛外贸有限公司', '蒋涛', '0592-5123456', '老板', '电话营销', '跟进中', '外资企业', '其他', '2024-03-18 13:12:45', '★★★', '要求提供英文版资料。'),
('长沙湘江医药连锁有限公司', '沈红', '0731-84445566', '总经理', '朋友介绍', '跟进中', '民营企业', '医院', '2024-03-19 10:58:14', '★★★★', '门店数量多，分批上线。'),
('郑州中原置地发展有限公司', '韩冰', '0371-65557788', '负责人', '自然登门', '未成交', '民营企业', '房地产', '2024-03-19 17:05:39', '★★', '已选用其他供应商。'),
('合肥科大讯联信息技术有限公司', '杨帆', '0551-63667788', '技术员', '搜索引擎', '已成交', '民营企业', '互联网', '2024-03-20 08:44:02', '★★★★★', '技术对接顺利，年底续约。'),
('济南泉城银行股份有限公司', '朱琳', '0531-86991122', '负责人', '其他来源', '跟进中', '国营企业', '金融', '2024-03-20 15:19:26', '★★★★', '走采购流程，需资质文件。'),
('沈阳北方重工机械有限公司', '秦刚', '024-23456789', '董事长', '电话营销', '未成交', '国营企业', '其他', '2024-03-21 09:26:50', '★', '暂不考虑。'),
('大连星海旅游开发有限公司', '尤佳', '0411-82223344', '业务员', '搜索引擎', '跟进中', '民营企业', '其他', '2024-03-21 14:33:08', '★★★', '旺季前需完成培训。'),
('福州榕城教育咨询有限公司', '许晴', '0591-87654000', '负责人', '朋友介绍', '已成交', '民营企业', '其他', '2024-03-22 10:07:17', '★★★★', '介绍了两家同行客户。'),
('昆明春城花卉贸易有限公司', '何勇', '0871-63112233', '老板', '自然登门', '跟进中', '民营企业', '其他', '2024-03-22 16:41:55', '★★', '关注移动端功能。'),
('南宁绿城建设工程有限公司', '吕梅', '0771-55667788', '总经理', '电话营销', '未成交', '民营企业', '房地产', '2024-03-25 09:15:03', '★★', '项目延期。'),
('哈尔滨冰城乳业有限公司', '施洋', '0451-84321000', '销售顾问', '搜索引擎', '已成交', '民营企业', '其他', '2024-03-25 13:58:21', '★★★', '按季度付款。'),
('石家庄恒通电子商务有限公司', '张伟', '0311-86009988', '技术员', '搜索引擎', '跟进中', '民营企业', '互联网', '2024-03-26 11:22:47', '★★★', '需要接口文档。'),
('宁波港城进出口有限公司', '孔丽', '0574-87123456', '负责人', '朋友介绍', '跟进中', '外资企业', '其他', '2024-03-26 15:36:12', '★★★★', '海外分公司也有需求。'),
('贵阳数谷大数据服务有限公司', '曹阳', '0851-85556677', '总经理', '其他来源', '已成交', '国营企业', '互联网', '2024-03-27 10:49:38', '★★★★★', '示范项目，可作为案例。'),
('兰州黄河水务集团', '严华', '0931-84667788', '负责人', '电话营销', '未成交', '国营企业', '其他', '2024-03-27 17:02:09', '★', '仅作了解。'),
('太原晋商融资担保有限公司', '华强', '0351-40223344', '董事长', '朋友介绍', '跟进中', '民营企业', '金融', '2024-03-28 09:55:44', '★★★', '风控部门在评估。'),
('东莞松山湖智能制造有限公司', '金晶', '0769-22889900', '业务员', '搜索引擎', '跟进中', '外资企业', '其他', '2024-03-28 14:18:30', '★★★★', '约了现场参观生产线。');"

step "later start, logged in, the window wide enough for every column, a customer loaded"
log_in "$password"
read -r x y <<<"$(grid_first_row "$MAIN")"
click_at "$MAIN" "$x" "$y"
xdotool windowmove "$MAIN" 0 0 windowsize "$MAIN" 1270 800
sleep 1
# The pointer off the window, and a tick of the clock in the status bar.
xdotool mousemove 1279 1023
sleep 1.5

# Cuts window $1 out of Xvfb's frame buffer into the PNG $2.
cut_window() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    mkdir -p "$(dirname "$2")"
    /usr/bin/python3 - "$CORVANE_SCREENSHOT_FB/Xvfb_screen0" "$2" "$X" "$Y" "$WIDTH" "$HEIGHT" <<'PYTHON'
# Cuts a rectangle out of Xvfb's frame buffer (an XWD file, 32 bits a pixel)
# and writes it as an RGB PNG.
import struct, sys, zlib

source, target = sys.argv[1], sys.argv[2]
x, y, width, height = (int(v) for v in sys.argv[3:7])
data = open(source, "rb").read()
header = struct.unpack(">25I", data[:100])
header_size, pixmap_format, screen_width, screen_height = header[0], header[2], header[4], header[5]
byte_order, bits_per_pixel, bytes_per_line, colours = header[7], header[11], header[12], header[19]
if pixmap_format != 2 or bits_per_pixel != 32:
    sys.exit("unexpected frame buffer format")
width, height = min(width, screen_width - x), min(height, screen_height - y)
start = header_size + 12 * colours
rows = []
for row in range(y, y + height):
    line = data[start + row * bytes_per_line + x * 4 : start + row * bytes_per_line + (x + width) * 4]
    if byte_order == 0:  # least significant byte first: blue, green, red, unused
        red, green, blue = line[2::4], line[1::4], line[0::4]
    else:
        red, green, blue = line[1::4], line[2::4], line[3::4]
    pixels = bytearray(width * 3)
    pixels[0::3], pixels[1::3], pixels[2::3] = red, green, blue
    rows.append(b"\0" + bytes(pixels))

def chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

with open(target, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
    out.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
    out.write(chunk(b"IEND", b""))
PYTHON
    echo "written: $2 (${WIDTH}x${HEIGHT})"
}

step "docs/screenshot.png"
cut_window "$MAIN" "$ROOT/docs/screenshot.png"

step "docs/import-preview.png: a list as owners keep it, a title row above the headings"
BOOK="$WORK/客户资料.xlsx"
/usr/bin/python3 - "$BOOK" <<'PY'
import sys, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1])
ws = wb.add_worksheet()
ws.write_row(0, 0, ["2025年客户资料"])
ws.write_row(2, 0, ["公司名称", "联系人", "手机/电话", "座机", "客户状态", "客户等级", "地址", "微信", "备注"])
rows = [
    ["杭州青禾茶叶商行", "方芳", "13905710001", "0571-86012345", "意向客户", "A类", "杭州市西湖区龙井路 12 号", "qinghe_tea", "明前茶需求大"],
    ["宁波海曙五金店", "林强", "13805740002", "", "已签约", "VIP", "宁波市海曙区中山西路 88 号", "", "月结"],
    ["温州瓯江鞋业有限公司", "陈立", "", "0577-88990011", "洽谈中", "B类", "温州市鹿城区", "chenli_wz", ""],
    ["绍兴古越酒坊", "周敏", "13705750004", "", "无意向", "C类", "", "", "已改用别家"],
    ["嘉兴南湖文具批发部", "沈洁", "13605730005", "0573-82223344", "意向客户", "A类", "嘉兴市南湖区", "", "开学季补货"],
]
for r, row in enumerate(rows, start=3):
    ws.write_row(r, 0, row)
wb.close()
PY
open_menu_bar "$MAIN"
keys Left Left Left Down Return
dialog=$(window "从 Excel 或 CSV 导入")
focus "$dialog"
type_text "$BOOK"
keys Return
preview=$(window "导入客户 - 客户资料.xlsx")
xdotool windowmove "$preview" 0 0
sleep 1
xdotool mousemove 1279 1023
sleep 0.5
cut_window "$preview" "$ROOT/docs/import-preview.png"
focus "$preview"
keys Escape
sleep 0.5

menu_exit "$MAIN"
wait_exit
