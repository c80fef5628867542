#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "CustomerImport.h"
#include "SheetImport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTableWidget;

namespace corvane {

// The preview before an import writes anything: how each column of the file
// is matched to a field (the user may change it, and whether the first row is
// the header), the first rows as they will be stored, the counts of rows to
// add, empty rows and duplicates, and what to do with duplicates. Buttons
// "导入" and "取消".
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // Counts the file's rows again under another layout; no value when the
    // user cancelled the count.
    using Recount = std::function<std::optional<ImportCounts>(const ImportLayout&)>;

    ImportDialog(const QString& fileName, const SheetScan& scan, Recount recount,
                 QWidget* parent = nullptr);

    ImportLayout layout() const;
    DuplicateChoice duplicateChoice() const;

    // Runs the dialog, or lets the test seam answer it.
    int run();

private:
    void layoutChanged();
    void showPreview();
    void showCounts();

    SheetScan scan_;
    Recount recount_;
    ImportCounts counts_;
    bool countsKnown_ = true;
    QCheckBox* headerBox_ = nullptr;
    QList<QComboBox*> columnBoxes_;
    QTableWidget* preview_ = nullptr;
    QLabel* countsLabel_ = nullptr;
    QRadioButton* skipButton_ = nullptr;
    QRadioButton* updateButton_ = nullptr;
    QRadioButton* addButton_ = nullptr;
};

// The open dialog of the import: Excel workbooks, CSV files, all files, in
// `folder`. No value when the user cancels.
std::optional<QString> chooseImportFile(QWidget* owner, const QString& folder);

}  // namespace corvane
