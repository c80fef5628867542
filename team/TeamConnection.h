#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "TeamSettings.h"

struct pg_conn;
struct pg_result;

namespace corvane::team {

// The rows (or the count of rows changed) a statement gave. Values come as
// the server's text form; a NULL is told apart from an empty text.
class TeamResult {
public:
    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    // Rows an INSERT, UPDATE or DELETE touched.
    qint64 affectedRows() const;
    // The server's word for what it did ("COMMIT", "ROLLBACK", "INSERT 0 1"...).
    QString commandTag() const;

private:
    friend class TeamConnection;
    explicit TeamResult(pg_result* result);
    std::shared_ptr<pg_result> result_;
};

// A message the server sent to a channel this connection listens on.
struct TeamNotification {
    QString channel;
    QString payload;
    int senderPid = 0;  // the backend that sent it (ours when we sent it)
};

// One connection to the team server (libpq). Statements always travel with
// their values as parameters, never spliced into the text. Every failure is
// a TeamError in Chinese.
class TeamConnection {
public:
    // Connects, handing the password to libpq in memory only. Throws
    // TeamError: WrongPassword ("密码验证错误.") when the server refused the
    // user name and password, Unreachable ("无法连接团队服务器：<reason>")
    // for anything else. `timeoutMs` (or the address's connect_timeout)
    // bounds the whole attempt.
    TeamConnection(const TeamSettings& settings, const QByteArray& password, int timeoutMs = 15000);
    ~TeamConnection();
    TeamConnection(const TeamConnection&) = delete;
    TeamConnection& operator=(const TeamConnection&) = delete;

    // Runs one statement with $1, $2... bound to `params`: a null QVariant
    // is NULL, a QByteArray goes as it is, anything else as its text.
    TeamResult exec(const QString& sql, const QVariantList& params = {});
    // The first column of the first row; a null QString when there is none
    // or it is NULL.
    QString scalar(const QString& sql, const QVariantList& params = {});

    // COPY ... FROM STDIN: starts it, sends rows in the server's text form
    // (tab between fields, newline after each row, "\\N" for NULL), ends
    // it. A failure (also the server's refusal of a row) throws; cancelCopy()
    // ends it without taking anything in.
    void beginCopy(const QString& sql);
    void putCopyData(const QByteArray& rows);
    void endCopy();
    void cancelCopy();

    // COPY ... TO STDOUT: starts it, then hands over one row at a time in
    // the server's text form (with its newline) until it returns false at
    // the end. A failure throws; the connection is ready for what follows
    // once every row was taken.
    void beginCopyOut(const QString& sql);
    bool getCopyData(QByteArray& row);

    // A name quoted for use as an identifier (role, schema, channel), where
    // the language has no parameters.
    QString quoteIdentifier(const QString& name) const;
    // The SCRAM-SHA-256 verifier of a password for `role`, computed here so
    // that the clear password never reaches the server or its logs.
    QByteArray encryptPassword(const QByteArray& password, const QString& role);

    // Starts listening on a channel. Notifications arrive on socket() (for
    // a QSocketNotifier): then call takeNotifications().
    void listen(const QString& channel);
    int socket() const;
    // Reads what arrived on the socket and returns the notifications
    // received since the last call (also those that came with statements).
    QList<TeamNotification> takeNotifications();

    QString user() const;
    QString database() const;
    // The server's host name, or the folder of its Unix socket.
    QString host() const;
    // The server process serving this connection: notifications it sent
    // carry it as their sender.
    int backendPid() const;
    // Whether a transaction is open (or failed and awaits its ROLLBACK).
    bool inTransaction() const;
    // Whether the connection is still usable.
    bool isOpen() const;
    // Something any thread may call to ask the server to stop the statement
    // this connection runs then (it fails with a TeamError); taken before
    // the long statement starts. Asking when nothing runs does nothing.
    std::function<void()> canceller() const;

private:
    [[noreturn]] void fail(pg_result* result);
    pg_conn* conn_ = nullptr;
};

// One transaction: BEGIN at once, ROLLBACK when it goes out of scope
// without commit(), so a failure inside leaves the server's data as it was.
class TeamTransaction {
public:
    explicit TeamTransaction(TeamConnection& connection);
    ~TeamTransaction();
    TeamTransaction(const TeamTransaction&) = delete;
    TeamTransaction& operator=(const TeamTransaction&) = delete;

    void commit();

private:
    TeamConnection& connection_;
    bool open_ = true;
};

}  // namespace corvane::team
