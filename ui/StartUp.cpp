// The start-up sequence: runs once, after the layout is built and before the
// window is first shown.
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <exception>
#include <thread>

#include "AdminPassword.h"
#include "CustomerIndexes.h"
#include "CustomerList.h"
#include "Database.h"
#include "Dialogs.h"
#include "Error.h"
#include "ErrorHandler.h"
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
#include "SessionValues.h"
#include "Settings.h"
#include "StartKind.h"

namespace corvane {

SessionValues& sessionValues() {
    static SessionValues values;
    return values;
}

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
    SessionValues& unit = sessionValues();
    unit.ProductId = QStringLiteral("Velmora");
    unit.ProductTitle = QStringLiteral("Corvane");
    setWindowTitle(unit.ProductTitle + controlText(versionEdit_));
    unit.DatabaseFile =
        QDir(executableDir()).filePath(QString::fromUtf16(schema::kDatabaseFileName));
    leftovers::removeStale(executableDir(), QString::fromUtf16(schema::kDatabaseFileName));

    if (databaseFileExists(unit.DatabaseFile)) {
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
            unit.DatabasePassword = settings.databasePassword;
            setLinks(settings.siteHost, settings.contactLink);
            if (unit.DatabasePassword.isEmpty())
                throw Error(
                    QStringLiteral("配置文件 %1 中没有 DatabasePassword，无法打开数据库文件")
                        .arg(QDir::toNativeSeparators(Settings::iniPath())));
            configureConnection(customerConnection_, unit.DatabaseFile, unit.DatabasePassword);
            configureConnection(adminConnection_, unit.DatabaseFile, unit.DatabasePassword);
            const std::optional<QString> stored = readAdminPassword(adminConnection_);
            opening = std::thread([this, &openFailure] {
                try {
                    customerConnection_.open();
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
            customerConnection_.close();
            hideMainFormAndTerminate();
            return;
        }
        // After acceptance a failure is shown and the window opens with the
        // list closed.
        restoreWindowLayout();
        guarded([this, &openFailure] {
            if (openFailure) std::rethrow_exception(openFailure);
            customerConnection_.open();
            schema::bringUpToDate(customerConnection_);
            ensureSearchIndex(this, customerConnection_);
            listCustomers(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
        });
        // Files made by earlier versions lack some of the indexes: made once,
        // here.
        if (customerList_->isOpen())
            guarded([this] { createMissingIndexes(customerConnection_, this); });
        // Files made before follow-ups were kept get their table here; then
        // panel 1 says who is due today.
        if (customerList_->isOpen()) guarded([this] { showDueNotice(); });
        safety_->startAutomaticCopy();
        return;
    }

    // A first start: create the file, its tables and the administrator row.
    guarded([this, &unit] {
        const InstallSettings settings = Settings::prepareFirstStart();
        unit.DatabasePassword = settings.databasePassword;
        setLinks(settings.siteHost, settings.contactLink);
        configureConnection(customerConnection_, unit.DatabaseFile, unit.DatabasePassword);
        createDatabase(customerConnection_, hashAdminPassword(settings.initialAdminPassword),
                       QDate::currentDate());
        search::buildIndex(customerConnection_);  // of an empty table: at once
        schema::bringUpToDate(customerConnection_);
        showMessage(QStringLiteral("系统初始化默认密码: ") + settings.initialAdminPassword);
        restoreWindowLayout();
    });
}

}  // namespace corvane
