/*
 * Keeps collation keys for 客户名称 and 联系人 in a side table, so that the customers' order by either
 * column can be read from an index instead of being sorted anew. Triggers on MyTable note the 序号
 * of each record whose texts change, and bringUpToDate() later makes the keys of the noted
 * records, or of all records when the set is unbuilt or made by another collation. ensureTables()
 * has to come first, and bringUpToDate() before readOrder(), which reads the keys as they stand.
 * Each change of the keys also draws a new generation number.
 */
#include "SortKeyTable.h"

#include <sqlite3.h>

#include <QMutexLocker>
#include <string>

#include "ChineseCollator.h"
#include "Connection.h"
#include "EngineCalls.h"
#include "EngineWatch.h"
#include "Error.h"
#include "StoreTransaction.h"
#include "TextRules.h"

namespace corvane::sortkeys {

namespace {

// Above this many noted records, taking them in is shown with progress.
constexpr qint64 kDirectLimit = 20000;
// Progress is asked after this many records.
constexpr qint64 kProgressStep = 2048;

// Stands for the whole set: ensureTables() creates all tables, triggers and indexes under one
// savepoint, so testing for this one is enough.
const QString kStateTable = QStringLiteral("MyTable_SortKeyState");

// Runs inside the triggers, where a duplicate key would make the customer's own write fail. NOT
// EXISTS is used because SQLite lets a conflict clause on the outer statement override an OR
// IGNORE written in a trigger.
QString noteKey(const QString& key) {
    return QStringLiteral(
               "INSERT INTO MyTable_SortKeyPending(序号) SELECT %1 WHERE NOT EXISTS (SELECT 1 "
               "FROM MyTable_SortKeyPending WHERE 序号 = %1); ")
        .arg(key);
}

// 序号 as second column settles ties and lets readOrder() take its whole answer from the index.
// build() drops these indexes by name, so the names there must follow any change here.
QStringList indexStatements() {
    return {
        QStringLiteral("CREATE INDEX MyTable_SortKey_name ON MyTable_SortKey(客户名称, 序号)"),
        QStringLiteral("CREATE INDEX MyTable_SortKey_contact ON MyTable_SortKey(联系人, 序号)"),
    };
}

QStringList createStatements() {
    // The update trigger notes both numbers: when 序号 changes from 5 to 9, the keys of 9 have to be
    // made and those of 5 dropped. An update that names none of its three columns notes nothing.
    return QStringList{
               QStringLiteral("CREATE TABLE MyTable_SortKey(序号 INTEGER PRIMARY KEY, 客户名称 "
                              "BLOB, 联系人 BLOB)"),
               QStringLiteral("CREATE TABLE MyTable_SortKeyPending(序号 INTEGER PRIMARY KEY)"),
               // built: every record has its keys; collator: the collation
               // they were made by; generation: a new random number whenever
               // the keys change, so that an order read before can be told
               // apart from one read after.
               QStringLiteral("CREATE TABLE MyTable_SortKeyState(built integer, collator text, "
                              "generation integer)"),
               QStringLiteral("CREATE TRIGGER MyTable_SortKey_note_insert AFTER INSERT ON "
                              "MyTable BEGIN ") +
                   noteKey(QStringLiteral("new.序号")) + QStringLiteral("END"),
               QStringLiteral("CREATE TRIGGER MyTable_SortKey_note_update AFTER UPDATE OF 序号, "
                              "客户名称, 联系人 ON MyTable BEGIN ") +
                   noteKey(QStringLiteral("new.序号")) + noteKey(QStringLiteral("old.序号")) +
                   QStringLiteral("END"),
               QStringLiteral("CREATE TRIGGER MyTable_SortKey_note_delete AFTER DELETE ON "
                              "MyTable BEGIN ") +
                   noteKey(QStringLiteral("old.序号")) + QStringLiteral("END"),
           } +
           indexStatements();
}

QString collatorVersion() { return ChineseCollator::instance().version(); }

QByteArrayView bytesOf(sqlite3_stmt* s, int column) {
    // The text is asked for before its size, so that the size is that of the UTF-8 form. The view
    // is good only until the statement moves on; NULL gives an empty view, and so the same key as
    // an empty text.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(s, column)) : QByteArrayView();
}

// The key of a stored text, made as the sort makes it when it reads the text.
std::string keyOf(QByteArrayView stored) {
    return ChineseCollator::instance().sortKey(
        trimTrailingControl(QString::fromUtf8(stored.data(), stored.size())));
}

void bindKey(Statement& s, int index, const std::string& key) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes; putKeys() passes temporaries that are gone
    // before the statement runs.
    sqlite3_bind_blob(s.raw(), index, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// Writes the keys of the record `read` stands on.
void putKeys(Statement& put, qint64 key, sqlite3_stmt* read, int firstText) {
    // SQLite refuses new values on a statement that has been stepped and not reset, so the reset
    // comes first.
    put.reset();
    put.bindInt64(1, key);
    bindKey(put, 2, keyOf(bytesOf(read, firstText)));
    bindKey(put, 3, keyOf(bytesOf(read, firstText + 1)));
    put.step();
}

// Belongs in the same savepoint as the change of keys, so that keys and generation are seen to
// change together.
void markChanged(Connection& c) {
    c.execSQL(QStringLiteral("UPDATE MyTable_SortKeyState SET generation = random()"));
}

// A noted record that still exists gets new keys, and one that is gone loses its row; the note
// need not say which kind of change it was.
bool takeInNoted(Connection& c, const Progress& progress) {
    StoreSavepoint savepoint(c, QStringLiteral("sort_keys_catch_up"));
    std::vector<qint64> noted;
    {
        Statement select(c, QStringLiteral("SELECT 序号 FROM MyTable_SortKeyPending"));
        while (select.step()) noted.push_back(select.int64(0));
    }
    const qint64 total = static_cast<qint64>(noted.size());
    {
        Statement read(c, QStringLiteral("SELECT 客户名称, 联系人 FROM MyTable WHERE 序号 = ?"));
        Statement put(c, QStringLiteral("INSERT OR REPLACE INTO MyTable_SortKey VALUES(?, ?, ?)"));
        Statement drop(c, QStringLiteral("DELETE FROM MyTable_SortKey WHERE 序号 = ?"));
        // Held for the whole loop, as every key goes through the shared collator. The progress
        // function is therefore called with the lock held.
        QMutexLocker lock(&ChineseCollator::instance().mutex);
        for (qint64 i = 0; i < total; ++i) {
            // Asked at records 0, 2048, 4096 and so on. Stopping here leaves without commit() and
            // before the notes are deleted, so they are there for the next attempt.
            if (progress && i % kProgressStep == 0 && !progress(i, total)) return false;
            const qint64 key = noted[static_cast<size_t>(i)];
            read.reset();
            read.bindInt64(1, key);
            if (read.step()) {
                putKeys(put, key, read.raw(), 0);
            } else {
                drop.reset();
                drop.bindInt64(1, key);
                drop.step();
            }
        }
        read.reset();
    }
    // Deleted only after every noted key is dealt with, and in the same savepoint; otherwise a
    // record could lose its note and keep an old key.
    c.execSQL(QStringLiteral("DELETE FROM MyTable_SortKeyPending"));
    markChanged(c);
    savepoint.commit();
    if (progress) progress(total, total);
    return true;
}

// Makes every key again. The indexes go first and are made again at the end:
// sorting the finished table once is much quicker than keeping them in step.
bool build(Connection& c, const Progress& progress) {
    // The earlier notes can go at once, because every record is read again below.
    StoreSavepoint savepoint(c, QStringLiteral("sort_keys_build"));
    c.execSQL(QStringLiteral("DELETE FROM MyTable_SortKeyPending"));
    c.execSQL(QStringLiteral("DROP INDEX IF EXISTS MyTable_SortKey_name"));
    c.execSQL(QStringLiteral("DROP INDEX IF EXISTS MyTable_SortKey_contact"));
    c.execSQL(QStringLiteral("DELETE FROM MyTable_SortKey"));
    const qint64 rows = c.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable"))
                            .value_or(QString())
                            .toLongLong();
    // The two indexes count as much work as the keys.
    const qint64 total = std::max<qint64>(1, rows * 2);
    {
        Statement read(c, QStringLiteral("SELECT 序号, 客户名称, 联系人 FROM MyTable"));
        Statement put(c, QStringLiteral("INSERT INTO MyTable_SortKey VALUES(?, ?, ?)"));
        QMutexLocker lock(&ChineseCollator::instance().mutex);
        qint64 done = 0;
        while (read.step()) {
            if (progress && done % kProgressStep == 0 && !progress(done, total)) return false;
            putKeys(put, read.int64(0), read.raw(), 1);
            ++done;
        }
    }
    try {
        // With 10000 records the total is 20000: the keys bring it to 10000 and each index adds
        // 5000.
        qint64 done = rows;
        // CREATE INDEX is a single long statement, so progress is asked through the watch while it
        // runs. A stop arrives as SQLITE_INTERRUPT and becomes false, like a stop in the loop
        // above; other errors go on to the caller.
        engine::EngineWatch watch(c.handle(), 20000,
                                  [&](qint64) { return !progress || progress(done, total); });
        for (const QString& sql : indexStatements()) {
            c.execSQL(sql);
            done += rows / 2;
        }
    } catch (const StoreError& error) {
        if (error.code() == SQLITE_INTERRUPT) return false;
        throw;
    }
    // Set last, since status() takes built and the collator's version as proof that every key is
    // there and comparable.
    c.execSQL(QStringLiteral("UPDATE MyTable_SortKeyState SET built = 1, collator = ?"),
              {collatorVersion()});
    markChanged(c);
    savepoint.commit();
    if (progress) progress(total, total);
    return true;
}

}  // namespace

// readOrder() puts the column's name into its SQL text, so only a name accepted here may reach it.
bool isKept(const QString& column) {
    return column == QStringView(u"客户名称") || column == QStringView(u"联系人");
}

// With records already in MyTable, built starts as 0 and the first bringUpToDate() makes all keys;
// without any it starts as 1, and the triggers note what comes later.
void ensureTables(Connection& connection) {
    if (connection.hasTable(kStateTable)) return;
    StoreSavepoint savepoint(connection, QStringLiteral("sort_keys_tables"));
    for (const QString& sql : createStatements()) connection.execSQL(sql);
    // An empty table has all its keys already.
    connection.execSQL(
        QStringLiteral("INSERT INTO MyTable_SortKeyState SELECT NOT EXISTS (SELECT 1 FROM "
                       "MyTable), ?, random()"),
        {collatorVersion()});
    savepoint.commit();
}

bool Status::usable() const { return present && current && noted <= kDirectLimit; }

Status status(Connection& connection) {
    Status s;
    if (!connection.hasTable(kStateTable)) return s;
    s.present = true;
    // Counting stops at kDirectLimit + 1, that is 20001, which is enough for usable() to see that
    // the limit is passed without reading a long list. A `noted` of 20001 thus means that many or
    // more.
    Statement read(connection,
                   QStringLiteral("SELECT built, collator, generation, (SELECT count(*) FROM "
                                  "(SELECT 1 FROM MyTable_SortKeyPending LIMIT %1)) FROM "
                                  "MyTable_SortKeyState")
                       .arg(kDirectLimit + 1));
    if (!read.step()) return s;
    s.current = read.int64(0) == 1 && read.text(1) == collatorVersion();
    s.generation = read.int64(2);
    s.noted = read.int64(3);
    return s;
}

// Creates nothing: false means that the tables are absent or that progress stopped the work. An
// outdated set is built whole without looking at the notes, as the build covers them.
bool bringUpToDate(Connection& connection, const Progress& progress) {
    const Status s = status(connection);
    if (!s.present) return false;
    if (!s.current) return build(connection, progress);
    if (s.noted > 0) return takeInNoted(connection, progress);
    return true;
}

// The keys are blobs, which SQLite compares byte by byte, so the collator is not needed here.
// Records with equal keys come by ascending 序号. Pending notes are not looked at.
std::vector<qint64> readOrder(Connection& connection, const QString& column) {
    if (!isKept(column)) throw StoreError(QStringLiteral("no kept keys for: %1").arg(column));
    std::vector<qint64> order;
    Statement read(
        connection,
        QStringLiteral("SELECT 序号 FROM MyTable_SortKey ORDER BY %1, 序号").arg(column));
    while (read.step()) order.push_back(read.int64(0));
    return order;
}

void forgetAll(sqlite3* db) {
    if (!engine::hasObject(db, QStringLiteral("table"), kStateTable)) return;
    // The notes are emptied before the remaining records are noted, since a number already there
    // would clash with the primary key. Built and collator stay as they are, so a current set is
    // refilled from the notes and not built anew. No savepoint is opened here; making the steps
    // one unit is up to the caller.
    engine::exec(db, QStringLiteral("DELETE FROM MyTable_SortKey"));
    engine::exec(db, QStringLiteral("DELETE FROM MyTable_SortKeyPending"));
    // Whatever the deletion left is taken in before the next sort.
    engine::exec(db, QStringLiteral("INSERT INTO MyTable_SortKeyPending SELECT 序号 FROM MyTable"));
    engine::exec(db, QStringLiteral("UPDATE MyTable_SortKeyState SET generation = random()"));
}

}  // namespace corvane::sortkeys
