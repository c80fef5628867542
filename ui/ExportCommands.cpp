#include "ExportCommands.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <memory>
#include <optional>

#include "CustomerGrid.h"
#include "CustomerListModel.h"
#include "Dialogs.h"
#include "Error.h"
#include "ListExport.h"
#include "ProgressReporter.h"
#include "Query.h"
#include "SaveDialog.h"
#include "SpreadsheetApp.h"
#include "StatusPanels.h"
#include "WindowSettings.h"

namespace corvane {

namespace {

// The hourglass over the whole application for as long as it lives.
class HourglassPointer {
public:
    HourglassPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassPointer() { QGuiApplication::restoreOverrideCursor(); }
    HourglassPointer(const HourglassPointer&) = delete;
    HourglassPointer& operator=(const HourglassPointer&) = delete;
};

// The list a grid shows: the grid's model knows it.
Query& listBehind(QTableView* grid) {
    const auto* model = grid ? qobject_cast<const CustomerListModel*>(grid->model()) : nullptr;
    if (!model || !model->query())
        throw Error(QStringLiteral("%1: 表格没有可导出的数据集")
                        .arg(grid ? grid->objectName() : QStringLiteral("DBGrid")));
    return *model->query();
}

// An .xls sheet holds the header and kXlsMaxRows - 1 records. A longer list is
// refused before any cell is written, not after minutes of writing.
void requireRoomFor(int records, const QString& path) {
    if (isXlsxPath(path) || records + 1 <= kXlsMaxRows) return;
    throw Error(QStringLiteral("导出失败：.xls 工作表最多只能容纳 %1 行（表头 1 行 + %2 条记录），"
                               "当前列表有 %3 条记录。请将文件名改为以 .xlsx 结尾后再导出")
                    .arg(kXlsMaxRows)
                    .arg(kXlsMaxRows - 1)
                    .arg(records));
}

}  // namespace

ExportCommands::ExportCommands(CustomerGrid& grid, StatusPanels& status, QWidget* owner)
    : QObject(owner), grid_(grid), status_(status), owner_(owner) {
    setObjectName(QStringLiteral("exportCommands"));
    saveDialog_ = new SaveDialog(owner);
    saveDialog_->setObjectName(QStringLiteral("SaveDialog1"));
    // The Excel 97-2003 type first, the default; the name typed decides the
    // format.
    saveDialog_->setFilter(QStringLiteral("Excel 97-2003 工作簿|*.xls|Excel 工作簿|*.xlsx"));
}

void ExportCommands::exportToSpreadsheet() { exportGrid(grid_.view(), QStringLiteral("导出数据")); }

bool ExportCommands::exportGrid(QTableView* grid, const QString& sheetName) {
    const bool result = true;
    // Declared before the object so that on every way out the object is
    // released first and the normal pointer comes back after it.
    std::optional<HourglassPointer> hourglass;
    std::unique_ptr<SpreadsheetApp> excel;
    try {
        excel = createSpreadsheetApp();
    } catch (...) {
        messageBox(owner_, QStringLiteral("Excel没有正确安装！"), QStringLiteral("警告"),
                   BoxIcon::None, QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }

    saveDialog_->setDefaultExt(QStringLiteral("xls"));
    saveDialog_->setFileName(sheetName);
    saveDialog_->setDirectory(WindowSettings::exportFolder());
    if (!saveDialog_->execute(owner_)) return result;  // released without a quit request
    const QString path = saveDialog_->fileName();
    WindowSettings::setExportFolder(QFileInfo(path).absolutePath());

    excel->newWorkbook();
    excel->setVisible(false);
    hourglass.emplace();

    Query& list = listBehind(grid);
    list.first();
    const int records = list.recordCount();
    requireRoomFor(records, path);

    // No file is deleted first: the save replaces one at the path only once the
    // new workbook is complete, so a failed or cancelled save leaves the old
    // file whole.
    ProgressReporter progress(owner_, QStringLiteral("导出Excel"),
                              QStringLiteral("正在导出 %1 条记录…").arg(records));
    if (!writeListToWorkbook(list, *excel, path, [&](qint64 done, qint64 total) {
            return progress.advance(done, total);
        })) {
        status_.setText(1, QStringLiteral("已取消导出"));
        return result;
    }
    status_.setText(
        1, QStringLiteral("已导出 %1 条记录到 %2").arg(records).arg(QFileInfo(path).fileName()));
    const QString notice = excel->saveNotice();  // cells cut to what a cell holds
    excel->closeWorkbook(false);
    excel->quit();
    excel.reset();
    hourglass.reset();
    if (!notice.isEmpty()) showMessage(notice);
    return result;
}

}  // namespace corvane
