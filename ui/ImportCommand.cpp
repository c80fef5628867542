// 导入 → 从 Excel 或 CSV 导入…: choose a file, read it once for the preview,
// let the user confirm the matching and the duplicate choice, import every
// row in one transaction, then list all records and sum up.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "CustomerImport.h"
#include "CustomerList.h"
#include "Dialogs.h"
#include "ImportDialog.h"
#include "MainWindow.h"
#include "ProgressReporter.h"
#include "Settings.h"
#include "SheetImport.h"

namespace corvane {

namespace {

const QString kCaption = QStringLiteral("导入");
// Added to reading and import failures alike; for the import it holds because all rows go into one
// transaction.
const QString kNothingChanged = QStringLiteral("数据库没有任何改动。");

void tellFailure(QWidget* owner, const QString& text) {
    messageBox(owner, text, kCaption, BoxIcon::Warning, QMessageBox::Ok, QMessageBox::Ok);
}

// The import's progress in `reporter`: the percentage, and a label that says
// how many rows were read.
ImportProgress reportTo(ProgressReporter& reporter, std::function<QString(qint64 rows)> label) {
    // The returned callback refers to the reporter without owning it, so it must not outlive it.
    // The result of advance() is handed back to the import.
    return [&reporter, label = std::move(label)](qint64 rows, int percent) {
        return reporter.advance(percent, 100, label(rows));
    };
}

}  // namespace

void MainWindow::importCustomers() {
    QString folder = Settings::lastImportFolder();
    // The remembered folder may have been deleted or sit on a drive that is no longer there.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    const std::optional<QString> chosen = chooseImportFile(this, folder);
    if (!chosen) return;
    const QString path = *chosen;
    const QString name = QFileInfo(path).fileName();
    // Stored as soon as a file is chosen, so a cancelled or failed import remembers the folder
    // too.
    Settings::setLastImportFolder(QFileInfo(path).absolutePath());

    SheetScan scan;
    try {
        // Living inside the try block, the reporter is destroyed before a handler shows its
        // message.
        ProgressReporter progress(this, kCaption, QString());
        scan = scanSheet(path, customerConnection_, reportTo(progress, [&](qint64 rows) {
                             // One arg() call fills both places, so a file name that contains %2
                             // is left as it is.
                             return QStringLiteral("正在读取“%1”：已读取 %2 行")
                                 .arg(name, QString::number(rows));
                         }));
    } catch (const ImportCancelled&) {
        return;  // nothing was written yet
    } catch (const Error& e) {
        tellFailure(this, e.message() + QLatin1Char('\n') + kNothingChanged);
        return;
    }

    // Called by the preview with a changed layout. It refers to scan, which therefore has to
    // outlive the dialog; a cancelled count returns no value instead of old numbers.
    const ImportDialog::Recount recount =
        [&](const ImportLayout& layout) -> std::optional<ImportCounts> {
        try {
            ProgressReporter progress(this, kCaption, QString());
            return countRecords(scan, layout, customerConnection_,
                                reportTo(progress, [](qint64 rows) {
                                    return QStringLiteral("正在统计：已读取 %1 行").arg(rows);
                                }));
        } catch (const ImportCancelled&) {
            return std::nullopt;
        }
    };
    ImportDialog preview(name, scan, recount, this);
    if (preview.run() != QDialog::Accepted) return;

    ImportTotals totals;
    try {
        // The rows are read a second time, now with the layout the user confirmed and not the one
        // suggested by the scan.
        SheetRecords records(readAgain(scan), preview.layout());
        ProgressReporter progress(this, kCaption, QString());
        // The qualifier is needed: inside this method the plain name would find the member
        // function itself.
        totals = corvane::importCustomers(customerConnection_, records, preview.duplicateChoice(),
                                          QDateTime::currentDateTime(),
                                          reportTo(progress, [&](qint64 rows) {
                                              return QStringLiteral("正在导入“%1”：已读取 %2 行")
                                                  .arg(name, QString::number(rows));
                                          }));
    } catch (const ImportCancelled& e) {
        // A cancel at this stage is reported in the exception's own words, whereas one during the
        // first reading ends silently.
        tellFailure(this, e.message());
        return;
    } catch (const Error& e) {
        tellFailure(this, QStringLiteral("导入失败：%1\n%2").arg(e.message(), kNothingChanged));
        return;
    }

    listCustomers(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
    messageBox(this,
               QStringLiteral("已导入 %1 条，更新 %2 条，跳过 %3 条")
                   .arg(totals.added)
                   .arg(totals.updated)
                   .arg(totals.skipped),
               kCaption, BoxIcon::Information, QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace corvane
