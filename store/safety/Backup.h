#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

struct sqlite3;

namespace corvane {

class Connection;

class WorkProgress;

// Whole-file copies of the database: backups that open with a password of
// their own (without Corvane.ini), and their restore. Every file is written
// under a temporary name in its folder, checked, flushed to the disk and only
// then renamed into place: a kill or a failure never leaves a half-written
// file under the final name, and never touches the database. Failures throw
// StoreError with a message for the user.
namespace backup {

// Suffix of backup files chosen by the user.
inline constexpr char16_t kSuffix[] = u"cvbak";

// Rounds of key derivation for backup files: one wrong guess at a backup
// password takes about 1.2 s here (the bench's figure; the engine's default,
// 64,000 rounds, which the database and its automatic copies keep, about 1/19
// of that). Opening a
// backup with the sqlcipher shell takes, after the key, "PRAGMA kdf_iter =
// 1200000; PRAGMA cipher_page_size = 4096;".
inline constexpr int kBackupKdfIterations = 1200000;

// What a file to restore is keyed with: a backup password (backups, the
// older ones with the default rounds included) or the database key (the
// automatic copies).
enum class KeyKind { BackupPassword, DatabaseKey };

// "Corvane备份-yyyyMMdd-HHmmss.cvbak".
QString defaultFileName(const QDateTime& when);

// Copies the open database `source` (a consistent snapshot, made while the
// program runs) into `target`, encrypted with `key` derived with
// `kdfIterations` rounds (0: the engine's default). `progress` covers the
// copy, from `progressFrom` thousandths on (what came before it had the
// rest), and can stop it.
void copyDatabase(sqlite3* source, const QString& target, const QByteArray& key,
                  WorkProgress* progress = nullptr, int kdfIterations = 0, int progressFrom = 0);

// A connection a backup or an automatic copy reads the database through:
// one of its own, sharing the program's cache. Open it on the thread the
// program's other connections run on, while none of them is in a statement:
// keying a connection of the shared cache replaces the cipher its pages are
// read and written with, under the feet of any statement running meanwhile.
// Once open it may be used on a worker thread.
std::unique_ptr<Connection> openSource(const QString& databaseFile,
                                       const QString& databasePassword);

// 备份数据库: the database, read through `source` (see openSource), copied
// into `target` encrypted with the backup password.
void writeBackup(Connection& source, const QString& target, const QString& backupPassword,
                 WorkProgress* progress = nullptr);

// The same, opening its own source first: for a program with no other
// connection open.
void writeBackup(const QString& databaseFile, const QString& databasePassword,
                 const QString& target, const QString& backupPassword,
                 WorkProgress* progress = nullptr);

// Opens a backup (or an automatic copy) with its password and checks that it
// is a whole Corvane database: its pages, the customer and administrator
// tables and their columns. Refuses a wrong password, a damaged or truncated
// file, a plain database and another program's database, each with its own
// message (an automatic copy made under another database key says so). The
// caller closes the returned handle (engine::close).
sqlite3* openChecked(const QString& file, const QByteArray& key,
                     KeyKind kind = KeyKind::BackupPassword);

// 从备份恢复: checks the backup (its pages are read once, as its copy is
// read back before it replaces anything), writes its data beside the database encrypted
// with the database password, keeps the current database as
// "SQLiteTest.sdb.恢复前-yyyyMMdd-HHmmss" and puts the restored file in its
// place. Every connection to the database must be closed. A journal beside
// the database stops it only while it holds changes to roll back. Returns the
// name under which the former database was kept (empty when there was none).
QString restoreBackup(const QString& backupFile, const QByteArray& backupKey,
                      const QString& databaseFile, const QString& databasePassword,
                      WorkProgress* progress = nullptr, KeyKind kind = KeyKind::BackupPassword);

}  // namespace backup
}  // namespace corvane
