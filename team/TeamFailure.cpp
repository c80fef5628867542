/*
 * Turns libpq's failure reports into TeamErrors with a text for the user and a kind and code for
 * the caller. A failed connection leaves only a message, so the code is cut out of it and the
 * tidied rest is matched to a known cause. A failed statement can bring a result with separate
 * fields, and the message is then only the fallback. Both functions return the error and leave the
 * throwing to their caller.
 */
#include "TeamFailure.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QStringList>

namespace corvane::team {

namespace {

// libpq's verbose form puts the code after the severity and its two spaces:
// "...failed: FATAL:  28P01: password authentication failed...".
QString sqlStateIn(const QString& message) {
    // The two spaces keep ordinary "word: " parts from matching: "FATAL:  28P01: password" gives
    // 28P01. The first code in the text counts; without one the result is empty.
    static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
    const QRegularExpressionMatch match = code.match(message);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The message without the code and the server's source location.
QString readable(const QString& message) {
    QStringList lines;
    for (const QString& line : message.split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(QStringLiteral("LOCATION:"))) continue;
        lines << line.trimmed();
    }
    // The replacement reaches every code in the joined text, and \1 puts the colon and spaces
    // back: "FATAL:  3D000: database" becomes "FATAL:  database".
    QString text = lines.join(u' ');
    static const QRegularExpression code(QStringLiteral("(:  )[0-9A-Z]{5}: "));
    text.replace(code, QStringLiteral("\\1"));
    return text;
}

// Known causes in the user's words; libpq's own text otherwise (translated
// by libpq itself when the system speaks Chinese).
QString reasonFor(const QString& sqlState, const QString& text) {
    const auto has = [&text](const char* words) {
        return text.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    // Codes are tested before words because the server may translate its text, while a code is the
    // same in every language.
    if (sqlState == QStringLiteral("3D000"))
        return QStringLiteral("服务器上没有这个数据库（%1）").arg(text);
    if (sqlState == QStringLiteral("28000"))
        return QStringLiteral("服务器不允许这个用户从这台电脑登录（%1）").arg(text);
    if (sqlState == QStringLiteral("42501"))
        return QStringLiteral("这个用户不是这个团队的成员，没有进入团队数据库的权限");
    if (sqlState == QStringLiteral("53300"))
        return QStringLiteral("服务器的连接数已满，请稍后再试");
    if (sqlState == QStringLiteral("57P03"))
        return QStringLiteral("服务器正在启动或关闭，请稍后再试");
    if (has("Connection refused"))
        return QStringLiteral("服务器拒绝连接（服务器没有运行，或地址、端口不对）");
    if (has("No such file or directory"))
        return QStringLiteral("服务器没有运行（找不到它的套接字）");
    if (has("could not translate host name") || has("Name or service not known"))
        return QStringLiteral("找不到这个服务器（主机名无法解析）");
    if (has("timeout expired") || has("timed out")) return QStringLiteral("连接超时");
    if (has("Network is unreachable") || has("No route to host"))
        return QStringLiteral("网络不通，到不了服务器");
    // Tested after the network causes, so a text with both "SSL" and "timeout expired" is reported
    // as a timeout.
    if (has("SSL") || has("certificate") || has("TLS"))
        return QStringLiteral("加密连接失败，服务器的证书无法验证（%1）").arg(text);
    return text;
}

}  // namespace

TeamError connectionFailure(const QString& libpqMessage) {
    // Taken from the raw message, because readable() strips the code.
    const QString sqlState = sqlStateIn(libpqMessage);
    const QString text = readable(libpqMessage);
    // A nonexistent user gets the same answer from the server as a wrong
    // password: both are "wrong password" to the user.
    if (sqlState == QStringLiteral("28P01") || text.contains(QLatin1String("no password supplied")))
        return TeamError(TeamError::Kind::WrongPassword, QStringLiteral("密码验证错误."),
                         QStringLiteral("28P01"));
    return TeamError(TeamError::Kind::Unreachable,
                     QStringLiteral("无法连接团队服务器：") + reasonFor(sqlState, text), sqlState);
}

TeamError statementFailure(pg_conn* conn, const pg_result* result) {
    // A lost connection comes first: whatever the result holds, the caller must learn that the
    // connection is gone, not that one statement failed.
    if (PQstatus(conn) == CONNECTION_BAD)
        return TeamError(TeamError::Kind::Unreachable,
                         QStringLiteral("与团队服务器的连接已断开：") +
                             readable(QString::fromUtf8(PQerrorMessage(conn))));
    // The result may be null and either field may be absent. These pointers belong to the result,
    // so it must not be cleared before the texts are copied below.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString sqlState = QString::fromLatin1(state ? state : "");
    const QString text =
        primary ? QString::fromUtf8(primary) : readable(QString::fromUtf8(PQerrorMessage(conn)));
    if (sqlState == QStringLiteral("42501"))
        return TeamError(TeamError::Kind::PermissionDenied,
                         QStringLiteral("团队服务器拒绝了这项操作：您没有这样做的权限"
                                        "（只有管理员可以）。"),
                         sqlState);
    return TeamError(TeamError::Kind::Statement, QStringLiteral("团队服务器执行失败：") + text,
                     sqlState);
}

}  // namespace corvane::team
