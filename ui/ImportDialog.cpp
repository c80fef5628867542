#include "ImportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ColumnMatching.h"
#include "Dialogs.h"
#include "ModalScript.h"

namespace corvane {

namespace {

const QString kNotImportedText = QStringLiteral("（不导入）");

QString columnCaption(int column, const QStringList& header, bool isHeader) {
    const QString number = QStringLiteral("第 %1 列").arg(column + 1);
    if (!isHeader || column >= header.size() || header[column].trimmed().isEmpty()) return number;
    return QStringLiteral("%1“%2”").arg(number, header[column].trimmed().left(40));
}

}  // namespace

ImportDialog::ImportDialog(const QString& fileName, const SheetScan& scan, Recount recount,
                           QWidget* parent)
    : QDialog(parent), scan_(scan), recount_(std::move(recount)), counts_(scan.counts) {
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(QStringLiteral("导入客户 - %1").arg(fileName));
    resize(900, 640);
    auto* layout = new QVBoxLayout(this);

    headerBox_ = new QCheckBox(QStringLiteral("第一行是表头（列名）"), this);
    headerBox_->setObjectName(QStringLiteral("FirstRowIsHeader"));
    headerBox_->setChecked(scan.layout.firstRowIsHeader);
    layout->addWidget(headerBox_);

    auto* mappingGroup = new QGroupBox(QStringLiteral("列的对应"), this);
    auto* mappingScroll = new QScrollArea(mappingGroup);
    mappingScroll->setWidgetResizable(true);
    auto* mappingWidget = new QWidget(mappingScroll);
    auto* form = new QFormLayout(mappingWidget);
    for (int c = 0; c < scan.columns; ++c) {
        auto* box = new QComboBox(mappingWidget);
        box->setObjectName(QStringLiteral("ColumnMapping_%1").arg(c + 1));
        box->addItem(kNotImportedText, columns::kNotImported);
        for (int f = 0; f < columns::fieldNames().size(); ++f)
            box->addItem(columns::fieldNames()[f], f);
        const int field =
            c < scan.layout.mapping.size() ? scan.layout.mapping[c] : columns::kNotImported;
        box->setCurrentIndex(box->findData(field));
        auto* label = new QLabel(columnCaption(c, scan.firstRows.value(0), true), mappingWidget);
        label->setBuddy(box);
        box->setAccessibleName(label->text());
        form->addRow(label, box);
        columnBoxes_.append(box);
        connect(box, &QComboBox::currentIndexChanged, this, &ImportDialog::layoutChanged);
    }
    mappingScroll->setWidget(mappingWidget);
    auto* mappingLayout = new QVBoxLayout(mappingGroup);
    mappingLayout->addWidget(mappingScroll);
    layout->addWidget(mappingGroup, 2);

    auto* previewLabel =
        new QLabel(QStringLiteral("前 %1 行导入后的样子：").arg(kPreviewRows), this);
    layout->addWidget(previewLabel);
    preview_ = new QTableWidget(this);
    preview_->setObjectName(QStringLiteral("ImportPreview"));
    preview_->setAccessibleName(QStringLiteral("导入预览"));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setColumnCount(columns::fieldNames().size());
    preview_->setHorizontalHeaderLabels(columns::fieldNames());
    previewLabel->setBuddy(preview_);
    layout->addWidget(preview_, 3);

    countsLabel_ = new QLabel(this);
    countsLabel_->setObjectName(QStringLiteral("ImportCounts"));
    layout->addWidget(countsLabel_);

    auto* duplicates =
        new QGroupBox(QStringLiteral("重复的行（联系方式相同；没有联系方式时客户名称相同）"), this);
    auto* duplicatesLayout = new QHBoxLayout(duplicates);
    skipButton_ = new QRadioButton(QStringLiteral("跳过"), duplicates);
    skipButton_->setObjectName(QStringLiteral("DuplicatesSkip"));
    updateButton_ = new QRadioButton(QStringLiteral("更新已有记录"), duplicates);
    updateButton_->setObjectName(QStringLiteral("DuplicatesUpdate"));
    addButton_ = new QRadioButton(QStringLiteral("仍然添加"), duplicates);
    addButton_->setObjectName(QStringLiteral("DuplicatesAdd"));
    skipButton_->setChecked(true);
    for (QRadioButton* b : {skipButton_, updateButton_, addButton_}) duplicatesLayout->addWidget(b);
    layout->addWidget(duplicates);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* importButton =
        buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    importButton->setObjectName(QStringLiteral("ImportButton"));
    importButton->setDefault(true);
    QPushButton* cancelButton =
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(headerBox_, &QCheckBox::toggled, this, &ImportDialog::layoutChanged);
    showPreview();
    showCounts();
}

ImportLayout ImportDialog::layout() const {
    ImportLayout result;
    result.firstRowIsHeader = headerBox_->isChecked();
    for (const QComboBox* box : columnBoxes_) result.mapping.append(box->currentData().toInt());
    return result;
}

DuplicateChoice ImportDialog::duplicateChoice() const {
    if (updateButton_->isChecked()) return DuplicateChoice::Update;
    if (addButton_->isChecked()) return DuplicateChoice::AddAnyway;
    return DuplicateChoice::Skip;
}

int ImportDialog::run() { return ModalScript::execDialog(*this); }

void ImportDialog::layoutChanged() {
    showPreview();
    const std::optional<ImportCounts> counts = recount_ ? recount_(layout()) : std::nullopt;
    countsKnown_ = counts.has_value();
    if (counts) counts_ = *counts;
    showCounts();
}

void ImportDialog::showPreview() {
    const ImportLayout current = layout();
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QList<QStringList> rows = scan_.firstRows;
    if (current.firstRowIsHeader && !rows.isEmpty()) rows.removeFirst();
    if (rows.size() > kPreviewRows) rows.resize(kPreviewRows);
    preview_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        QStringList record = SheetRecords::recordOf(rows[r], current.mapping);
        if (!isEmptyRecord(record))
            record[importfield::kEditTime] =
                normalizedEditTime(record[importfield::kEditTime]).value_or(now);
        for (int f = 0; f < record.size(); ++f) {
            // Long texts are cut for the table only.
            preview_->setItem(r, f, new QTableWidgetItem(record[f].left(200)));
        }
    }
}

void ImportDialog::showCounts() {
    if (!countsKnown_) {
        countsLabel_->setText(QStringLiteral("统计已取消：按当前的列对应，行数未知。"));
        return;
    }
    countsLabel_->setText(QStringLiteral("将添加 %1 条；重复 %2 条；空行 %3 条（不导入）。")
                              .arg(counts_.toAdd)
                              .arg(counts_.duplicates)
                              .arg(counts_.empty));
}

std::optional<QString> chooseImportFile(QWidget* owner, const QString& folder) {
    const QStringList filters = {QStringLiteral("Excel 工作簿 (*.xlsx *.xls)"),
                                 QStringLiteral("CSV 文件 (*.csv *.txt)"),
                                 QStringLiteral("所有文件 (*)")};
    if (ModalScript::active()) return ModalScript::takeOpenFile(folder, filters);
    QFileDialog dialog(owner ? owner : dialogOwner(), QStringLiteral("从 Excel 或 CSV 导入"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace corvane
