#!/usr/bin/env bash
# scripts/team-server.sh as someone trying the team mode runs it: the lines
# it prints, the passwords it printed letting both users in (and nobody
# else), the program's first log-ins with the printed [Team] lines, and
# --stop.
set -euo pipefail
script=$1
probe=$2
[ -x /usr/lib/postgresql/15/bin/initdb ] || { echo "SKIP: PostgreSQL 15 is not installed"; exit 77; }

folder=$(mktemp -d)
trap '"$script" --stop "$folder" >/dev/null 2>&1 || true; rm -rf "$folder"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$script" "$folder")
echo "$out"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 5 ] || fail "expected five lines"
line() { printf '%s\n' "$out" | sed -n "${1}p"; }
[[ "$(line 1)" =~ ^管理员：corvane_admin\ 密码：([A-Za-z0-9]{12,})$ ]] || fail "line 1: $(line 1)"
admin_password=${BASH_REMATCH[1]}
[[ "$(line 2)" =~ ^成员：sales1\ 密码：([A-Za-z0-9]{12,})$ ]] || fail "line 2: $(line 2)"
member_password=${BASH_REMATCH[1]}
[ "$admin_password" != "$member_password" ] || fail "the same password twice"
[ "$(line 3)" = "[Team]" ] || fail "line 3: $(line 3)"
[ "$(line 4)" = "Server=postgresql:///corvane?host=$folder" ] || fail "line 4: $(line 4)"
[ "$(line 5)" = "User=sales1" ] || fail "line 5: $(line 5)"

as() {  # user password sql
    PGPASSWORD=$2 psql -X -q -A -t -h "$folder" -U "$1" -d corvane -c "$3"
}
[ "$(as corvane_admin "$admin_password" "SELECT pg_has_role('corvane_administrators', 'MEMBER')")" = t ] ||
    fail "the administrator is not in the administrators' group"
[ "$(as sales1 "$member_password" "SELECT pg_has_role('corvane_members', 'MEMBER') AND NOT pg_has_role('corvane_administrators', 'MEMBER')")" = t ] ||
    fail "sales1 is not just a member"
! as sales1 "$admin_password" "SELECT 1" 2>/dev/null || fail "sales1 got in with the wrong password"
# The superuser's setup password is gone: nobody logs in as postgres.
! PGPASSWORD=x psql -X -h "$folder" -U postgres -d postgres -c "SELECT 1" 2>/dev/null ||
    fail "the superuser can log in"
# No password written anywhere in the folder.
! grep -rqs -e "$admin_password" -e "$member_password" "$folder" || fail "a password is in a file"
# Only the socket: the server listens on no network address.
grep -q "listening on Unix socket \"$folder/.s.PGSQL.5432\"" "$folder/server.log" || fail "no socket"
! grep -q "listening on IPv" "$folder/server.log" || fail "the server listens on the network"

# The printed lines pasted into Corvane.ini; the member cannot start the
# team, the administrator's first log-in makes the tables.
ini=$(mktemp -d)
trap '"$script" --stop "$folder" >/dev/null 2>&1 || true; rm -rf "$folder" "$ini"' EXIT
printf '[General]\nDatabasePassword=x\n\n%s\n' "$(printf '%s\n' "$out" | sed -n '3,5p')" >"$ini/Corvane.ini"
said=$("$probe" "$ini/Corvane.ini" <<<"$member_password") && fail "the member made the tables"
[ "$said" = "团队数据库还没有建立，请管理员先登录一次。" ] || fail "member's first log-in: $said"
said=$("$probe" "$ini/Corvane.ini" <<<"wrong") && fail "logged in with a wrong password"
[ "$said" = "密码验证错误." ] || fail "wrong password: $said"
sed -i 's/^User=sales1$/User=corvane_admin/' "$ini/Corvane.ini"
[ "$("$probe" "$ini/Corvane.ini" <<<"$admin_password")" = created ] || fail "the administrator's log-in"
sed -i 's/^User=corvane_admin$/User=sales1/' "$ini/Corvane.ini"
[ "$("$probe" "$ini/Corvane.ini" <<<"$member_password")" = "up to date" ] || fail "member's log-in"
[ "$(as sales1 "$member_password" "INSERT INTO corvane.MyTable(客户名称) VALUES ('盛世小卖部') RETURNING 客户名称")" = 盛世小卖部 ] ||
    fail "the member cannot add a customer"
! as sales1 "$member_password" "DELETE FROM corvane.MyTable" 2>/dev/null || fail "the member deleted everything"

"$script" --stop "$folder"
[ ! -e "$folder/.s.PGSQL.5432" ] || fail "the server still runs after --stop"
! as sales1 "$member_password" "SELECT 1" 2>/dev/null || fail "still answering after --stop"
echo PASS
