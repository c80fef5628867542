#!/usr/bin/env bash
# A private PostgreSQL server for trying Corvane's team mode on one machine.
#
#   scripts/team-server.sh FOLDER         creates and starts a server in FOLDER
#   scripts/team-server.sh --stop FOLDER  stops it
#
# The server listens only on a Unix socket inside FOLDER (no network). It
# gets the database corvane, the team's two group roles (corvane_members,
# corvane_administrators), an administrator corvane_admin and a member
# sales1 with fresh passwords, which are printed with the [Team] lines for
# Corvane.ini. Corvane's tables are made by the program when the
# administrator logs in for the first time.
#
# Run as root, the server runs as the user nobody (PostgreSQL refuses root);
# FOLDER is then handed to nobody.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
database=corvane
members=${database}_members
administrators=${database}_administrators

fail() {
    echo "team-server.sh: $*" >&2
    exit 1
}

usage() { fail "用法：$0 FOLDER 或 $0 --stop FOLDER"; }

stop=0
if [ "${1:-}" = "--stop" ]; then
    stop=1
    shift
fi
[ $# -eq 1 ] || usage
[ -x "$bin/initdb" ] || fail "找不到 PostgreSQL 15（$bin），请先运行 scripts/install-deps.sh。"

mkdir -p "$1"
folder=$(cd "$1" && pwd)
run=()
if [ "$(id -u)" -eq 0 ]; then
    run=(runuser -u nobody --)
fi

if [ $stop -eq 1 ]; then
    [ -f "$folder/data/PG_VERSION" ] || fail "$folder 中没有团队服务器。"
    (cd "$folder" && "${run[@]}" "$bin/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null)
    exit 0
fi

[ -e "$folder/data" ] && fail "$folder 中已有团队服务器；要重新开始请先停止它并换一个空文件夹。"
# pg_ctl hands the folder to a shell inside single quotes.
[[ "$folder" == *\'* ]] && fail "文件夹路径中不能有单引号：$folder"
# The socket's path has to fit the system's limit (107 bytes).
[ ${#folder} -le 90 ] || fail "文件夹路径太长（套接字路径最多约 90 个字符）：$folder"

if [ ${#run[@]} -gt 0 ]; then
    chown nobody: "$folder"
    "${run[@]}" test -x "$folder" ||
        fail "用户 nobody 进不去 $folder（上级文件夹不允许），请换一个文件夹，如 /tmp 下的。"
fi
chmod 700 "$folder"

password() { head -c 64 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20; }

# SCRAM-SHA-256 verifier of a password, as the server stores it: the clear
# password never appears in a statement (nor in the server's log).
verifier() {
    /usr/bin/python3 - "$1" <<'PY'
import base64, hashlib, hmac, os, sys
password, salt, rounds = sys.argv[1].encode(), os.urandom(16), 4096
salted = hashlib.pbkdf2_hmac("sha256", password, salt, rounds)
client = hmac.new(salted, b"Client Key", hashlib.sha256).digest()
stored = hashlib.sha256(client).digest()
server = hmac.new(salted, b"Server Key", hashlib.sha256).digest()
b64 = lambda b: base64.b64encode(b).decode()
print(f"SCRAM-SHA-256${rounds}:{b64(salt)}${b64(stored)}:{b64(server)}")
PY
}

# A folder in a URI: everything but letters, digits and "/-._~" percent-encoded.
uri_encode() { /usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe="/"))' "$1"; }

superuser_password=$(password)
admin_password=$(password)
member_password=$(password)

# The superuser's password is needed only for the setup below: it reaches
# initdb through a file that exists for a moment, and is cleared at the end.
cd "$folder"
pwfile="$folder/.initdb-password"
(umask 077 && printf '%s\n' "$superuser_password" >"$pwfile")
[ ${#run[@]} -gt 0 ] && chown nobody: "$pwfile"
if ! "${run[@]}" "$bin/initdb" -D "$folder/data" -U postgres --auth=scram-sha-256 \
    --pwfile="$pwfile" -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1; then
    rm -f "$pwfile"
    fail "initdb 失败，详见 $folder/initdb.log"
fi
rm -f "$pwfile"
"${run[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" \
    -o "-k '$folder' -c listen_addresses=''" -w start >/dev/null ||
    fail "服务器启动失败，详见 $folder/server.log"

sql() {
    PGPASSWORD=$superuser_password psql -X -q -v ON_ERROR_STOP=1 -h "$folder" -U postgres \
        -d postgres "$@" >/dev/null
}
sql -c "CREATE ROLE $members NOLOGIN" \
    -c "CREATE ROLE $administrators NOLOGIN IN ROLE $members" \
    -c "CREATE ROLE corvane_admin LOGIN CREATEROLE PASSWORD '$(verifier "$admin_password")' IN ROLE $administrators" \
    -c "CREATE ROLE sales1 LOGIN PASSWORD '$(verifier "$member_password")' IN ROLE $members"
sql -c "CREATE DATABASE $database OWNER $administrators"
sql -c "REVOKE CONNECT, TEMPORARY ON DATABASE $database FROM PUBLIC" \
    -c "GRANT CONNECT, TEMPORARY ON DATABASE $database TO $members"
sql -c "ALTER ROLE postgres PASSWORD NULL"

echo "管理员：corvane_admin 密码：$admin_password"
echo "成员：sales1 密码：$member_password"
echo "[Team]"
echo "Server=postgresql:///$database?host=$(uri_encode "$folder")"
echo "User=sales1"
