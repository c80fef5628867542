#!/usr/bin/env bash
# Takes docs/screenshot.png, the picture of the main window in the README: the
# program on a small sample list of customers, one of them loaded into the
# editing panel.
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

step "first start"
start_app
box=$(window Corvane)
password=$(ini_value InitialAdminPassword)
focus "$box"
keys Return
menu_exit "$(window Corvane1.0)"
wait_exit

step "sample customers"
sql "INSERT INTO MyTable(客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注) VALUES
('杭州云帆网络科技有限公司', '陈晓明', '0571-87654321', '总经理', '搜索引擎', '跟进中', '民营企业', '互联网', '2024-03-02 09:15:40', '★★★★', '对年度服务套餐感兴趣，下周二上门演示。'),
('上海恒信投资管理有限公司', '王丽华', '021-63521888', '负责人', '朋友介绍', '已成交', '外资企业', '金融', '2024-03-05 14:02:11', '★★★★★', '已签合同，三月底前完成部署。'),
('深圳市安康医疗器械有限公司', '李建国', '0755-22336677', '董事长', '电话营销', '未成交', '民营企业', '医院', '2024-03-06 10:48:27', '★★', '预算未定，季度末再联系。'),
('北京华远置业集团', '赵敏', '010-84567000', '销售顾问', '自然登门', '跟进中', '国营企业', '房地产', '2024-03-08 16:30:05', '★★★', '需要报价单和案例介绍。'),
('成都市锦江区人民政府办公室', '刘洋', '028-86661234', '负责人', '其他来源', '未成交', '政府机关', '其他', '2024-03-11 11:20:44', '★★', '走招标流程，关注公告。'),
('广州天河明珠贸易有限公司', '周婷', '020-38889090', '老板', '搜索引擎', '已成交', '民营企业', '其他', '2024-03-12 08:55:19', '★★★★', '老客户，续费一年。');"

step "later start, logged in, a customer loaded from the grid"
log_in "$password"
read -r x y <<<"$(grid_first_row "$MAIN")"
click_at "$MAIN" "$x" "$y"
# The pointer off the window, and a tick of the clock in the status bar.
xdotool mousemove 0 0
sleep 1.5

step "docs/screenshot.png"
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
mkdir -p "$ROOT/docs"
/usr/bin/python3 - "$CORVANE_SCREENSHOT_FB/Xvfb_screen0" "$ROOT/docs/screenshot.png" \
    "$X" "$Y" "$WIDTH" "$HEIGHT" <<'PYTHON'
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

menu_exit "$MAIN"
wait_exit
echo "written: docs/screenshot.png (${WIDTH}x${HEIGHT})"
