/*
 * Shows what an import would do and collects the user's decisions about it. The heading row and
 * the column boxes form a layout, replan_ turns that into a plan, and showValues(), showCounts()
 * and showRows() draw the plan. A changed heading or column needs a new plan and goes through
 * mappingChanged(), whereas the duplicate choice and the value choices only redraw from the plan
 * in hand. After run() the caller takes the result from layout(), plan() and duplicateChoice().
 */
#include "ImportDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ColumnMatching.h"
#include "Dialogs.h"
#include "ModalScript.h"

namespace corvane {

namespace {

const QString kNotImportedText = QStringLiteral("（不导入）");
const QString kIntoRemarkText = QStringLiteral("并入备注");
const QString kKeepText = QStringLiteral("保持原样");

// Wider texts are cut short in the preview's tables.
constexpr int kPreviewColumnWidth = 260;

// The kinds of rows the preview lists, in the order of its tabs.
constexpr RowAction kActions[] = {RowAction::Add, RowAction::Update, RowAction::Skip,
                                  RowAction::Undecided};

QString columnCaption(int column, const QStringList& headings) {
    const QString number = QStringLiteral("第 %1 列").arg(column + 1);
    // value() gives an empty string when the heading row is shorter than the column count. Column
    // index 2 with heading “电话” becomes 第 3 列“电话”, and without a heading just 第 3 列.
    const QString heading = headings.value(column).trimmed();
    if (heading.isEmpty()) return number;
    return QStringLiteral("%1“%2”").arg(number, heading.left(40));
}

// The record a row matches, in a few words.
QString matchedText(const PlannedRow& row) {
    // A repeated row matches an earlier row of the file and an ambiguous one matches several
    // records, so both are described before the single matched record is looked at.
    if (row.fate == rowfate::kRepeated) return QStringLiteral("与文件中前面的一行相同");
    if (row.fate == rowfate::kAmbiguous) {
        QStringList keys;
        for (qint64 key : row.keys) keys << QString::number(key);
        return QStringLiteral("序号 %1 等多条记录").arg(keys.join(QStringLiteral("、")));
    }
    // Without four values there is no record to describe, and the cell stays empty.
    if (row.matched.size() < 4) return {};
    QStringList words;
    // Empty values are left out so that no double spaces appear: 17, A, empty, B reads “序号 17：A
    // B”.
    for (int c = 1; c <= 3; ++c)
        if (!row.matched[c].isEmpty()) words << row.matched[c];
    QString text = QStringLiteral("序号 %1：%2").arg(row.matched[0], words.join(QLatin1Char(' ')));
    if (row.fate == rowfate::kTaken) text += QStringLiteral("（前面的行已对应此记录）");
    return text;
}

}  // namespace

ImportDialog::ImportDialog(const QString& fileName, const SheetScan& scan, FieldItems items,
                           Replan replan, QWidget* parent)
    : QDialog(parent),
      scan_(scan),
      items_(std::move(items)),
      replan_(std::move(replan)),
      rowsPlan_(scan.rowsPlan) {
    // The parameter is const and scan_ is a copy, so the caller's own plan is not touched by this.
    scan_.rowsPlan = {};  // kept once, in rowsPlan_: a decision for every row
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(QStringLiteral("导入客户 - %1").arg(fileName));
    resize(1000, 760);
    auto* layout = new QVBoxLayout(this);

    headingBox_ = new QSpinBox(this);
    headingBox_->setObjectName(QStringLiteral("HeadingRow"));
    headingBox_->setAccessibleName(QStringLiteral("表头所在的行"));
    // Zero stands for a file without headings and shows the special text. The upper end cannot
    // pass the rows actually read: with three first rows the range is 0 to 3.
    headingBox_->setRange(
        0, std::min(columns::kHeadingSearchRows, static_cast<int>(scan.firstRows.size())));
    headingBox_->setSpecialValueText(QStringLiteral("没有表头"));
    headingBox_->setPrefix(QStringLiteral("表头在第 "));
    headingBox_->setSuffix(QStringLiteral(" 行"));
    headingBox_->setValue(scan.layout.headingRow);
    // Its own size hint leaves the words of the prefix no room in a CJK font.
    headingBox_->setMinimumWidth(
        headingBox_->fontMetrics().horizontalAdvance(QStringLiteral("表头在第 10 行")) + 48);
    auto* headingRowLayout = new QHBoxLayout;
    headingRowLayout->addWidget(headingBox_);
    headingRowLayout->addStretch();
    layout->addLayout(headingRowLayout);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    // Neither half can be dragged shut, so the matching and the preview both stay visible.
    splitter->setChildrenCollapsible(false);
    auto* upper = new QWidget(splitter);
    auto* upperLayout = new QHBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(buildMapping(), 1);
    upperLayout->addWidget(buildValues(), 1);
    splitter->addWidget(upper);
    splitter->addWidget(buildPreview());
    layout->addWidget(splitter, 1);

    countsLabel_ = new QLabel(this);
    countsLabel_->setObjectName(QStringLiteral("ImportCounts"));
    countsLabel_->setWordWrap(true);
    layout->addWidget(countsLabel_);

    auto* duplicates = new QGroupBox(
        QStringLiteral("已有的客户（联系方式相同；没有联系方式时客户名称和联系人相同）"), this);
    auto* duplicatesLayout = new QHBoxLayout(duplicates);
    skipButton_ = new QRadioButton(QStringLiteral("跳过"), duplicates);
    skipButton_->setObjectName(QStringLiteral("DuplicatesSkip"));
    updateButton_ = new QRadioButton(QStringLiteral("更新已有记录"), duplicates);
    updateButton_->setObjectName(QStringLiteral("DuplicatesUpdate"));
    addButton_ = new QRadioButton(QStringLiteral("仍然添加"), duplicates);
    addButton_->setObjectName(QStringLiteral("DuplicatesAdd"));
    // Checked before the signals are connected: showCounts() uses the import button, which does
    // not exist yet at this point.
    skipButton_->setChecked(true);
    for (QRadioButton* b : {skipButton_, updateButton_, addButton_}) {
        duplicatesLayout->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // One click toggles two buttons, the old one off and the new one on; reacting to the
            // second alone avoids drawing everything twice.
            if (!on) return;
            showCounts();
            showRows();
        });
    }
    layout->addWidget(duplicates);

    auto* buttons = new QDialogButtonBox(this);
    importButton_ = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    importButton_->setObjectName(QStringLiteral("ImportButton"));
    importButton_->setDefault(true);
    QPushButton* cancelButton =
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected after the initial value is set, so opening the dialog draws the scan's own plan
    // and does not ask for another.
    connect(headingBox_, &QSpinBox::valueChanged, this, &ImportDialog::headingRowChanged);
    showValues();
    showCounts();
    showRows();
}

QWidget* ImportDialog::buildMapping() {
    auto* group = new QGroupBox(QStringLiteral("列的对应"), this);
    auto* scroll = new QScrollArea(group);
    scroll->setObjectName(QStringLiteral("ColumnMappings"));
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    auto* form = new QFormLayout(list);
    for (int c = 0; c < scan_.columns; ++c) {
        auto* box = new QComboBox(list);
        box->setObjectName(QStringLiteral("ColumnMapping_%1").arg(c + 1));
        box->addItem(kNotImportedText, columns::kNotImported);
        // Each entry carries its field index as data, and the two special entries carry their own
        // constants. layout() reads the data, so the position of an entry in the box does not
        // matter.
        for (int f = 0; f < columns::fieldNames().size(); ++f)
            box->addItem(columns::fieldNames()[f], f);
        box->addItem(kIntoRemarkText, columns::kIntoRemark);
        box->setCurrentIndex(box->findData(scan_.layout.mapping.value(c, columns::kNotImported)));
        auto* label = new QLabel(columnCaption(c, scan_.layout.headings), list);
        label->setBuddy(box);
        box->setAccessibleName(label->text());
        form->addRow(label, box);
        // Boxes and labels are appended in column order; elsewhere their index is the column
        // number.
        columnBoxes_.append(box);
        columnLabels_.append(label);
        // Connecting last keeps the setCurrentIndex() above from asking for a new plan for every
        // column.
        connect(box, &QComboBox::currentIndexChanged, this, &ImportDialog::mappingChanged);
    }
    scroll->setWidget(list);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(scroll);
    return group;
}

// Builds the empty frame only. The rows depend on which columns are matched, so showValues() fills
// them for each plan.
QWidget* ImportDialog::buildValues() {
    auto* group = new QGroupBox(QStringLiteral("文件中的状态和级别"), this);
    valueTable_ = new QTableWidget(group);
    valueTable_->setObjectName(QStringLiteral("ValueMapping"));
    valueTable_->setAccessibleName(QStringLiteral("文件中的状态和级别"));
    valueTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    valueTable_->setColumnCount(4);
    valueTable_->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("文件中的值"),
                                            QStringLiteral("行数"), QStringLiteral("导入为")});
    valueTable_->verticalHeader()->hide();
    valueTable_->horizontalHeader()->setStretchLastSection(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(valueTable_);
    return group;
}

QWidget* ImportDialog::buildPreview() {
    previewTabs_ = new QTabWidget(this);
    previewTabs_->setObjectName(QStringLiteral("ImportPreview"));
    previewTabs_->setAccessibleName(QStringLiteral("导入预览"));
    // Two leading columns come before the fields, which is why showRows() writes field f into
    // column f + 2.
    QStringList headers = {QStringLiteral("行"), QStringLiteral("对应的记录")};
    headers += columns::fieldNames();
    // These names, the accessible names, kActions and the arrays in showCounts() are all indexed
    // by tab number, so a new order has to be made in all of them.
    const char* names[] = {"PreviewAdded", "PreviewUpdated", "PreviewSkipped", "PreviewUndecided"};
    const QString accessibleNames[] = {QStringLiteral("将添加的行"), QStringLiteral("将更新的行"),
                                       QStringLiteral("将跳过的行"),
                                       QStringLiteral("无法确定对应的客户的行")};
    for (int t = 0; t < 4; ++t) {
        auto* table = new QTableWidget(previewTabs_);
        table->setObjectName(QLatin1String(names[t]));
        table->setAccessibleName(accessibleNames[t]);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setColumnCount(static_cast<int>(headers.size()));
        table->setHorizontalHeaderLabels(headers);
        table->verticalHeader()->hide();
        // The caption stays empty until showCounts() writes it with the number of rows.
        previewTabs_->addTab(table, QString());
        previewTables_.append(table);
    }
    return previewTabs_;
}

ImportLayout ImportDialog::layout() const {
    // Starts from the suggestion for the chosen heading row, which brings the right headings, and
    // then replaces its column matching with what the boxes say.
    ImportLayout result = layoutFor(scan_, headingBox_->value());
    for (int c = 0; c < columnBoxes_.size(); ++c)
        result.mapping[c] = columnBoxes_[c]->currentData().toInt();
    for (auto it = valueChoices_.cbegin(); it != valueChoices_.cend(); ++it)
        if (it.value() != it.key().second) result.values[it.key().first][it.key().second] = *it;
    return result;
}

DuplicateChoice ImportDialog::duplicateChoice() const {
    if (updateButton_->isChecked()) return DuplicateChoice::Update;
    if (addButton_->isChecked()) return DuplicateChoice::AddAnyway;
    return DuplicateChoice::Skip;
}

int ImportDialog::run() { return ModalScript::execDialog(*this); }

void ImportDialog::headingRowChanged(int row) {
    const ImportLayout suggested = layoutFor(scan_, row);
    for (int c = 0; c < columnBoxes_.size(); ++c) {
        QComboBox* box = columnBoxes_[c];
        // Signals are held back while the boxes are changed, so the loop does not request one plan
        // per column; the single call after it does the work. The suggestion for the new heading
        // row replaces the matching made by hand.
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(box->findData(suggested.mapping[c]));
        columnLabels_[c]->setText(columnCaption(c, suggested.headings));
        box->setAccessibleName(columnLabels_[c]->text());
    }
    mappingChanged();
}

void ImportDialog::mappingChanged() {
    const std::optional<RowsPlan> plan = replan_ ? replan_(layout()) : std::nullopt;
    planKnown_ = plan.has_value();
    // Without a new plan the old one stays in rowsPlan_, so the tables keep their rows, but
    // planKnown_ is false and showCounts() blocks the import.
    if (plan) rowsPlan_ = *plan;
    showValues();
    showCounts();
    showRows();
}

void ImportDialog::showValues() {
    // The pointers are dropped first, because the table discards its old boxes as rows are removed
    // or given new ones.
    valueBoxes_.clear();
    valueTable_->setRowCount(static_cast<int>(rowsPlan_.values.size()));
    for (int r = 0; r < rowsPlan_.values.size(); ++r) {
        const FieldValue& v = rowsPlan_.values[r];
        const QPair<int, QString> key(v.field, v.value);
        const QStringList items = items_.value(v.field);
        // A proposal is made only the first time a word turns up. Later plans find the earlier
        // choice here, so changing a column does not undo what the user picked.
        if (!valueChoices_.contains(key)) {
            const QString proposed = columns::proposedItem(v.field, v.value, items);
            valueChoices_.insert(key, proposed.isEmpty() ? v.value : proposed);
        }
        valueTable_->setItem(r, 0, new QTableWidgetItem(columns::fieldNames()[v.field]));
        valueTable_->setItem(r, 1, new QTableWidgetItem(v.value));
        auto* rows = new QTableWidgetItem(QString::number(v.rows));
        rows->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valueTable_->setItem(r, 2, rows);
        auto* box = new QComboBox(valueTable_);
        box->setObjectName(QStringLiteral("ValueChoice_%1").arg(r + 1));
        box->setAccessibleName(
            QStringLiteral("%1“%2”导入为").arg(columns::fieldNames()[v.field], v.value));
        // The first entry's data is the file's own word, so choosing it stores an unchanged value,
        // which layout() leaves out.
        box->addItem(kKeepText, v.value);
        for (const QString& item : items) box->addItem(item, item);
        // findData() returns -1 when the stored choice is not among the entries; index 0, 保持原样,
        // then applies.
        box->setCurrentIndex(std::max(0, box->findData(valueChoices_.value(key))));
        connect(box, &QComboBox::currentIndexChanged, this, [this, key, box] {
            valueChoices_.insert(key, box->currentData().toString());
            // Calling showValues() here would replace the very box whose signal is being handled,
            // so only the preview rows are redrawn.
            showRows();
        });
        valueTable_->setCellWidget(r, 3, box);
        valueBoxes_.append(box);
    }
    valueTable_->resizeColumnsToContents();
}

void ImportDialog::showCounts() {
    // Importing with a plan made for another layout would write rows the user never saw. The early
    // return below also leaves the tab captions at their last numbers.
    importButton_->setEnabled(planKnown_);
    if (!planKnown_) {
        countsLabel_->setText(
            QStringLiteral("统计已取消：按当前的列对应，行数未知。改动表头或列的对应后重新统计。"));
        return;
    }
    // The plan holds a decision for the rows independent of the duplicate choice, so switching
    // that choice needs only a new count and no new reading.
    const ImportCounts c = rowsPlan_.plan.counts(duplicateChoice());
    countsLabel_->setText(
        QStringLiteral(
            "将添加 %1 条，更新 %2 条，跳过 %3 条（其中空行 %4 条），无法确定对应的客户 %5 条。")
            .arg(c.added)
            .arg(c.updated)
            .arg(c.skipped)
            .arg(c.empty)
            .arg(c.undecided));
    const qint64 shown[] = {c.added, c.updated, c.skipped, c.undecided};
    const QString captions[] = {QStringLiteral("添加 %1 条"), QStringLiteral("更新 %1 条"),
                                QStringLiteral("跳过 %1 条"),
                                QStringLiteral("无法确定对应的客户 %1 条")};
    for (int t = 0; t < 4; ++t) previewTabs_->setTabText(t, captions[t].arg(shown[t]));
}

void ImportDialog::showRows() {
    const ImportLayout current = layout();
    // Taken once, so the rows filled with the current time in one redraw all show the same one.
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (int t = 0; t < 4; ++t) {
        QTableWidget* table = previewTables_[t];
        // At most kPreviewRows rows are fetched for a tab, so a table can be shorter than the
        // number in its caption.
        const QList<PlannedRow> rows =
            rowsPlan_.plan.rowsOf(kActions[t], duplicateChoice(), kPreviewRows);
        table->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            // A copy is changed, because the plan must keep the file's words for the next choice.
            QStringList record = rows[r].record;
            SheetRecords::replaceValues(record, current.values);
            // An edit time that cannot be normalized is shown as the current time.
            record[importfield::kEditTime] =
                normalizedEditTime(record[importfield::kEditTime]).value_or(now);
            table->setItem(r, 0, new QTableWidgetItem(QString::number(rows[r].rowNumber)));
            table->setItem(r, 1, new QTableWidgetItem(matchedText(rows[r])));
            // Long texts are cut for the table only.
            for (int f = 0; f < record.size(); ++f)
                table->setItem(r, f + 2, new QTableWidgetItem(record[f].left(200)));
        }
        table->resizeColumnsToContents();
        // The widths are fitted first and then capped: a column needing 400 pixels gets 260, one
        // needing 90 keeps 90.
        for (int c = 0; c < table->columnCount(); ++c)
            table->setColumnWidth(c, std::min(table->columnWidth(c), kPreviewColumnWidth));
    }
}

std::optional<QString> chooseImportFile(QWidget* owner, const QString& folder) {
    const QStringList filters = {QStringLiteral("Excel 工作簿 (*.xlsx *.xls)"),
                                 QStringLiteral("CSV 文件 (*.csv *.txt)"),
                                 QStringLiteral("所有文件 (*)")};
    // An active script answers in place of the user, so no file dialog is created.
    if (ModalScript::active()) return ModalScript::takeOpenFile(folder, filters);
    QFileDialog dialog(owner ? owner : dialogOwner(), QStringLiteral("从 Excel 或 CSV 导入"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    // No value means that nothing was chosen, and the import commands then stop without a message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace corvane
