/*
 * Takes an import from the choice of a file to the closing summary. A first reading produces the
 * scan and a plan for its rows, checked against an index obtained from the import target. The
 * preview may ask for new plans through a callback that borrows the scan, the index and the word
 * lists, so these stay alive while it runs. Once the user accepts, the index is released, the file
 * is read again and the target writes the rows by the confirmed plan.
 */
#include "ImportCommands.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "CustomerGrid.h"
#include "CustomerImport.h"
#include "CustomerList.h"
#include "Dialogs.h"
#include "EditingPanel.h"
#include "ImportDialog.h"
#include "ImportPlan.h"
#include "ProgressReporter.h"
#include "Session.h"
#include "Settings.h"
#include "SheetImport.h"

namespace corvane {

namespace {

const QString kCaption = QStringLiteral("导入");
const QString kNothingChanged = QStringLiteral("数据库没有任何改动。");

void tellFailure(QWidget* owner, const QString& text) {
    messageBox(owner, text, kCaption, BoxIcon::Warning, QMessageBox::Ok, QMessageBox::Ok);
}

// The import's progress in `reporter`: the percentage, and a label that says
// how many rows were read.
ImportProgress reportTo(ProgressReporter& reporter, std::function<QString(qint64 rows)> label) {
    // The callback holds the reporter by reference and must not outlive it; each caller below
    // creates both in the same block.
    return [&reporter, label = std::move(label)](qint64 rows, int percent) {
        return reporter.advance(percent, 100, label(rows));
    };
}

QString summary(const ImportTotals& totals) {
    QString text = QStringLiteral("已导入 %1 条，更新 %2 条，跳过 %3 条")
                       .arg(totals.added)
                       .arg(totals.updated)
                       .arg(totals.skipped);
    // Undecided rows are mentioned only when there are some: 12, 3, 1 and 0 give just “已导入 12 条，更新
    // 3 条，跳过 1 条”.
    if (totals.undecided > 0)
        text += QStringLiteral("，无法确定对应的客户 %1 条（未导入）").arg(totals.undecided);
    return text;
}

}  // namespace

ImportCommands::ImportCommands(Session& session, const EditingPanel& panel, CustomerGrid& grid,
                               QWidget* owner)
    : QObject(owner), session_(session), panel_(panel), grid_(grid), owner_(owner) {
    setObjectName(QStringLiteral("importCommands"));
}

void ImportCommands::importCustomers() {
    QString folder = Settings::lastImportFolder();
    // Falls back to the home folder on first use and when the remembered folder no longer exists.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    const std::optional<QString> chosen = chooseImportFile(owner_, folder);
    if (!chosen) return;
    const QString path = *chosen;
    const QString name = QFileInfo(path).fileName();
    Settings::setLastImportFolder(QFileInfo(path).absolutePath());

    // The words of the editing panel's lists are the program's own.
    const PanelWords words = panel_.words();
    // The scan, every new plan and the preview share this one table, so a word is judged against
    // the same list throughout.
    const FieldItems items = {
        {importfield::kStatus, words.status},     {importfield::kLevel, words.level},
        {importfield::kChannel, words.channel},   {importfield::kEnterprise, words.enterpriseType},
        {importfield::kIndustry, words.industry}, {importfield::kPosition, words.position}};
    SheetScan scan;
    // Declared outside the try block because later stages need them, and in this order because the
    // index comes from the target: locals are destroyed in reverse, so the index goes first.
    std::unique_ptr<ImportTarget> target;
    std::unique_ptr<CustomerIndex> index;
    try {
        ProgressReporter progress(owner_, kCaption, QString());
        target = session_.importTarget();
        index = target->index();
        scan = scanSheet(path, *index, items, reportTo(progress, [&](qint64 rows) {
                             // Filling both places in one arg() call keeps a %2 inside the file
                             // name from being replaced.
                             return QStringLiteral("正在读取“%1”：已读取 %2 行")
                                 .arg(name, QString::number(rows));
                         }));
    } catch (const ImportCancelled&) {
        return;  // nothing was written yet
    } catch (const Error& e) {
        tellFailure(owner_, e.message() + QLatin1Char('\n') + kNothingChanged);
        return;
    }

    // No value means there is no plan for this layout, and the dialog then disables 导入. A cancel
    // is the user's own doing and stays silent; an error is shown first.
    const ImportDialog::Replan replan = [&](const ImportLayout& layout) -> std::optional<RowsPlan> {
        try {
            ProgressReporter progress(owner_, kCaption, QString());
            return planRows(scan, layout, *index, items, reportTo(progress, [](qint64 rows) {
                                return QStringLiteral("正在统计：已读取 %1 行").arg(rows);
                            }));
        } catch (const ImportCancelled&) {
            return std::nullopt;
        } catch (const Error& e) {
            tellFailure(owner_, e.message());
            return std::nullopt;
        }
    };
    ImportDialog preview(name, scan, items, replan, owner_);
    // This has to follow the constructor, which copies the plan out of scan.
    scan.rowsPlan = {};  // the preview holds the plan from here on
    if (preview.run() != QDialog::Accepted) return;
    // The replan callback dereferences the index, so it may be released only after run() has
    // ended.
    index.reset();  // its statements are done with before the writing starts

    ImportTotals totals;
    try {
        SheetRecords records(readAgain(scan), preview.layout());
        ProgressReporter progress(owner_, kCaption, QString());
        // Layout and plan belong together here: 导入 can be pressed only while the plan matches the
        // column boxes.
        totals = target->write(records, preview.plan(), preview.duplicateChoice(),
                               QDateTime::currentDateTime(), reportTo(progress, [&](qint64 rows) {
                                   return QStringLiteral("正在导入“%1”：已读取 %2 行")
                                       .arg(name, QString::number(rows));
                               }));
    } catch (const ImportCancelled& e) {
        tellFailure(owner_, e.message());
        return;
    } catch (const Error& e) {
        tellFailure(owner_, QStringLiteral("导入失败：%1\n%2").arg(e.message(), kNothingChanged));
        return;
    }

    // The list is refreshed before the summary appears, so the imported customers already show
    // behind the message.
    grid_.showListing(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
    messageBox(owner_, summary(totals), kCaption, BoxIcon::Information, QMessageBox::Ok,
               QMessageBox::Ok);
}

}  // namespace corvane
