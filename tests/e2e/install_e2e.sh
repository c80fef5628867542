# Installing for one user, as scripts/install.sh does it, into a home of the
# test's own: the desktop entry names the installed program, which starts from
# that path and keeps its database beside it; uninstalling removes the program
# and its entries and leaves the database and Corvane.ini in place.
source "$(dirname "$0")/e2e_lib.sh" "$1"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(dirname "$(realpath "$1")")"
export HOME="$WORK/家"
unset XDG_DATA_HOME
mkdir -p "$HOME"
SHARE="$HOME/.local/share"
ENTRY="$SHARE/applications/org.corvane.Corvane.desktop"

step "install from the build"
"$ROOT/scripts/install.sh" --build-dir "$BUILD" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fail "install.sh failed"; }
[ -f "$ENTRY" ] || fail "no desktop entry"
desktop-file-validate "$ENTRY" || fail "the installed desktop entry is not valid"
grep -qx 'Name\[zh_CN\]=Corvane 客户管理' "$ENTRY" || fail "no Chinese name"
for size in 16 24 32 48 64 128 256; do
    [ -s "$SHARE/icons/hicolor/${size}x${size}/apps/org.corvane.Corvane.png" ] || fail "no ${size}px icon"
done
[ -s "$SHARE/icons/hicolor/scalable/apps/org.corvane.Corvane.svg" ] || fail "no scalable icon"
[ -s "$SHARE/metainfo/org.corvane.Corvane.metainfo.xml" ] || fail "no metainfo"
exec_path=$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$ENTRY")
[ "$exec_path" = "$SHARE/Corvane/corvane" ] || fail "Exec names '$exec_path'"
cmp -s "$exec_path" "$1" || fail "the installed program is not the built one"

# From here the program is the one the desktop entry names.
APPDIR="$(dirname "$exec_path")"
DB="$APPDIR/SQLiteTest.sdb"
INI="$APPDIR/Corvane.ini"
start_app() {
    "$exec_path" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
}

step "first start from the entry's Exec: the database is made beside the program"
first_start
quit_and_wait
[ -f "$DB" ] && [ -f "$INI" ] || fail "no database or Corvane.ini in $APPDIR"
sql_as_other_tool "INSERT INTO MyTable(客户名称, 类型) VALUES('安装测试客户', '跟进中');"

step "a later start logs in"
log_in "$INITIAL"
quit_and_wait

step "uninstall: program and entries gone, database and Corvane.ini stay"
touch "$APPDIR/SQLiteTest.sdb.bak"
before=$(sha256sum "$DB" "$INI")
"$ROOT/scripts/install.sh" --uninstall >"$WORK/uninstall.log" 2>&1 ||
    { cat "$WORK/uninstall.log"; fail "uninstall failed"; }
grep -qF "stay in $APPDIR" "$WORK/uninstall.log" || { cat "$WORK/uninstall.log"; fail "not told where the data stays"; }
[ -e "$exec_path" ] && fail "the program is still there"
[ -e "$ENTRY" ] && fail "the desktop entry is still there"
[ -n "$(find "$SHARE/icons" "$SHARE/metainfo" -name 'org.corvane.Corvane*' 2>/dev/null)" ] &&
    fail "icons or metainfo left"
[ "$(sha256sum "$DB" "$INI")" = "$before" ] || fail "the database or Corvane.ini changed"
[ -f "$APPDIR/SQLiteTest.sdb.bak" ] || fail "a backup was removed"
[ "$(sql "SELECT 客户名称 FROM MyTable;")" = "安装测试客户" ] || fail "the customer is gone"
echo PASS
