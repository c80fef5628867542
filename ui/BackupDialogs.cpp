/*
 * Asks for the file and password of a backup or a restore, leaving the operation itself to the
 * caller. In both dialogs 确定 leads to accept(), which checks the entries, shows the first problem
 * in the red label and closes the dialog only when there is none; file() and password() then give
 * the result. Paths are shown with native separators and converted back on reading. The restore
 * dialog also keeps its list of automatic copies and its file box in step, since a chosen copy
 * needs no typed password.
 */
#include "BackupDialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "AutoBackup.h"
#include "Backup.h"
#include "BackupPasswordRules.h"
#include "Dialogs.h"

namespace corvane {

namespace {

QLineEdit* addEdit(QWidget* parent, const char* name, const QString& accessibleName, bool masked) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessibleName);
    if (masked) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // QDialog::accept is virtual, so the signal reaches the override in each dialog below and its
    // checks run before anything closes.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLabel* problemLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("problemLabel"));
    label->setStyleSheet(QStringLiteral("color: #b00020;"));
    label->setWordWrap(true);
    return label;
}

// Adding the edit to the row's layout also makes the row its parent. The row belongs to the given
// parent, so the edit is still found and deleted along with the dialog.
QWidget* withBrowseButton(QWidget* parent, QLineEdit* edit, const std::function<void()>& browse) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    auto* button = new QPushButton(QStringLiteral("浏览…"), row);
    button->setObjectName(QStringLiteral("browseButton"));
    // Push buttons in a dialog are auto-default: with the focus here, Enter would open the file
    // chooser instead of confirming.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, browse);
    layout->addWidget(button);
    return row;
}

const QString kFilter = QStringLiteral("Corvane 备份 (*.cvbak);;所有文件 (*)");

}  // namespace

BackupDialog::BackupDialog(const QString& initialFile, OwnFiles ownFiles,
                           std::optional<QString> adminPasswordHash, QWidget* parent)
    : QDialog(parent),
      ownFiles_(std::move(ownFiles)),
      adminPasswordHash_(std::move(adminPasswordHash)) {
    setObjectName(QStringLiteral("backupDialog"));
    setWindowTitle(QStringLiteral("备份数据库"));
    file_ = addEdit(this, "backupFileEdit", QStringLiteral("备份文件"), false);
    file_->setText(QDir::toNativeSeparators(initialFile));
    file_->setMinimumWidth(380);
    password_ = addEdit(this, "backupPasswordEdit", QStringLiteral("备份密码"), true);
    repeat_ = addEdit(this, "backupPasswordRepeatEdit", QStringLiteral("再次输入备份密码"), true);
    problem_ = problemLabel(this);

    auto* note = new QLabel(
        QStringLiteral("备份文件用这个密码加密，不需要 Corvane.ini 就能恢复。密码至少 8 个字符，"
                       "不能只是常用的密码或管理密码；请牢记它，没有它无法恢复备份。"),
        this);
    note->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("备份文件:"), withBrowseButton(this, file_, [this] { browse(); }));
    form->addRow(QStringLiteral("备份密码:"), password_);
    form->addRow(QStringLiteral("再次输入:"), repeat_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(problem_);
    layout->addWidget(okCancel(this));
    // The file box is already filled from the initial file, so typing starts at the password.
    password_->setFocus();
}

QString BackupDialog::file() const { return QDir::fromNativeSeparators(file_->text().trimmed()); }

// Unlike the path, the password is not trimmed: blanks at either end count.
QString BackupDialog::password() const { return password_->text(); }

void BackupDialog::browse() {
    // The question about an existing file is asked once, on 确定.
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("备份到"), file(), kFilter, nullptr,
        QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    // A cancelled chooser gives an empty name, and the path already in the box stays.
    if (!chosen.isEmpty()) file_->setText(QDir::toNativeSeparators(chosen));
}

void BackupDialog::accept() {
    QString target = file();
    // A name without a suffix gets the backup one before any check, so the checks see the file
    // that will be written. Only the part after the last dot counts: "copy" is completed, while
    // "copy.old" or "2024.03" stays as typed. A folder is left alone so that it is refused below.
    if (!target.isEmpty() && QFileInfo(target).suffix().isEmpty() && !QFileInfo(target).isDir())
        target += QLatin1Char('.') + QString::fromUtf16(backup::kSuffix);
    QString problem;
    // The first failing check wins. The repeated password is compared last, so a mismatch is
    // reported only for a password that passed the rules.
    if (target.isEmpty())
        problem = QStringLiteral("请选择备份文件。");
    else if (QFileInfo(target).isDir())
        problem = QStringLiteral("请在文件夹后面写上备份文件的名称。");
    else if (ownFiles_.contains(target))
        problem = OwnFiles::refusal(target);
    else if (const QString weakness = backupPasswordWeakness(password(), adminPasswordHash_);
             !weakness.isEmpty())
        problem = weakness;
    else if (password() != repeat_->text())
        problem = QStringLiteral("两次输入的密码不一致。");
    // Set even when there is no problem, which clears the message of an earlier attempt.
    problem_->setText(problem);
    if (!problem.isEmpty()) return;
    // exists() follows links and is false for a link whose target is gone, so links are tested
    // separately and also lead to the question.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        const auto answer =
            messageBox(this, OwnFiles::replaceQuestion(target), windowTitle(), BoxIcon::Question,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Any answer but yes keeps the dialog open with its entries, so another name can be given.
        if (answer != QMessageBox::Yes) return;
    }
    // Writes the completed name back, because file() reads the box: the caller must get the path
    // that was checked and confirmed, suffix included.
    file_->setText(QDir::toNativeSeparators(target));
    QDialog::accept();
}

RestoreDialog::RestoreDialog(const QStringList& automaticCopies, const QString& initialFolder,
                             QWidget* parent, Target target)
    : QDialog(parent), folder_(initialFolder) {
    setObjectName(QStringLiteral("restoreDialog"));
    setWindowTitle(QStringLiteral("从备份恢复"));
    copies_ = new QListWidget(this);
    copies_->setObjectName(QStringLiteral("automaticCopiesList"));
    copies_->setAccessibleName(QStringLiteral("自动备份"));
    for (const QString& path : automaticCopies) {
        auto* item = new QListWidgetItem(
            QStringLiteral("自动备份 %1")
                .arg(autobackup::madeAt(path).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
            copies_);
        // The item's text shows only the time of the copy, so the path travels with it for
        // copyChosen() and automaticCopyChosen().
        item->setData(Qt::UserRole, path);
    }
    copies_->setMaximumHeight(150);
    connect(copies_, &QListWidget::currentRowChanged, this, [this] { copyChosen(); });

    file_ = addEdit(this, "restoreFileEdit", QStringLiteral("备份文件"), false);
    file_->setMinimumWidth(380);
    // textEdited reports typing but not setText(), so the path filled in by copyChosen() does not
    // undo its own selection. Typing drops the chosen copy and asks for a password again.
    connect(file_, &QLineEdit::textEdited, this, [this] {
        copies_->setCurrentRow(-1);
        password_->setEnabled(true);
    });
    password_ = addEdit(this, "restorePasswordEdit", QStringLiteral("备份密码"), true);
    problem_ = problemLabel(this);

    auto* note = new QLabel(
        target == Target::TeamServer
            ? QStringLiteral("恢复会用备份中的客户、跟进记录和回收站替换团队服务器上的全部资料，"
                             "所有同事都会看到恢复后的数据；团队成员和他们的密码不变。")
            : QStringLiteral("恢复会用备份中的数据替换当前数据库；当前数据库保留为"
                             "“SQLiteTest.sdb.恢复前-日期-时间”。恢复后，管理密码为备份中的管理"
                             "密码。"),
        this);
    note->setWordWrap(true);
    auto* form = new QFormLayout;
    // The list is hidden rather than left out, because the other methods go on asking it for its
    // current item; here it has no row in the form.
    if (target == Target::TeamServer)
        copies_->hide();
    else
        form->addRow(QStringLiteral("自动备份:"), copies_);
    form->addRow(QStringLiteral("备份文件:"), withBrowseButton(this, file_, [this] { browse(); }));
    form->addRow(QStringLiteral("备份密码:"), password_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(problem_);
    layout->addWidget(okCancel(this));
}

void RestoreDialog::copyChosen() {
    QListWidgetItem* item = copies_->currentItem();
    // Clearing the selection also triggers this slot, with no current item. The file box must then
    // keep what was typed or chosen.
    if (!item) return;
    file_->setText(QDir::toNativeSeparators(item->data(Qt::UserRole).toString()));
    // A password typed for another file is removed, so password() is empty for an automatic copy.
    password_->clear();
    password_->setEnabled(false);
}

// A selected row is not enough: the box must still name that row's file. Otherwise accept() would
// let a different file through without a password.
bool RestoreDialog::automaticCopyChosen() const {
    QListWidgetItem* item = copies_->currentItem();
    return item && item->data(Qt::UserRole).toString() == file();
}

QString RestoreDialog::file() const { return QDir::fromNativeSeparators(file_->text().trimmed()); }

QString RestoreDialog::password() const { return password_->text(); }

void RestoreDialog::browse() {
    const QString chosen =
        QFileDialog::getOpenFileName(this, QStringLiteral("选择备份文件"), folder_, kFilter,
                                     nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return;
    // setText() does not emit textEdited, so the steps taken there on typing are repeated here:
    // drop the chosen copy and enable the password box.
    copies_->setCurrentRow(-1);
    password_->setEnabled(true);
    file_->setText(QDir::toNativeSeparators(chosen));
}

void RestoreDialog::accept() {
    QString problem;
    // isFile() refuses folders as well as missing files. For a file other than the chosen copy
    // only the presence of a password is checked here, not whether it fits the backup.
    if (file().isEmpty())
        problem = QStringLiteral("请选择一个备份文件或自动备份。");
    else if (!QFileInfo(file()).isFile())
        problem = QStringLiteral("找不到文件“%1”。").arg(QDir::toNativeSeparators(file()));
    else if (!automaticCopyChosen() && password().isEmpty())
        problem = QStringLiteral("请输入备份密码。");
    problem_->setText(problem);
    if (problem.isEmpty()) QDialog::accept();
}

}  // namespace corvane
