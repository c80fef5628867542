// The safety net on large files: a backup with its own password, its restore
// over the database, and 删除数据库所有信息 moving every record into the recycle
// bin (one transaction, the indexes dropped and rebuilt around the delete
// statement, the search index emptied once), as the window runs them, on the
// file completed as the program keeps it. Each time is set against R, the raw
// read of all records.
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "Backup.h"
#include "BenchContext.h"
#include "Connection.h"
#include "CustomerData.h"
#include "CustomerDeletion.h"
#include "CustomerList.h"
#include "Database.h"
#include "EngineCalls.h"
#include "Error.h"
#include "FollowUps.h"
#include "Measure.h"
#include "SearchIndex.h"

namespace corvane::bench {

namespace {

const QString kTable = QStringLiteral("Safety net against R (all records)");
const QString kBackupPassword = QStringLiteral("bench-backup-password");

// The floor of a backup or a restore: every page of the database decrypted
// and encrypted again once, into a new file keyed with a raw key (no rounds
// of key derivation), without a journal, a check or a sync.
double reencryptEveryPage(const QString& database, const QString& key, const QString& target) {
    Connection source(QStringLiteral("BenchFloorSource"));
    configureConnection(source, database, key);
    sqlite3* sourceDb = source.handle();
    const QByteArray rawKey = "x'" + QByteArray(32, '\x5a').toHex() + "'";
    QFile::remove(target);
    return secondsOf([&] {
        sqlite3* destination = engine::openKeyed(target, rawKey, false);
        engine::exec(destination, QStringLiteral("PRAGMA journal_mode = OFF"));
        engine::exec(destination, QStringLiteral("PRAGMA synchronous = OFF"));
        sqlite3_backup* copy = sqlite3_backup_init(destination, "main", sourceDb, "main");
        if (copy) {
            sqlite3_backup_step(copy, -1);
            sqlite3_backup_finish(copy);
        }
        engine::close(destination);
    });
}

}  // namespace

void runSafetySection(BenchContext& c) {
    const QString database = c.connection.databaseFile();
    const QString key = c.connection.param(QStringLiteral("Password"));
    completeProgramFile(c.connection);
    QTemporaryDir scratch(QFileInfo(database).absolutePath() + QStringLiteral("/safety-XXXXXX"));
    const QString backupFile = QDir(scratch.path()).filePath(QStringLiteral("bench.cvbak"));
    const QString copy = QDir(scratch.path()).filePath(QStringLiteral("SQLiteTest.sdb"));
    // The heavy steps rewrite the whole file: three runs are enough.
    const int runs = std::min(c.runs, 3);

    const QString floorFile = QDir(scratch.path()).filePath(QStringLiteral("floor.sdb"));
    std::vector<double> raw, floors, backups, restores, deletions;
    for (int i = 0; i < runs; ++i) {
        raw.push_back(rawRead(c.connection, customerlist::kAllRecords));
        floors.push_back(reencryptEveryPage(database, key, floorFile));
        QFile::remove(floorFile);
        QFile::remove(backupFile);
        backups.push_back(
            secondsOf([&] { backup::writeBackup(database, key, backupFile, kBackupPassword); }));
        restores.push_back(secondsOf(
            [&] { backup::restoreBackup(backupFile, kBackupPassword.toUtf8(), copy, key); }));
        for (const QString& name :
             QDir(scratch.path()).entryList({QStringLiteral("SQLiteTest.sdb.*")}))
            QFile::remove(QDir(scratch.path()).filePath(name));
        // The restored copy is the database's twin: empty it into its bin.
        Connection twin(QStringLiteral("BenchDeleteAll"));
        configureConnection(twin, copy, key);
        twin.open();
        deletions.push_back(secondsOf([&] {
            search::withIndexCleared(twin, [&twin] { deleteAllCustomers(twin.handle()); });
        }));
        twin.close();
    }
    // The check a backup and a restore end with (quick_check: every page
    // decrypted, every b-tree whole) against the engine's full check, which
    // also looks every index entry up in its table: on the backup as written,
    // with the engine's default cache as the backup's own reading has.
    double quickCheck = 0;
    double fullCheck = 0;
    {
        sqlite3* db = engine::openKeyed(backupFile, kBackupPassword.toUtf8(), true,
                                        backup::kBackupKdfIterations);
        quickCheck = secondsOf([&] { engine::scalar(db, QStringLiteral("PRAGMA quick_check")); });
        fullCheck =
            secondsOf([&] { engine::scalar(db, QStringLiteral("PRAGMA integrity_check")); });
        engine::close(db);
    }
    // What one guess at a backup's password costs whoever tries them: the
    // key derived from the wrong password, and the first page refused.
    std::vector<double> guesses;
    for (int run = 0; run < c.runs; ++run)
        guesses.push_back(secondsOf([&] {
            try {
                engine::close(engine::openKeyed(backupFile, QByteArrayLiteral("wrong-guess"), true,
                                                backup::kBackupKdfIterations));
            } catch (const StoreError&) {
                // refused, as it must be
            }
        }));
    const double r = median(raw);
    c.results.add(kTable, QStringLiteral("R: raw read of all records"), c.records,
                  formatSeconds(r));
    c.results.add(kTable, QStringLiteral("floor: every page encrypted again once (raw key)"),
                  c.records, formatAgainst(median(floors), r));
    c.results.add(kTable, QStringLiteral("备份数据库 (goal ≤ 5 R)"), c.records,
                  formatAgainst(median(backups), r));
    c.results.add(kTable, QStringLiteral("从备份恢复 (goal ≤ 5 R)"), c.records,
                  formatAgainst(median(restores), r));
    c.results.add(kTable, QStringLiteral("删除数据库所有信息 into the bin (goal ≤ 8 R)"), c.records,
                  formatAgainst(median(deletions), r));
    c.results.add(kTable, QStringLiteral("checking a backup: quick_check (the one used)"),
                  c.records, formatAgainst(quickCheck, r));
    c.results.add(kTable, QStringLiteral("checking a backup: integrity_check"), c.records,
                  formatAgainst(fullCheck, r));
    c.results.add(kTable, QStringLiteral("one wrong guess at a backup password (goal ≥ 0.5 s)"),
                  c.records, formatSeconds(median(guesses)));
    c.results.add(
        kTable, QStringLiteral("backup file size"), c.records,
        QStringLiteral("%1 MiB").arg(QFileInfo(backupFile).size() / 1048576.0, 0, 'f', 1));
}

}  // namespace corvane::bench
