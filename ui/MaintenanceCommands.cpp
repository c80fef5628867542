// 优化数据库碎片 and 查看数据库信息.
#include <QDir>

#include "Maintenance.h"
#include "Query.h"
#include "Schema.h"
#include "Settings.h"
#include "Unit1.h"
#include "UnitValues.h"

namespace corvane {

void TForm1::N6Click() {
    // The list goes first: it must hold no statement on the connection.
    FDQuery1->close();
    FDConnection1.close();
    sweepDatabase(QDir(executableDir()).filePath(QString::fromUtf16(schema::kDatabaseFileName)),
                  unitValues().DatabasePassword);
    Button_RefreshClick();
}

void TForm1::N5Click() {
    selectTab(1);
    QStringList list = connectionReport(FDConnection1);
    clearReport();
    appendReportLine(QStringLiteral("==> 获取连接信息:"));
    appendReportLines(list);
    list = tableNames(FDConnection1, true, true, NameScope::Own);
    appendReportLine(QStringLiteral("\r\n==> 获取数据库中的表名列表:"));
    appendReportLines(list);
    list = tableNames(FDConnection1, false, true, NameScope::Any);
    appendReportLine(QStringLiteral("\r\n==> 获取数据库中的查询名列表:"));
    appendReportLines(list);
    list = tableNames(FDConnection1, true, false, NameScope::Own);
    appendReportLines(list);
}

}  // namespace corvane
