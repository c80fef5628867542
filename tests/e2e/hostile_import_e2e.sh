# Files that crash or exhaust a reader, imported in the real program: a .xls
# with four bytes changed that crashes the .xls library, and an .xlsx whose
# shared strings inflate to over a gigabyte. Each is refused with one message
# while the window stays up; a good list imported after them arrives whole,
# and nothing of the bad files is in the database.
# The message is read over AT-SPI: a session bus of the test's own, and its
# accessibility bus started before the program.
[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && exec dbus-run-session -- bash "$0" "$@"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress >/dev/null
source "$(dirname "$0")/e2e_lib.sh" "$1"

DAMAGED="$WORK/damaged_customers.xls"
cp "$(dirname "$0")/../data/damaged_customers.xls" "$DAMAGED"
BOMB="$WORK/shared_strings.xlsx"
GOOD="$WORK/客户名单.csv"
/usr/bin/python3 - "$BOMB" "$GOOD" <<'PY'
import os, random, sys, zipfile
bomb, good = sys.argv[1], sys.argv[2]
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
with zipfile.ZipFile(bomb, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml",
               '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Default Extension="xml" ContentType="application/xml"/></Types>')
    z.writestr("_rels/.rels",
               f'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               f'<Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr("xl/workbook.xml",
               f'<?xml version="1.0"?><workbook xmlns="{main}" xmlns:r="{rel}"><sheets>'
               f'<sheet name="客户" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels",
               f'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               f'<Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/>'
               f'<Relationship Id="rId2" Type="{rel}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    z.writestr("xl/worksheets/sheet1.xml",
               f'<?xml version="1.0"?><worksheet xmlns="{main}"><sheetData>'
               f'<row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>')
    # 600 strings of a million characters: 600 MB of XML from a few hundred
    # kilobytes, over a gigabyte once read.
    text = b"<si><t>" + b"a" * 1000000 + b"</t></si>"
    with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as part:
        part.write(f'<?xml version="1.0"?><sst xmlns="{main}">'.encode())
        for _ in range(600):
            part.write(text)
        part.write(b"</sst>")
    # A picture's worth of bytes that do not compress: the file is as large
    # as the text inflated from it could plausibly be.
    z.writestr(zipfile.ZipInfo("xl/media/image1.bin"), random.Random(1).randbytes(8 << 20),
               compress_type=zipfile.ZIP_STORED)
with open(good, "w", encoding="utf-8") as f:
    f.write("客户名称,手机,状态\n广州天河明珠贸易有限公司,13800001234,有意向\n"
            ",,\n深圳小卖部,0755-88886666,已成交\n")
PY

# The texts of the window titled $1 as assistive technology reads them
# (AT-SPI on the session's accessibility bus), one a line.
window_texts() {
    /usr/bin/python3 - "$1" <<'PY'
import sys, time
from gi.repository import Gio, GLib
session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                            GLib.VariantType("(s)"), 0, 5000, None).unpack()[0]
bus = Gio.DBusConnection.new_for_address_sync(
    address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
    Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

def children(node):
    return bus.call_sync(node[0], node[1], "org.a11y.atspi.Accessible", "GetChildren", None,
                         GLib.VariantType("(a(so))"), 0, 5000, None).unpack()[0]

def name(node):
    return bus.call_sync(node[0], node[1], "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")),
                         GLib.VariantType("(v)"), 0, 5000, None).unpack()[0]

def texts(node, depth=0):
    found = [name(node)]
    if depth < 10:
        for child in children(node):
            found += texts(child, depth + 1)
    return found

found = False
for _ in range(50):
    for app in children(("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")):
        for top in children(app):
            if name(top) == sys.argv[1]:
                print("\n".join(t for t in texts(top) if t))
                found = True
    if found:
        sys.exit(0)
    time.sleep(0.1)
sys.exit("no window titled " + sys.argv[1] + " over AT-SPI")
PY
}

# 导入 → 从 Excel 或 CSV 导入… with file $1 typed into the open dialog.
import_file() {
    open_menu_bar "$MAIN"
    keys Left Left Left Down Return
    local dialog
    dialog=$(window "从 Excel 或 CSV 导入")
    focus "$dialog"
    type_text "$1"
    keys Return
}

# The refusal of file $1: one message naming it (read once the reading is
# over: a progress window has the same title), and the window goes on.
expect_refused() {
    local text="" box
    for _ in $(seq 1 120); do
        text=$(window_texts 导入 || true)
        case "$text" in *"无法导入"*) break ;; esac
        sleep 0.5
    done
    case "$text" in
        *"文件已损坏或过于复杂，无法导入：$1"*) ;;
        *) fail "the message for $1 was: $text" ;;
    esac
    box=$(window 导入)
    focus "$box"
    keys Return
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended reading $1"
    window Corvane1.0 >/dev/null
}

step "first start"
first_start

step "the .xls that crashes the library is refused"
import_file "$DAMAGED"
expect_refused damaged_customers.xls

step "the shared-strings bomb is refused"
import_file "$BOMB"
expect_refused shared_strings.xlsx

step "a good list imports after them"
import_file "$GOOD"
preview=$(window "导入客户 - 客户名单.csv")
focus "$preview"
keys Return
accept_window 导入
quit_and_wait

got=$(sql "SELECT 客户名称, 联系方式, 类型 FROM MyTable ORDER BY 序号;")
expect "$got" "广州天河明珠贸易有限公司|13800001234|有意向
深圳小卖部|0755-88886666|已成交" "the customers after the refused files"
echo "PASS"
