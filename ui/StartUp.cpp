// The start-up sequence: runs once, after the layout is built and before the
// window is first shown.
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <exception>
#include <thread>

#include "AboutTab.h"
#include "AdminPassword.h"
#include "CustomerGrid.h"
#include "CustomerIndexes.h"
#include "CustomerList.h"
#include "Database.h"
#include "Dialogs.h"
#include "Error.h"
#include "ErrorHandler.h"
#include "FollowUpCommands.h"
#include "FollowUps.h"
#include "Leftovers.h"
#include "MainWindow.h"
#include "ProgressReporter.h"
#include "PromptForText.h"
#include "Query.h"
#include "SafetyCommands.h"
#include "Schema.h"
#include "SchemaUpdate.h"
#include "SearchIndex.h"
#include "SearchIndexBuild.h"
#include "Session.h"
#include "Settings.h"
#include "StartKind.h"

namespace corvane {

namespace {

// The file counts when it is a file, or a link whose target is one, that holds
// a database; a folder of that name does not, nor what an interrupted first
// start left behind (see StartKind.h).
bool databaseFileExists(const QString& path) { return databaseIsInPlace(path); }

// Gives a file made by an earlier version the customer table's indexes it
// lacks (the listings, 查询 and the 客户统计 tab rely on them), once, after
// log-in. On a large file that takes seconds: a progress window with 取消
// shows; cancelled, the rest is made at the next log-in.
void createMissingIndexes(Connection& connection, QWidget* owner) {
    ProgressReporter progress(owner, QStringLiteral("建立索引"),
                              QStringLiteral("正在为较早的数据库建立索引，只需这一次……"));
    customerindexes::createMissing(
        connection, [&progress](int done, int total) { return progress.advance(done, total); });
}

}  // namespace

void MainWindow::startUp() {
    Session& unit = *session_;
    Connection& customerConnection = unit.customerConnection();
    Connection& adminConnection = unit.adminConnection();
    unit.productId = QStringLiteral("Velmora");
    unit.productTitle = QStringLiteral("Corvane");
    setWindowTitle(unit.productTitle + about_->version());
    unit.databaseFile =
        QDir(executableDir()).filePath(QString::fromUtf16(schema::kDatabaseFileName));
    leftovers::removeStale(executableDir(), QString::fromUtf16(schema::kDatabaseFileName));
    if (teamConfigured()) {
        startTeamSession();
        return;
    }

    if (databaseFileExists(unit.databaseFile)) {
        // A later start: nothing may reach the window before the password is
        // accepted, and any failure until then ends the program.
        bool accepted = false;
        // The customer connection derives the file's key while the prompt is
        // up and the password is checked: nothing is read from it until the
        // password is accepted. It starts once the administrator's connection
        // is idle: two connections of the shared cache must not be keyed at
        // the same time.
        std::thread opening;
        std::exception_ptr openFailure;
        try {
            const InstallSettings settings = Settings::read();
            unit.databasePassword = settings.databasePassword;
            setLinks(settings.siteHost, settings.contactLink);
            if (unit.databasePassword.isEmpty())
                throw Error(
                    QStringLiteral("配置文件 %1 中没有 DatabasePassword，无法打开数据库文件")
                        .arg(QDir::toNativeSeparators(Settings::iniPath())));
            configureConnection(customerConnection, unit.databaseFile, unit.databasePassword);
            configureConnection(adminConnection, unit.databaseFile, unit.databasePassword);
            const std::optional<QString> stored = readAdminPassword(adminConnection);
            opening = std::thread([&customerConnection, &openFailure] {
                try {
                    customerConnection.open();
                } catch (...) {
                    openFailure = std::current_exception();
                }
            });
            QString entry;
            PromptForText(QStringLiteral("权限验证"), QStringLiteral("输入管理密码"), entry,
                          QLatin1Char('*'));
            accepted = verifyAdminPassword(stored, entry);
            if (!accepted) showMessage(QStringLiteral("密码验证错误."));
        } catch (...) {
            reportException(std::current_exception());
        }
        if (opening.joinable()) opening.join();
        if (!accepted) {
            customerConnection.close();
            hideMainFormAndTerminate();
            return;
        }
        // After acceptance a failure is shown and the window opens with the
        // list closed.
        restoreWindowLayout();
        bool buildIndex = false;
        guarded([this, &customerConnection, &openFailure, &buildIndex] {
            if (openFailure) std::rethrow_exception(openFailure);
            customerConnection.open();
            schema::bringUpToDate(customerConnection);
            buildIndex = searchIndexNeedsBuild(this, customerConnection);
            grid_->showListing(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
        });
        // Files made by earlier versions lack some of the indexes: made once,
        // here.
        if (session_->customerList()->isOpen())
            guarded(
                [this, &customerConnection] { createMissingIndexes(customerConnection, this); });
        // Files made before follow-ups were kept get their table here; then
        // panel 1 says who is due today.
        if (session_->customerList()->isOpen()) guarded([this] { followUps_->showDueNotice(); });
        safety_->startAutomaticCopy();
        // A file without a current index gets it built while the list is in
        // use: the filter reads the records until it is done. It begins once
        // the automatic copy is written: the engine's backup reading the file
        // while the build wrote it made the build fail as "malformed".
        if (buildIndex && session_->customerList()->isOpen()) {
            if (safety_->automaticCopyRunning())
                connect(
                    safety_, &SafetyCommands::automaticCopyEnded, this,
                    [this] { guarded([this] { buildSearchIndexInBackground(); }); },
                    Qt::SingleShotConnection);
            else
                guarded([this] { buildSearchIndexInBackground(); });
        }
        return;
    }

    // A first start: create the file, its tables and the administrator row.
    guarded([this, &unit, &customerConnection] {
        const InstallSettings settings = Settings::prepareFirstStart();
        unit.databasePassword = settings.databasePassword;
        setLinks(settings.siteHost, settings.contactLink);
        configureConnection(customerConnection, unit.databaseFile, unit.databasePassword);
        createDatabase(customerConnection, hashAdminPassword(settings.initialAdminPassword),
                       QDate::currentDate());
        search::buildIndex(customerConnection);  // of an empty table: at once
        schema::bringUpToDate(customerConnection);
        showMessage(QStringLiteral("系统初始化默认密码: ") + settings.initialAdminPassword);
        restoreWindowLayout();
    });
}

}  // namespace corvane
