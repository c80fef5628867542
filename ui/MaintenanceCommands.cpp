// 优化数据库碎片 and 查看数据库信息.
#include <QDir>

#include "BackgroundWork.h"
#include "MainWindow.h"
#include "Maintenance.h"
#include "Query.h"
#include "SafetyCommands.h"
#include "Schema.h"
#include "SessionValues.h"
#include "Settings.h"

namespace corvane {

void MainWindow::compactDatabase() {
    // An automatic copy being written would find the file locked.
    safety_->waitForAutomaticCopy();
    // The list goes first: it must hold no statement on the connection. Then
    // every connection lets go of the file, which the compaction replaces;
    // they open the new one when next used.
    customerList_->close();
    customerConnection_.close();
    adminConnection_.close();
    // On a worker thread, with a progress window and 取消 past half a second:
    // a million records take some seconds. Stopped, the file is as it was.
    const QString file =
        QDir(executableDir()).filePath(QString::fromUtf16(schema::kDatabaseFileName));
    const QString key = sessionValues().DatabasePassword;
    runInBackground(this, QStringLiteral("正在优化数据库碎片…"),
                    [&](WorkProgress& progress) { sweepDatabase(file, key, {}, &progress); });
    refreshList();
}

void MainWindow::showDatabaseInfo() {
    selectTab(1);
    QStringList list = connectionReport(customerConnection_);
    clearReport();
    appendReportLine(QStringLiteral("==> 获取连接信息:"));
    appendReportLines(list);
    list = tableNames(customerConnection_, true, true, NameScope::Own);
    appendReportLine(QStringLiteral("\r\n==> 获取数据库中的表名列表:"));
    appendReportLines(list);
    list = tableNames(customerConnection_, false, true, NameScope::Any);
    appendReportLine(QStringLiteral("\r\n==> 获取数据库中的查询名列表:"));
    appendReportLines(list);
    list = tableNames(customerConnection_, true, false, NameScope::Own);
    appendReportLines(list);
}

}  // namespace corvane
