/*
 * Lists, adds and removes the logins of a team and changes their passwords, all through one server
 * connection. Changes to colleagues go through functions in the server's corvane schema, and the
 * refusals known here are reworded by rethrow(). Passwords are turned into verifiers before they
 * are sent, so what can be said about the plain text has to be checked here first.
 */
#include "TeamColleagues.h"

#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamSchema.h"

namespace corvane::team {

namespace {

// The server's limit for a role name, in bytes.
constexpr int kMaxNameBytes = 63;

// Outer spaces are refused, not trimmed away. The limit counts UTF-8 bytes: 21 Chinese characters
// of 3 bytes make 63 and pass, 22 make 66 and fail.
void checkName(const QString& name) {
    if (name.trimmed().isEmpty() || name != name.trimmed())
        throw TeamError(TeamError::Kind::Statement,
                        QStringLiteral("用户名不能为空，前后也不能有空格。"));
    if (name.toUtf8().size() > kMaxNameBytes)
        throw TeamError(
            TeamError::Kind::Statement,
            QStringLiteral("用户名“%1”太长：最多 63 个字节（约 21 个汉字）。").arg(name));
}

// The server receives only the verifier and could not tell that the password was empty.
void checkPassword(const QByteArray& password) {
    if (password.isEmpty())
        throw TeamError(TeamError::Kind::Statement, QStringLiteral("密码不能为空。"));
}

// The server's refusals in the words of this dialog.
[[noreturn]] void rethrow(const TeamError& error, const QString& name) {
    // SQLSTATE 42710 is a duplicate object, 42704 an undefined one and 55006 an object in use. The
    // code is kept in the new error; other states pass on unchanged.
    if (error.sqlState() == QStringLiteral("42710"))
        throw TeamError(TeamError::Kind::Statement,
                        QStringLiteral("团队服务器上已有名为“%1”的用户。").arg(name),
                        error.sqlState());
    if (error.sqlState() == QStringLiteral("42704"))
        throw TeamError(TeamError::Kind::Statement,
                        QStringLiteral("团队中没有名为“%1”的同事。").arg(name), error.sqlState());
    if (error.sqlState() == QStringLiteral("55006"))
        throw TeamError(TeamError::Kind::Statement, QStringLiteral("不能删除自己正在登录的账号。"),
                        error.sqlState());
    throw error;
}

}  // namespace

TeamColleagues::TeamColleagues(TeamConnection& connection) : connection_(connection) {}

QList<Colleague> TeamColleagues::list() {
    const QString database = connection_.database();
    // Someone in both groups gives two rows, which GROUP BY joins into one, and bool_or makes that
    // an administrator. rolcanlogin leaves out group roles that are themselves members.
    const TeamResult rows = connection_.exec(
        QStringLiteral("SELECT u.rolname, bool_or(g.rolname = $2) FROM pg_catalog.pg_auth_members "
                       "m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid JOIN "
                       "pg_catalog.pg_roles u ON u.oid = m.member WHERE u.rolcanlogin AND "
                       "g.rolname IN ($1, $2) GROUP BY u.rolname ORDER BY u.rolname"),
        {memberGroupOf(database), administratorGroupOf(database)});
    QList<Colleague> colleagues;
    for (int row = 0; row < rows.rowCount(); ++row)
        colleagues.append({rows.text(row, 0), rows.text(row, 1) == QStringLiteral("t")});
    return colleagues;
}

void TeamColleagues::add(const QString& name, const QByteArray& password, bool administrator) {
    checkName(name);
    checkPassword(password);
    try {
        connection_.exec(QStringLiteral("SELECT corvane.add_colleague($1, $2, $3)"),
                         {name, connection_.encryptPassword(password, name),
                          administrator ? QStringLiteral("true") : QStringLiteral("false")});
    } catch (const TeamError& error) {
        rethrow(error, name);
    }
}

// The name is not checked here: one the server reports as undefined comes back as the "no such
// colleague" message.
void TeamColleagues::resetPassword(const QString& name, const QByteArray& password) {
    checkPassword(password);
    try {
        connection_.exec(QStringLiteral("SELECT corvane.set_colleague_password($1, $2)"),
                         {name, connection_.encryptPassword(password, name)});
    } catch (const TeamError& error) {
        rethrow(error, name);
    }
}

void TeamColleagues::remove(const QString& name) {
    try {
        connection_.exec(QStringLiteral("SELECT corvane.remove_colleague($1)"), {name});
    } catch (const TeamError& error) {
        rethrow(error, name);
    }
}

void TeamColleagues::changeOwnPassword(const QByteArray& password) {
    checkPassword(password);
    // ALTER ROLE takes no parameters: the verifier travels as a setting of
    // this transaction and is quoted by the server's own format().
    TeamTransaction transaction(connection_);
    // The `true` limits the setting to the current transaction. Without the surrounding
    // TeamTransaction it would be gone before the next statement reads it.
    connection_.exec(QStringLiteral("SELECT set_config('corvane.verifier', $1, true)"),
                     {connection_.encryptPassword(password, connection_.user())});
    connection_.exec(
        QStringLiteral("DO $$BEGIN EXECUTE format('ALTER ROLE %I PASSWORD %L', current_user, "
                       "current_setting('corvane.verifier')); END$$"));
    transaction.commit();
}

}  // namespace corvane::team
