#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::engine {

// Direct calls into the engine for the whole-file operations (backups, the
// recycle bin's bulk moves). Unlike Connection they never notify the window,
// so they may run on a worker thread. Failures throw StoreError with the
// engine's message and code.

// Opens a file with its own page cache (never shared: a shared cache would
// let a wrong key read the data of another open connection) and keys it the
// way our database files are keyed. The key is tried by a first read.
// `kdfIterations` rounds derive the key (0: the engine's default, which the
// database and the automatic copies use; backups use more). A missing file
// is created only when it is opened for writing and `missing` allows it.
enum class IfMissing { Create, Fail };
sqlite3* openKeyed(const QString& path, const QByteArray& key, bool readOnly, int kdfIterations = 0,
                   IfMissing missing = IfMissing::Create);
void close(sqlite3* db);

void exec(sqlite3* db, const QString& sql);

// One prepared statement, finished when it goes.
class Stmt {
public:
    Stmt(sqlite3* db, const QString& sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    void bindText(int index, const QString& value);  // 1-based
    void bindInt64(int index, qint64 value);
    bool step();  // true while there is a row
    void reset();
    QString text(int column) const;
    qint64 int64(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The first column of the first row as text ("" when there is none).
QString scalar(sqlite3* db, const QString& sql);

// Whether the file holds an object of that type ("table", "index",
// "trigger", "view") and name.
bool hasObject(sqlite3* db, const QString& type, const QString& name);
// The query behind it: a row when there is one (type and name bound).
inline const QString kHasObject =
    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?");

}  // namespace corvane::engine
