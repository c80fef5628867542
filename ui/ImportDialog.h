#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

#include "CustomerImport.h"
#include "SheetImport.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace corvane {

// The preview before an import writes anything: the row of headings, how
// each column of the file is matched to a field (the user may change both),
// the file's own words in the fields with item lists and what each becomes,
// the counts of rows to add, update, skip and of rows whose customer cannot
// be told for certain, the first rows of each kind beside the record they
// match, and what to do with rows that match a record. Buttons "导入" and "取消".
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // Plans the file's rows again under another layout; no value when the
    // user cancelled.
    using Replan = std::function<std::optional<RowsPlan>(const ImportLayout&)>;

    ImportDialog(const QString& fileName, const SheetScan& scan, FieldItems items, Replan replan,
                 QWidget* parent = nullptr);

    ImportLayout layout() const;
    DuplicateChoice duplicateChoice() const;
    // The plan for layout(); only valid while the import button is enabled.
    const ImportPlan& plan() const { return rowsPlan_.plan; }

    // Runs the dialog, or lets the test seam answer it.
    int run();

private:
    QWidget* buildMapping();
    QWidget* buildValues();
    QWidget* buildPreview();
    void headingRowChanged(int row);
    void mappingChanged();
    void showValues();
    void showCounts();
    void showRows();

    SheetScan scan_;
    FieldItems items_;
    Replan replan_;
    RowsPlan rowsPlan_;
    bool planKnown_ = true;
    QSpinBox* headingBox_ = nullptr;
    QList<QComboBox*> columnBoxes_;
    QList<QLabel*> columnLabels_;
    QTableWidget* valueTable_ = nullptr;
    QList<QComboBox*> valueBoxes_;
    QHash<QPair<int, QString>, QString> valueChoices_;  // kept across new plans
    QLabel* countsLabel_ = nullptr;
    QTabWidget* previewTabs_ = nullptr;
    QList<QTableWidget*> previewTables_;
    QRadioButton* skipButton_ = nullptr;
    QRadioButton* updateButton_ = nullptr;
    QRadioButton* addButton_ = nullptr;
    QPushButton* importButton_ = nullptr;
};

// The open dialog of the import: Excel workbooks, CSV files, all files, in
// `folder`. No value when the user cancels.
std::optional<QString> chooseImportFile(QWidget* owner, const QString& folder);

}  // namespace corvane
