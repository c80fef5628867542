#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

// One connection to the encrypted database file, configured the way the
// program's components expect: a connection string ("DriverID=SQLite;
// Database=<file>") plus a "Password=<key>" parameter, opened on first use.
// Opening keys the file before anything else touches it, then applies our
// options. Every statement commits by itself.
class Connection {
public:
    explicit Connection(QString name = QStringLiteral("FDConnection1"));
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return name_; }

    // Closes the connection if open and replaces the parameter list with the
    // parameters of the string ("Name=Value" pairs separated by ";").
    void setConnectionString(const QString& connectionString);
    // Adds one "Name=Value" parameter to the list.
    void addParam(const QString& nameValue);
    // The parameters in their order, as "Name=Value".
    const QStringList& params() const { return params_; }
    QString param(const QString& name) const;

    // Whether open() may create a missing file (the default) or only opens
    // one that exists. A file that this process opened before is never
    // created again, whatever the mode: its absence means it was removed.
    enum class OpenMode { CreateIfMissing, ExistingOnly };
    void setOpenMode(OpenMode mode) { openMode_ = mode; }

    void open();
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs one statement; the values are bound as texts to its parameter
    // markers in the order in which the distinct markers first appear.
    // Returns the number of changed rows.
    int execSQL(const QString& sql, const QStringList& values = {});
    // First column of the first row; no value when there is no row or it is null.
    std::optional<QString> execSQLScalar(const QString& sql, const QStringList& values = {});
    // Whether the file holds an object of that type ("table", "index",
    // "trigger", "view") and name: the parts made on demand, or by later
    // versions.
    bool hasObject(const QString& type, const QString& name);
    bool hasTable(const QString& name) { return hasObject(QStringLiteral("table"), name); }

    // Prepares a statement on the open connection (opening it first). The
    // caller owns the result (use Statement below).
    sqlite3_stmt* prepare(const QString& sql);
    sqlite3* handle();

    // Called before every statement of every connection runs (the window
    // shows its busy pointer meanwhile). Empty: nothing is called.
    using StatementObserver = void (*)();
    static void setStatementObserver(StatementObserver observer);
    // A connection of a worker thread is not followed by the observer, which
    // belongs to the window's thread.
    void setObserved(bool observed) { observed_ = observed; }

    // Changes made through this connection since it opened.
    int totalChanges() const;
    // The key of the row the last INSERT on this connection added (0: none).
    qint64 lastInsertRowId() const;

    // The database file named by the Database parameter.
    QString databaseFile() const { return param(QStringLiteral("Database")); }

    // Throws StoreError when the file at the database path is no longer the
    // one this connection opened (removed, or replaced by another file):
    // whatever it wrote would go to a file nobody will see again. Every
    // statement that writes runs this first.
    void requireSameFile() const;
    // Runs before each statement starts: the check above for a statement that
    // writes, once per explicit transaction (a bulk insert stats the file
    // once, not per row), and again at its COMMIT.
    void checkBeforeStatement(sqlite3_stmt* statement);

private:
    [[noreturn]] void fail(int code) const;

    QString name_;
    QStringList params_;
    sqlite3* db_ = nullptr;
    OpenMode openMode_ = OpenMode::CreateIfMissing;
    // Device and inode of the file opened, taken right after the open.
    quint64 openedDevice_ = 0;
    quint64 openedInode_ = 0;
    bool checkedInTransaction_ = false;
    bool observed_ = true;
};

// Owns a prepared statement and finishes it promptly: an unfinished statement
// on a shared-cache connection would lock the table for the other connection.
class Statement {
public:
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindTexts(const QStringList& values);  // texts, after the trailing-character rule
    void bindInt64(int index, qint64 value);    // 1-based
    bool step();                                // true while there is a row
    void reset();
    int columnCount() const;
    QString columnName(int column) const;
    QString text(int column) const;  // as text, after the trailing-character rule
    qint64 int64(int column) const;
    bool isNull(int column) const;
    sqlite3_stmt* raw() const { return stmt_; }

private:
    [[noreturn]] void fail(int code) const;

    Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace corvane
