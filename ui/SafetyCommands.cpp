#include "SafetyCommands.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QThread>

#include "AdminPassword.h"
#include "AutoBackup.h"
#include "BackgroundWork.h"
#include "Backup.h"
#include "BackupDialogs.h"
#include "Connection.h"
#include "CustomerDeletion.h"
#include "Database.h"
#include "Dialogs.h"
#include "EngineFailure.h"
#include "Error.h"
#include "ErrorHandler.h"
#include "ModalScript.h"
#include "OwnFiles.h"
#include "Query.h"
#include "RecycleBinDialog.h"
#include "SchemaUpdate.h"
#include "SearchIndex.h"
#include "SearchIndexBuild.h"
#include "Session.h"
#include "Settings.h"
#include "StatusPanels.h"
#include "TeamBackup.h"
#include "TeamConnection.h"
#include "TeamRestore.h"
#include "WorkProgress.h"

namespace corvane {

namespace {

QAction* addItem(QMenu* menu, const char* name, const QString& caption) {
    auto* action = new QAction(caption, menu);
    action->setObjectName(QString::fromLatin1(name));
    menu->addAction(action);
    return action;
}

}  // namespace

SafetyCommands::SafetyCommands(Session& session, QMenu* tools, StatusPanels& status, QWidget* owner)
    : QObject(owner), session_(session), status_(status), owner_(owner) {
    setObjectName(QStringLiteral("safetyCommands"));
    binAction_ = addItem(tools, "recycleBinAction", QStringLiteral("回收站…"));
    backupAction_ = addItem(tools, "backupAction", QStringLiteral("备份数据库…"));
    restoreAction_ = addItem(tools, "restoreAction", QStringLiteral("从备份恢复…"));
    connect(binAction_, &QAction::triggered, this,
            [this] { guarded([this] { openRecycleBin(); }); });
    connect(backupAction_, &QAction::triggered, this,
            [this] { guarded([this] { backupDatabase(); }); });
    connect(restoreAction_, &QAction::triggered, this,
            [this] { guarded([this] { restoreFromBackup(); }); });
}

SafetyCommands::~SafetyCommands() {
    if (!copyThread_) return;
    copyProgress_->cancel();
    copyThread_->wait();
}

QString SafetyCommands::movedToBinText() {
    return QStringLiteral("已移到回收站，可在 工具 → 回收站 恢复");
}

QString SafetyCommands::databaseFile() const { return session_.databaseFile; }

QString SafetyCommands::databasePassword() const { return session_.databasePassword; }

namespace {

// The customer list lets go of the window's connection while a deletion runs
// on it from a worker thread: no key slices, no page reads, no recount of the
// statistics (they find no connection). Afterwards it lists again, on the
// same row when nothing changed.
class ListOnHold {
public:
    ListOnHold(Query* list, Connection* connection)
        : list_(list), connection_(connection), wasOpen_(list->isOpen()), row_(list->recNo()) {
        list_->setConnection(nullptr);
    }
    ~ListOnHold() {
        list_->setConnection(connection_);
        if (!wasOpen_) return;
        try {
            list_->open();
            if (row_ >= 0) list_->setRecNo(row_);
        } catch (const Error&) {
            // The caller's refresh reports it.
        }
    }
    ListOnHold(const ListOnHold&) = delete;
    ListOnHold& operator=(const ListOnHold&) = delete;

private:
    Query* list_;
    Connection* connection_;
    bool wasOpen_;
    int row_;
};

// Thrown out of the index's savepoint when the user stopped the deletion, so
// that the savepoint rolls back as well.
struct DeletionStopped {};

}  // namespace

bool SafetyCommands::deleteAll() {
    // A copy being written reads the schema between its steps: changing the
    // indexes meanwhile would find it locked.
    waitForAutomaticCopy();
    // On the window's connection, whose search index is emptied once instead
    // of record by record around it. The deletion itself runs on a worker
    // thread inside that transaction, with the busy pointer and, past half a
    // second, a progress dialog with 取消; the window's thread does not touch
    // the connection meanwhile (the engine's progress handler only sets a
    // number for the dialog). The customers' follow-ups go into the bin in the
    // same transaction.
    Connection& connection = session_.customerConnection();
    sqlite3* db = connection.handle();
    ListOnHold hold(session_.customerList(), &connection);
    try {
        search::withIndexCleared(connection, [this, db] {
            const bool done = runInBackground(
                owner_, QStringLiteral("正在删除数据库所有信息…"),
                [db](WorkProgress& progress) { deleteAllCustomers(db, &progress); });
            if (!done) throw DeletionStopped();
        });
    } catch (const DeletionStopped&) {
        return false;
    } catch (const StoreError& e) {
        // The whole deletion is one transaction: a failure anywhere leaves
        // every record where it was.
        const QString reason = engineFailureExplanation(e.code());
        throw Error((reason.isEmpty() ? QStringLiteral("删除失败：") + e.message()
                                      : reason + QStringLiteral("。")) +
                    QStringLiteral("\n没有删除任何记录，所有客户和跟进记录都保持原样。"));
    }
    return true;
}

void SafetyCommands::openRecycleBin() {
    RecycleBinDialog dialog(session_.recycleBin(), owner_);
    connect(&dialog, &RecycleBinDialog::restored, this, [this] {
        if (session_.customerList()->isOpen()) session_.customerList()->refresh();
    });
    ModalScript::execDialog(dialog);
}

QString SafetyCommands::lastBackupFolder() const {
    const QString folder = Settings::lastBackupFolder();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void SafetyCommands::rememberBackupFolder(const QString& file) {
    Settings::setLastBackupFolder(QFileInfo(file).absolutePath());
}

void SafetyCommands::backupDatabase() {
    if (session_.isTeam()) return backupTeam();
    BackupDialog dialog(
        QDir(lastBackupFolder()).filePath(backup::defaultFileName(QDateTime::currentDateTime())),
        OwnFiles::ofThisProgram(), readAdminPassword(session_.customerConnection()), owner_);
    if (ModalScript::execDialog(dialog) != QDialog::Accepted) return;
    const QString target = dialog.file();
    const QString password = dialog.password();
    const QString file = databaseFile();
    const QString key = databasePassword();
    // The engine's backup reading the file while the index is written in the
    // background made the build fail as "malformed": the build waits, and
    // goes on afterwards.
    SearchIndexBuild* build = session_.indexBuild();
    const bool building = build->stop();
    const auto goOn = qScopeGuard([&] {
        if (building) build->start(file, key);
    });
    try {
        // Keyed here, not on the worker (see backup::openSource).
        const std::unique_ptr<Connection> source = backup::openSource(file, key);
        const bool done =
            runInBackground(owner_, QStringLiteral("正在备份数据库…"), [&](WorkProgress& progress) {
                backup::writeBackup(*source, target, password, &progress);
            });
        if (!done) return;
    } catch (const Error& e) {
        showErrorMessage(QStringLiteral("备份失败：") + e.message());
        return;
    }
    rememberBackupFolder(target);
    showMessage(QStringLiteral("已备份到“%1”。请牢记备份密码：没有它无法恢复这个备份。")
                    .arg(QDir::toNativeSeparators(target)));
}

void SafetyCommands::relistAfterRestore() { emit databaseReplaced(); }

// The administrator password is now the backup's: the initial one in
// Corvane.ini opens the program only if the backup still has it.
void SafetyCommands::forgetStaleInitialPassword() {
    try {
        const QString initial = Settings::read().initialAdminPassword;
        if (initial.isEmpty()) return;
        if (!verifyAdminPassword(readAdminPassword(session_.customerConnection()), initial))
            Settings::forgetInitialAdminPassword();
    } catch (const Error&) {
        // Only a hint that may stay: the restore itself is done.
    }
}

void SafetyCommands::restoreFromBackup() {
    if (session_.isTeam()) return restoreTeam();
    const QString file = databaseFile();
    RestoreDialog dialog(autobackup::copies(autobackup::folderFor(file)), lastBackupFolder(),
                         owner_);
    if (ModalScript::execDialog(dialog) != QDialog::Accepted) return;
    const QString source = dialog.file();
    const bool automaticCopy = dialog.automaticCopyChosen();
    const QString password = automaticCopy ? databasePassword() : dialog.password();
    const auto answer = messageBox(
        owner_,
        QStringLiteral(
            "恢复会用“%1”中的数据替换当前的全部数据。\n当前数据库将保留为"
            "“SQLiteTest.sdb.恢复前-日期-时间”。\n恢复后，管理密码为备份中的管理密码。\n\n"
            "要开始恢复吗？")
            .arg(QDir::toNativeSeparators(source)),
        QStringLiteral("从备份恢复"), BoxIcon::Question, QMessageBox::Ok | QMessageBox::Cancel,
        QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;

    // Nothing may hold the file while it is replaced. The index being built
    // stops; the restored file's own is seen to afterwards.
    waitForAutomaticCopy(true);
    session_.indexBuild()->stop();
    session_.customerList()->close();
    session_.adminList()->close();
    session_.customerConnection().close();
    session_.adminConnection().close();
    const QString key = databasePassword();
    QString kept;
    try {
        const bool done =
            runInBackground(owner_, QStringLiteral("正在从备份恢复…"), [&](WorkProgress& progress) {
                kept = backup::restoreBackup(
                    source, password.toUtf8(), file, key, &progress,
                    automaticCopy ? backup::KeyKind::DatabaseKey : backup::KeyKind::BackupPassword);
            });
        if (!done) {
            relistAfterRestore();
            return;
        }
    } catch (const Error& e) {
        showErrorMessage(QStringLiteral("恢复失败，数据库没有改变：") + e.message());
        relistAfterRestore();
        return;
    }
    if (!automaticCopy) rememberBackupFolder(source);
    schema::bringUpToDate(session_.customerConnection());
    relistAfterRestore();
    forgetStaleInitialPassword();
    showMessage(
        QStringLiteral("已从备份恢复。原来的数据库保留为“%1”。").arg(QFileInfo(kept).fileName()));
}

// The server's data goes into a backup file of the one-person kind. Its
// administrator password is the backup password: the team's passwords are
// the server's own and cannot go into a file.
void SafetyCommands::backupTeam() {
    BackupDialog dialog(
        QDir(lastBackupFolder()).filePath(backup::defaultFileName(QDateTime::currentDateTime())),
        OwnFiles::ofThisProgram(), std::nullopt, owner_);
    if (ModalScript::execDialog(dialog) != QDialog::Accepted) return;
    const QString target = dialog.file();
    const QString password = dialog.password();
    std::optional<team::TeamBackupCounts> counts;
    try {
        // Read on a connection of its own, off the window's thread: the
        // window's connection stays with the live list.
        const std::unique_ptr<team::TeamConnection> server = session_.openTeamWorkConnection();
        team::TeamBackup writer(target, hashAdminPassword(password), QDate::currentDate());
        const bool done = runInBackground(
            owner_, QStringLiteral("正在备份团队数据库…"),
            [&](WorkProgress& progress) { counts = writer.write(*server, password, &progress); });
        if (!done || !counts) return;
    } catch (const Error& e) {
        showErrorMessage(QStringLiteral("备份失败：") + e.message());
        return;
    }
    rememberBackupFolder(target);
    showMessage(QStringLiteral("已备份到“%1”：客户 %2 位，跟进记录 %3 条，回收站 %4 条。\n"
                               "请牢记备份密码：没有它无法恢复这个备份。\n这个备份也能在单机模式下"
                               "用 工具 → 从备份恢复… 打开，恢复后管理密码就是这个备份密码。")
                    .arg(QDir::toNativeSeparators(target))
                    .arg(counts->customers)
                    .arg(counts->followUps)
                    .arg(counts->binned));
}

void SafetyCommands::restoreTeam() {
    RestoreDialog dialog({}, lastBackupFolder(), owner_, RestoreDialog::Target::TeamServer);
    if (ModalScript::execDialog(dialog) != QDialog::Accepted) return;
    const QString source = dialog.file();
    const QString password = dialog.password();
    const auto answer = messageBox(
        owner_,
        QStringLiteral("恢复会用“%1”中的数据替换团队服务器上的全部客户、跟进记录和回收站，"
                       "所有同事都会看到恢复后的数据。\n团队成员和他们的密码不变。\n\n"
                       "要开始恢复吗？")
            .arg(QDir::toNativeSeparators(source)),
        QStringLiteral("从备份恢复"), BoxIcon::Question, QMessageBox::Ok | QMessageBox::Cancel,
        QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;

    std::optional<team::UploadCounts> counts;
    try {
        const std::unique_ptr<team::TeamConnection> server = session_.openTeamWorkConnection();
        const bool done =
            runInBackground(owner_, QStringLiteral("正在从备份恢复…"), [&](WorkProgress& progress) {
                counts = team::restoreToTeam(source, password.toUtf8(), *server,
                                             [&progress](qint64 done, qint64 total) {
                                                 if (total > 0)
                                                     progress.setPermille(int(1000 * done / total));
                                                 return !progress.cancelled();
                                             });
            });
        if (!done || !counts) {
            showMessage(QStringLiteral("恢复已取消，团队服务器上的数据没有改变。"));
            return;
        }
    } catch (const Error& e) {
        showErrorMessage(QStringLiteral("恢复失败，团队服务器上的数据没有改变：") + e.message());
        return;
    }
    rememberBackupFolder(source);
    if (session_.customerList()->isOpen()) session_.customerList()->refresh();
    QString said =
        QStringLiteral("已从备份恢复到团队服务器：客户 %1 位，跟进记录 %2 条，回收站 %3 条。")
            .arg(counts->customers)
            .arg(counts->followUps)
            .arg(counts->binned);
    if (counts->orphanedFollowUps > 0)
        said += QStringLiteral("\n另有 %1 条跟进记录所属的客户已不存在，没有恢复。")
                    .arg(counts->orphanedFollowUps);
    showMessage(said);
}

void SafetyCommands::startAutomaticCopy() {
    if (copyThread_ || session_.isTeam()) return;
    const QString file = databaseFile();
    const QDateTime now = QDateTime::currentDateTime();
    if (!autobackup::isDue(file, now)) return;
    const QString key = databasePassword();
    copyProgress_ = std::make_unique<WorkProgress>();
    copyError_.clear();
    // Keyed here, between the window's statements: keying a connection of the
    // shared cache on the worker could change the cipher under a statement of
    // the window's (seen as a crash or a "malformed" page).
    try {
        copySource_ = backup::openSource(file, key);
    } catch (const Error& e) {
        status_.setText(1, QStringLiteral("自动备份失败：") + e.message());
        return;
    }
    copyThread_.reset(QThread::create([this, key, now] {
        try {
            autobackup::writeCopy(*copySource_, key, now, copyProgress_.get());
        } catch (const Error& e) {
            copyError_ = e.message();
        }
    }));
    connect(copyThread_.get(), &QThread::finished, this, [this] {
        if (!copyThread_) return;
        copyThread_->wait();
        copyThread_.reset();
        copySource_.reset();
        if (!copyError_.isEmpty() && !copyProgress_->cancelled())
            status_.setText(1, QStringLiteral("自动备份失败：") + copyError_);
        emit automaticCopyEnded();
    });
    copyThread_->start(QThread::LowPriority);
}

bool SafetyCommands::automaticCopyRunning() const { return copyThread_ != nullptr; }

void SafetyCommands::waitForAutomaticCopy(bool stop) {
    if (!copyThread_) return;
    if (stop) copyProgress_->cancel();
    copyThread_->wait();
    QThread* finished = copyThread_.release();
    finished->deleteLater();
    copySource_.reset();
    if (!copyError_.isEmpty() && !stop)
        status_.setText(1, QStringLiteral("自动备份失败：") + copyError_);
    emit automaticCopyEnded();
}

}  // namespace corvane
