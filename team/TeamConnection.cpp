/*
 * Drives one libpq connection: statements, COPY in both directions, notifications and cancelling,
 * with failures raised as TeamError. The constructor either leaves a connected conn_ or throws
 * after releasing it, and the other methods rely on that. Parameterised statements go through
 * exec(), which scalar(), listen() and TeamTransaction build on. A COPY has an order to keep:
 * begin, then the rows, then endCopy() or cancelCopy(), or reading until getCopyData() returns
 * false. Until then the connection is busy with the COPY.
 */
#include "TeamConnection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QDeadlineTimer>
#include <cerrno>
#include <vector>

#include "TeamError.h"
#include "TeamFailure.h"

namespace corvane::team {

// Takes ownership: copies of a TeamResult share the PGresult, and PQclear runs when the last one
// goes.
TeamResult::TeamResult(PGresult* result) : result_(result, &PQclear) {}

int TeamResult::rowCount() const { return PQntuples(result_.get()); }
int TeamResult::columnCount() const { return PQnfields(result_.get()); }

QString TeamResult::columnName(int column) const {
    return QString::fromUtf8(PQfname(result_.get(), column));
}

bool TeamResult::isNull(int row, int column) const {
    return PQgetisnull(result_.get(), row, column);
}

QString TeamResult::text(int row, int column) const {
    if (isNull(row, column)) return QString();
    return QString::fromUtf8(PQgetvalue(result_.get(), row, column),
                             PQgetlength(result_.get(), row, column));
}

// These are the bytes of the server's text form, because exec() asks for text results; a bytea
// column is not decoded here.
QByteArray TeamResult::bytes(int row, int column) const {
    if (isNull(row, column)) return QByteArray();
    return QByteArray(PQgetvalue(result_.get(), row, column),
                      PQgetlength(result_.get(), row, column));
}

// PQcmdTuples gives an empty string for a statement without a row count, which becomes 0.
qint64 TeamResult::affectedRows() const {
    return QByteArray(PQcmdTuples(result_.get())).toLongLong();
}

QString TeamResult::commandTag() const { return QString::fromUtf8(PQcmdStatus(result_.get())); }

TeamConnection::TeamConnection(const TeamSettings& settings, const QByteArray& password,
                               int timeoutMs) {
    TeamSettings::Parameters parameters = settings.connectionParameters();
    parameters.append({"password", password});
    // Both arrays only borrow pointers into `parameters`, which must stay unchanged until libpq
    // has read them.
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [keyword, value] : parameters) {
        // libpq applies connect_timeout only when it waits itself.
        if (keyword == "connect_timeout" && value.toInt() > 0) timeoutMs = value.toInt() * 1000;
        keywords.push_back(keyword.constData());
        values.push_back(value.constData());
    }
    // libpq finds the end of the two parallel arrays by the null keyword.
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    // Started without waiting so that the error verbosity can be raised
    // first: the verbose message carries the server's error code, the only
    // sure way to tell a wrong password from other refusals whatever
    // language the server speaks.
    conn_ = PQconnectStartParams(keywords.data(), values.data(), 0);
    if (!conn_)
        throw TeamError(TeamError::Kind::Unreachable,
                        QStringLiteral("无法连接团队服务器：内存不足"));
    PQsetErrorVerbosity(conn_, PQERRORS_VERBOSE);

    // One deadline covers all rounds of the handshake, so several slow steps cannot add up to more
    // than the limit.
    const QDeadlineTimer deadline(timeoutMs);
    // libpq's rule for a connection just started is to behave as if PQconnectPoll had asked to
    // write, so the first wait is for POLLOUT.
    PostgresPollingStatusType status =
        PQstatus(conn_) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        // The socket is asked for anew in each round, since libpq may open another one while
        // connecting, for instance for the next address of a host.
        pollfd waiting{PQsocket(conn_), short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT),
                       0};
        const int ready = ::poll(&waiting, 1, int(deadline.remainingTime()));
        // A signal only interrupted the wait: wait again for the same event, with what is left of
        // the deadline.
        if (ready < 0 && errno == EINTR) continue;
        // The destructor does not run for a constructor that throws, so the connection has to be
        // released here.
        if (ready == 0) {
            PQfinish(conn_);
            conn_ = nullptr;
            throw TeamError(TeamError::Kind::Unreachable,
                            QStringLiteral("无法连接团队服务器：连接超时"));
        }
        status = PQconnectPoll(conn_);
    }
    if (status == PGRES_POLLING_FAILED) {
        // The error is built before PQfinish, which frees the message text it is made from.
        const TeamError error = connectionFailure(QString::fromUtf8(PQerrorMessage(conn_)));
        PQfinish(conn_);
        conn_ = nullptr;
        throw error;
    }
    PQsetErrorVerbosity(conn_, PQERRORS_DEFAULT);
}

TeamConnection::~TeamConnection() {
    if (conn_) PQfinish(conn_);
}

// `result` may be null when libpq gave none; PQclear accepts that. The error is made first because
// it reads from the result, which is freed before the throw.
void TeamConnection::fail(PGresult* result) {
    const TeamError error = statementFailure(conn_, result);
    PQclear(result);
    throw error;
}

TeamResult TeamConnection::exec(const QString& sql, const QVariantList& params) {
    // Owns the converted bytes that `values` points to, so it has to live until PQexecParams
    // returns.
    std::vector<QByteArray> texts;
    texts.reserve(params.size());
    std::vector<const char*> values;
    for (const QVariant& param : params) {
        // A null pointer is how libpq is told NULL. In Qt 6 a variant holding a null QString is
        // not itself null, so it goes as an empty text.
        if (param.isNull()) {
            texts.emplace_back();
            values.push_back(nullptr);
            continue;
        }
        texts.push_back(param.typeId() == QMetaType::QByteArray ? param.toByteArray()
                                                                : param.toString().toUtf8());
        values.push_back(texts.back().constData());
    }
    // With no types given, the server infers each parameter's type from the statement. With no
    // lengths or formats, values are zero-terminated text; the last 0 asks for text results.
    PGresult* result = PQexecParams(conn_, sql.toUtf8().constData(), int(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    // A null result (out of memory, or nothing could be sent) counts as a fatal error, so it also
    // reaches fail().
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result);
    return TeamResult(result);
}

QString TeamConnection::scalar(const QString& sql, const QVariantList& params) {
    const TeamResult result = exec(sql, params);
    if (result.rowCount() == 0 || result.columnCount() == 0) return QString();
    return result.text(0, 0);
}

void TeamConnection::beginCopy(const QString& sql) {
    PGresult* result = PQexec(conn_, sql.toUtf8().constData());
    // Any status but COPY_IN is a failure, even that of a statement which succeeded without
    // starting a COPY.
    if (!result || PQresultStatus(result) != PGRES_COPY_IN) fail(result);
    PQclear(result);
}

void TeamConnection::putCopyData(const QByteArray& rows) {
    if (PQputCopyData(conn_, rows.constData(), int(rows.size())) != 1) fail(nullptr);
}

void TeamConnection::endCopy() {
    if (PQputCopyEnd(conn_, nullptr) != 1) fail(nullptr);
    // The server checks the rows now: its verdict is the COPY's result. Every
    // result is taken before a failure is reported, so the connection is
    // ready for the ROLLBACK.
    PGresult* refusal = nullptr;
    while (PGresult* result = PQgetResult(conn_)) {
        // Keeps the first refusal for fail(), which frees it, and frees the others at once.
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !refusal)
            refusal = result;
        else
            PQclear(result);
    }
    if (refusal) fail(refusal);
}

// Sending an error text makes the server abandon the COPY. The failure it then reports is
// expected, so results are dropped without a throw; an open transaction is left failed and needs
// its ROLLBACK.
void TeamConnection::cancelCopy() {
    if (PQputCopyEnd(conn_, "cancelled") != 1) return;
    while (PGresult* result = PQgetResult(conn_)) PQclear(result);
}

void TeamConnection::beginCopyOut(const QString& sql) {
    PGresult* result = PQexec(conn_, sql.toUtf8().constData());
    if (!result || PQresultStatus(result) != PGRES_COPY_OUT) fail(result);
    PQclear(result);
}

bool TeamConnection::getCopyData(QByteArray& row) {
    char* buffer = nullptr;
    // Waits for a whole row. A length is a row, -1 the end and -2 an error; the buffer is libpq's
    // and is copied, then freed.
    const int length = PQgetCopyData(conn_, &buffer, 0);
    if (length >= 0) {
        row = QByteArray(buffer, length);
        PQfreemem(buffer);
        return true;
    }
    if (length == -2) fail(nullptr);
    // The end: the COPY's own result says whether every row was sent.
    PGresult* refusal = nullptr;
    while (PGresult* result = PQgetResult(conn_)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !refusal)
            refusal = result;
        else
            PQclear(result);
    }
    // This can throw after rows were already handed over, so they count as complete only once
    // false was returned.
    if (refusal) fail(refusal);
    return false;
}

// Adds the surrounding quotes and doubles those inside: a"b becomes "a""b". Callers must not add
// their own. It fails on text that is invalid in the connection's encoding.
QString TeamConnection::quoteIdentifier(const QString& name) const {
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(conn_, utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        throw TeamError(TeamError::Kind::Statement,
                        QStringLiteral("名称“%1”无法使用：%2")
                            .arg(name, QString::fromUtf8(PQerrorMessage(conn_)).trimmed()));
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

QByteArray TeamConnection::encryptPassword(const QByteArray& password, const QString& role) {
    char* verifier = PQencryptPasswordConn(conn_, password.constData(), role.toUtf8().constData(),
                                           "scram-sha-256");
    if (!verifier)
        throw TeamError(
            TeamError::Kind::Statement,
            QStringLiteral("无法处理密码：") + QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    const QByteArray result(verifier);
    PQfreemem(verifier);
    return result;
}

// LISTEN takes no parameters, hence the quoted name. Inside a transaction it takes effect only at
// COMMIT.
void TeamConnection::listen(const QString& channel) {
    exec(QStringLiteral("LISTEN ") + quoteIdentifier(channel));
}

int TeamConnection::socket() const { return PQsocket(conn_); }

QList<TeamNotification> TeamConnection::takeNotifications() {
    // PQconsumeInput does not wait for data; without it PQnotifies would see only what had been
    // read earlier.
    if (!PQconsumeInput(conn_))
        throw TeamError(TeamError::Kind::Unreachable,
                        QStringLiteral("与团队服务器的连接已断开：") +
                            QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    QList<TeamNotification> notifications;
    while (PGnotify* notify = PQnotifies(conn_)) {
        notifications.append(
            {QString::fromUtf8(notify->relname), QString::fromUtf8(notify->extra), notify->be_pid});
        PQfreemem(notify);
    }
    return notifications;
}

QString TeamConnection::user() const { return QString::fromUtf8(PQuser(conn_)); }
QString TeamConnection::database() const { return QString::fromUtf8(PQdb(conn_)); }
QString TeamConnection::host() const { return QString::fromUtf8(PQhost(conn_)); }
int TeamConnection::backendPid() const { return PQbackendPID(conn_); }

// A failed transaction and a running command count too, so the destructor of TeamTransaction still
// sends its ROLLBACK after a failed statement.
bool TeamConnection::inTransaction() const {
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

// This is libpq's local view: a lost connection shows only after an operation on it has failed.
bool TeamConnection::isOpen() const { return PQstatus(conn_) == CONNECTION_OK; }

std::function<void()> TeamConnection::canceller() const {
    // PGcancel holds its own copy of what a cancel request needs, so the function never touches
    // conn_ and can run on another thread. Its copies share the handle.
    const std::shared_ptr<PGcancel> cancel(PQgetCancel(conn_), [](PGcancel* c) {
        if (c) PQfreeCancel(c);
    });
    return [cancel] {
        char reason[256];
        // The outcome is ignored: a cancel that takes effect shows as the failure of the running
        // statement.
        if (cancel) PQcancel(cancel.get(), reason, int(sizeof reason));
    };
}

TeamTransaction::TeamTransaction(TeamConnection& connection) : connection_(connection) {
    // If BEGIN throws, the object was never constructed and no ROLLBACK follows.
    connection_.exec(QStringLiteral("BEGIN"));
}

TeamTransaction::~TeamTransaction() {
    // Nothing is sent after commit(), on a dead connection or when no transaction is open. The
    // destructor may run while another error unwinds, so a TeamError must not leave it.
    if (!open_ || !connection_.isOpen() || !connection_.inTransaction()) return;
    try {
        connection_.exec(QStringLiteral("ROLLBACK"));
    } catch (const TeamError&) {
        // The server ends the transaction when the connection goes.
    }
}

void TeamTransaction::commit() {
    // Cleared before COMMIT is sent, so that the destructor does not add a ROLLBACK if COMMIT
    // throws.
    open_ = false;
    // COMMIT of a transaction in which a statement failed answers ROLLBACK:
    // nothing was kept, and the caller must know.
    if (connection_.exec(QStringLiteral("COMMIT")).commandTag() != QStringLiteral("COMMIT"))
        throw TeamError(TeamError::Kind::Statement,
                        QStringLiteral("团队服务器没有保存这些修改：其中一步失败，全部已撤销。"));
}

}  // namespace corvane::team
