#include "MaintenanceCommands.h"

#include <QDir>

#include "BackgroundWork.h"
#include "CustomerGrid.h"
#include "Dialogs.h"
#include "Maintenance.h"
#include "Query.h"
#include "RecordCommands.h"
#include "RecycleBin.h"
#include "ReportTab.h"
#include "SafetyCommands.h"
#include "Schema.h"
#include "SearchIndexBuild.h"
#include "Session.h"
#include "Settings.h"
#include "StatusPanels.h"
#include "TeamConnection.h"
#include "TeamMaintenance.h"
#include "TeamReport.h"

namespace corvane {

MaintenanceCommands::MaintenanceCommands(Session& session, CustomerGrid& grid,
                                         RecordCommands& records, ReportTab& report,
                                         StatusPanels& status, SafetyCommands& safety,
                                         QWidget* owner)
    : QObject(owner),
      session_(session),
      grid_(grid),
      records_(records),
      report_(report),
      status_(status),
      safety_(safety),
      owner_(owner) {
    setObjectName(QStringLiteral("maintenanceCommands"));
}

void MaintenanceCommands::compactDatabase() {
    if (session_.isTeam()) {
        compactTeamDatabase();
        return;
    }
    // An automatic copy being written would find the file locked.
    safety_.waitForAutomaticCopy();
    // The list goes first: it must hold no statement on the connection. Then
    // every connection lets go of the file, which the compaction replaces;
    // they open the new one when next used.
    // The search index being built lets go as well and goes on afterwards.
    const bool building = session_.indexBuild()->stop();
    session_.customerList()->close();
    session_.customerConnection().close();
    session_.adminConnection().close();
    // On a worker thread, with a progress window and 取消 past half a second:
    // a million records take some seconds. Stopped, the file is as it was.
    const QString file =
        QDir(executableDir()).filePath(QString::fromUtf16(schema::kDatabaseFileName));
    const QString key = session_.databasePassword;
    const auto goOnBuilding = [&] {
        if (building) session_.indexBuild()->start(file, key);
    };
    try {
        runInBackground(owner_, QStringLiteral("正在优化数据库碎片…"),
                        [&](WorkProgress& progress) { sweepDatabase(file, key, {}, &progress); });
    } catch (...) {
        goOnBuilding();
        throw;
    }
    records_.refreshList();
    goOnBuilding();
}

void MaintenanceCommands::compactTeamDatabase() {
    // The server would skip a colleague's tables with a mere warning and the
    // user would think it done.
    if (!team::mayCompactTables(*session_.teamConnection())) {
        showMessage(QStringLiteral("只有管理员才能优化团队数据库的碎片，请让管理员来做。"));
        return;
    }
    // A connection of its own: the window's stays with the window.
    const std::unique_ptr<team::TeamConnection> work = session_.openTeamWorkConnection();
    const bool done =
        runInBackground(owner_, QStringLiteral("正在优化数据库碎片…"),
                        [&work](WorkProgress& progress) { team::compactTables(*work, progress); });
    if (done) records_.refreshList();
}

void MaintenanceCommands::showDatabaseInfo() {
    if (session_.isTeam()) {
        report_.bringToFront();
        report_.clear();
        report_.appendLines(team::teamDatabaseReport(*session_.teamConnection()));
        return;
    }
    Connection& connection = session_.customerConnection();
    report_.bringToFront();
    QStringList list = connectionReport(connection);
    report_.clear();
    report_.appendLine(QStringLiteral("==> 获取连接信息:"));
    report_.appendLines(list);
    list = tableNames(connection, true, true, NameScope::Own);
    report_.appendLine(QStringLiteral("\r\n==> 获取数据库中的表名列表:"));
    report_.appendLines(list);
    list = tableNames(connection, false, true, NameScope::Any);
    report_.appendLine(QStringLiteral("\r\n==> 获取数据库中的查询名列表:"));
    report_.appendLines(list);
    list = tableNames(connection, true, false, NameScope::Own);
    report_.appendLines(list);
}

void MaintenanceCommands::deleteAllCustomers() {
    const QMessageBox::StandardButton answer =
        messageBox(owner_, QStringLiteral("你确定要删除所有数据吗？"), QStringLiteral("信息提示"),
                   BoxIcon::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok) return;
    if (session_.isTeam()) {
        deleteAllOnServer();
        return;
    }
    // Into the recycle bin, with the same delete statement.
    // The deletion held the list closed and opened it again afterwards.
    if (!safety_.deleteAll()) return;
    grid_.showReopenedList();
    status_.setText(1, SafetyCommands::movedToBinText());
}

void MaintenanceCommands::deleteAllOnServer() {
    // On a connection of its own, so that the window stays painted and 取消
    // can stop it (the server then keeps every record where it was). The
    // colleagues' windows, and this one's list, hear of it from the server.
    const std::unique_ptr<team::TeamConnection> work = session_.openTeamWorkConnection();
    const QString deletedAt = recyclebin::deletionTime();
    const bool done = runInBackground(
        owner_, QStringLiteral("正在删除数据库所有信息…"),
        [&](WorkProgress& progress) { team::moveAllCustomersToBin(*work, deletedAt, &progress); });
    if (!done) return;
    grid_.refreshAfterChange();
    status_.setText(1, SafetyCommands::movedToBinText());
}

}  // namespace corvane
