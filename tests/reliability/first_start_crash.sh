#!/usr/bin/env bash
# Kills the real program at random moments of its first start, many times in
# one folder: after every kill the folder holds no database (the next start is
# a first start) or a whole one that opens with the key in Corvane.ini and
# holds the administrator row. Then the running program is checked: no core
# file can be written, and its files are its owner's alone.
set -euo pipefail
BUILT="$1"
KILLS="${2:-12}"
[ -d "${TMPDIR:-/tmp}" ] || unset TMPDIR
WORK="$(mktemp -d)"
PID=""
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; rm -rf "$WORK"' EXIT
APPDIR="$WORK/程序"
mkdir -p "$APPDIR" "$WORK/run"
chmod 700 "$WORK/run"
cp "$BUILT" "$APPDIR/corvane"
export XDG_RUNTIME_DIR="$WORK/run" QT_QPA_PLATFORM=offscreen
DB="$APPDIR/SQLiteTest.sdb"
INI="$APPDIR/Corvane.ini"

fail() { echo "FAIL: $*" >&2; exit 1; }
now_ms() { date +%s%3N; }

start() {
    "$APPDIR/corvane" >"$WORK/app.log" 2>&1 &
    PID=$!
}

stop() {
    kill -9 "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
    PID=""
}

# "none" when there is no database, "whole" when it opens and holds the
# administrator row; anything else fails the test.
state() {
    [ -e "$DB" ] || { echo none; return; }
    local key out
    key=$(sed -n 's/^DatabasePassword=//p' "$INI" 2>/dev/null | head -1)
    [ -n "$key" ] || fail "a database file without a key in Corvane.ini"
    out=$(printf "PRAGMA key = '%s';\nPRAGMA cipher_page_size = 4096;\nPRAGMA integrity_check;\nSELECT count(*) FROM MyTable_Admin;\n" "$key" |
        sqlcipher "$DB" 2>&1 | tr '\n' ' ')
    [ "$out" = "ok 1 " ] || fail "the database left by a kill does not open whole: $out"
    echo whole
}

# When a first start writes Corvane.ini and when its database is in place:
# the kills aim at that stretch (and a little around it), where a kill used
# to leave a file that no later start could open.
start
t0=$(now_ms)
t_ini=""
for _ in $(seq 1 2000); do
    [ -z "$t_ini" ] && [ -e "$INI" ] && t_ini=$(($(now_ms) - t0))
    [ -e "$DB" ] && break
    sleep 0.005
done
[ -e "$DB" ] || { cat "$WORK/app.log"; fail "no database file after a first start"; }
t_db=$(($(now_ms) - t0))
stop
rm -f "$DB" "$INI"
from=$((t_ini > 100 ? t_ini - 100 : 0))
span=$((t_db - from + 200))
echo "a first start writes Corvane.ini after $t_ini ms and has its database after $t_db ms"

whole=0
none=0
for _ in $(seq 1 "$KILLS"); do
    delay=$((from + RANDOM % span))
    start
    sleep "$(awk "BEGIN { print $delay / 1000 }")"
    stop
    case "$(state)" in
    whole)
        whole=$((whole + 1))
        rm -f "$DB" "$INI"  # start over: the next start is a first one again
        ;;
    none) none=$((none + 1)) ;;
    esac
done
echo "$KILLS kills: $whole left a whole database, $none none"

# The running program: a later start waits at its password prompt.
start
for _ in $(seq 1 500); do [ -e "$DB" ] && break; sleep 0.01; done
sleep 0.5
kill -0 "$PID" 2>/dev/null || { cat "$WORK/app.log"; fail "the program ended"; }
grep -Eq '^Max core file size +0 +0 ' "/proc/$PID/limits" || fail "core files are not disabled"
[ "$(stat -c %a "$DB")" = 600 ] || fail "the database file is open to others"
[ "$(stat -c %a "$INI")" = 600 ] || fail "Corvane.ini is open to others"
ls -A "$APPDIR" | grep -q '\.new' && fail "a temporary database file was left"

# The lock belongs to the installation: a copy in another folder runs beside
# this one, and a second start of this one ends at once, silently, with 0.
OTHER="$WORK/另一个"
mkdir -p "$OTHER"
cp "$BUILT" "$OTHER/corvane"
"$OTHER/corvane" >"$WORK/other.log" 2>&1 &
OTHER_PID=$!
for _ in $(seq 1 1000); do [ -e "$OTHER/SQLiteTest.sdb" ] && break; sleep 0.01; done
alive=yes
kill -0 "$OTHER_PID" 2>/dev/null || alive=no
kill -9 "$OTHER_PID" 2>/dev/null || true
wait "$OTHER_PID" 2>/dev/null || true
[ "$alive" = yes ] && [ -e "$OTHER/SQLiteTest.sdb" ] ||
    { cat "$WORK/other.log"; fail "a copy in another folder did not run beside the first"; }
code=0
timeout 30 "$APPDIR/corvane" >"$WORK/second.log" 2>&1 || code=$?
[ "$code" = 0 ] || fail "a second start of the same installation ended with $code"
[ -s "$WORK/second.log" ] && grep -v "XDG_RUNTIME_DIR\|propagateSizeHints" "$WORK/second.log" && fail "a second start said something"
echo PASS
