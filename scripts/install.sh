#!/usr/bin/env bash
# Installs Corvane for the current user, so that it appears in the desktop's
# menu with its icon:
#
#   scripts/install.sh [--dir FOLDER] [--build-dir BUILD]
#   scripts/install.sh --uninstall [--dir FOLDER]
#
# Installing builds the release (build-release/, as scripts/run.sh does) and
# copies the program (corvane, and corvane-sheet-reader, which reads the files
# to import in a process of its own) into FOLDER, by default
# ~/.local/share/Corvane/. Corvane keeps its database SQLiteTest.sdb and
# Corvane.ini beside the program, so they live in that folder too. The desktop
# entry, the icons and the AppStream metainfo go under ~/.local/share/
# ($XDG_DATA_HOME when set). --build-dir takes the program and those files
# from a build made already.
#
# Uninstalling removes the program, the desktop entry, the icons and the
# metainfo, and never the database, Corvane.ini or backups: everything else in
# FOLDER stays where it is. FOLDER defaults to the one the installed desktop
# entry names.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
APP_ID=org.corvane.Corvane
DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share}"
ENTRY="$DATA_HOME/applications/$APP_ID.desktop"
METAINFO="$DATA_HOME/metainfo/$APP_ID.metainfo.xml"
ICON_SIZES=(16 24 32 48 64 128 256)

usage() {
    echo "usage: scripts/install.sh [--dir FOLDER] [--build-dir BUILD]" >&2
    echo "       scripts/install.sh --uninstall [--dir FOLDER]" >&2
    exit 2
}

folder="" build="" uninstall=0
while [ $# -gt 0 ]; do
    case "$1" in
        --dir) [ $# -ge 2 ] || usage; folder="$2"; shift 2 ;;
        --build-dir) [ $# -ge 2 ] || usage; build="$2"; shift 2 ;;
        --uninstall) uninstall=1; shift ;;
        *) usage ;;
    esac
done

# The program's path in a desktop entry's Exec: quoted, with the characters
# the desktop entry format reserves escaped.
exec_value() {
    local path="$1"
    path="${path//\\/\\\\\\\\}"
    path="${path//\"/\\\\\"}"
    path="${path//\`/\\\\\`}"
    path="${path//\$/\\\\\$}"
    path="${path//%/%%}"
    printf '"%s"' "$path"
}

if [ "$uninstall" = 1 ]; then
    if [ -z "$folder" ] && [ -f "$ENTRY" ]; then
        program=$(sed -n 's/^TryExec=//p' "$ENTRY" | head -1 | sed 's/\\\\/\\/g')
        [ -n "$program" ] && folder="$(dirname "$program")"
    fi
    folder="${folder:-$DATA_HOME/Corvane}"
    rm -f "$folder/corvane" "$folder/corvane-sheet-reader" "$ENTRY" "$METAINFO"
    for size in "${ICON_SIZES[@]}"; do
        rm -f "$DATA_HOME/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
    done
    rm -f "$DATA_HOME/icons/hicolor/scalable/apps/$APP_ID.svg"
    command -v update-desktop-database >/dev/null &&
        update-desktop-database -q "$DATA_HOME/applications" 2>/dev/null || true
    [ -f "$DATA_HOME/icons/hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null &&
        gtk-update-icon-cache -q -t "$DATA_HOME/icons/hicolor" 2>/dev/null || true
    rmdir "$folder" 2>/dev/null || true
    echo "Corvane is uninstalled: the program, its menu entry and its icons are removed."
    if [ -d "$folder" ]; then
        echo "The database (SQLiteTest.sdb), Corvane.ini and any backups stay in $folder"
        echo "数据库（SQLiteTest.sdb）、Corvane.ini 和备份仍保留在 $folder"
    fi
    exit 0
fi

if [ -z "$build" ]; then
    cd "$ROOT"
    scripts/install-deps.sh
    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF \
        -DCORVANE_BENCH=OFF >/dev/null
    cmake --build build-release --target corvane -j"$(nproc)"
    build="$ROOT/build-release"
fi
build="$(cd "$build" && pwd)"
share="$build/desktop/share"
for file in corvane corvane-sheet-reader; do
    [ -x "$build/$file" ] || { echo "no program at $build/$file" >&2; exit 1; }
done
[ -f "$share/applications/$APP_ID.desktop" ] || { echo "no desktop files in $share" >&2; exit 1; }

folder="${folder:-$DATA_HOME/Corvane}"
case "$folder" in *$'\n'*) echo "a folder name with a line break cannot go into a desktop entry" >&2; exit 1 ;; esac
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
program="$folder/corvane"
# Copied beside and renamed over the old one: a running Corvane keeps its
# file, and a half-copied program is never left in place. The reader goes
# first: a new program always finds the reader it was built with.
for file in corvane-sheet-reader corvane; do
    install -m 755 "$build/$file" "$folder/$file.new"
    mv -f "$folder/$file.new" "$folder/$file"
done

mkdir -p "$(dirname "$ENTRY")" "$(dirname "$METAINFO")"
# The entry names the installed program; TryExec hides it from the menu
# should the program be gone. (awk reads them from the environment: -v would
# undo their backslashes.)
EXEC_LINE="Exec=$(exec_value "$program")" TRY_LINE="TryExec=${program//\\/\\\\}" awk '
    /^Exec=/ { print ENVIRON["TRY_LINE"]; print ENVIRON["EXEC_LINE"]; next }
    { print }' "$share/applications/$APP_ID.desktop" >"$ENTRY"
install -m 644 "$share/metainfo/$APP_ID.metainfo.xml" "$METAINFO"
for size in "${ICON_SIZES[@]}" scalable; do
    dir="${size}x${size}"; file="$APP_ID.png"
    [ "$size" = scalable ] && { dir=scalable; file="$APP_ID.svg"; }
    mkdir -p "$DATA_HOME/icons/hicolor/$dir/apps"
    install -m 644 "$share/icons/hicolor/$dir/apps/$file" "$DATA_HOME/icons/hicolor/$dir/apps/$file"
done
command -v update-desktop-database >/dev/null &&
    update-desktop-database -q "$DATA_HOME/applications" 2>/dev/null || true
command -v gtk-update-icon-cache >/dev/null &&
    gtk-update-icon-cache -q -t "$DATA_HOME/icons/hicolor" 2>/dev/null || true

echo "Corvane is installed in $folder and appears in the desktop's menu."
echo "Its database (SQLiteTest.sdb) and Corvane.ini are created there at the first start."
