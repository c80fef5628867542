/*
 * Shows the team's colleagues and adds, removes or gives them new passwords through the
 * TeamColleagues object, which is held by reference and must outlive the dialog. Each button runs
 * its method inside guarded(), as does the first loading of the list. An action takes a name from
 * a prompt or from the chosen row, calls TeamColleagues, and only then reloads the list or shows a
 * password.
 */
#include "ColleaguesDialog.h"

#include <sodium.h>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "Dialogs.h"
#include "ErrorHandler.h"
#include "PromptForText.h"
#include "TeamColleagues.h"

namespace corvane {

namespace {

// The button starts without a parent. The row is already part of the dialog's layout when this is
// called, so addWidget() makes the dialog its owner.
QPushButton* addButton(QBoxLayout* row, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

}  // namespace

ColleaguesDialog::ColleaguesDialog(team::TeamColleagues& colleagues, const QString& ownName,
                                   QWidget* parent)
    : QDialog(parent), colleagues_(colleagues), ownName_(ownName) {
    setObjectName(QStringLiteral("ColleaguesDialog"));
    setWindowTitle(QStringLiteral("团队成员"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ColleagueList"));
    list_->setAccessibleName(QStringLiteral("团队成员"));
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    QPushButton* add = addButton(row, "AddColleague", QStringLiteral("添加成员…"));
    QPushButton* reset = addButton(row, "ResetColleaguePassword", QStringLiteral("重设密码…"));
    QPushButton* remove = addButton(row, "RemoveColleague", QStringLiteral("删除成员"));
    QPushButton* close = addButton(row, "CloseColleagues", QStringLiteral("关闭"));
    connect(add, &QPushButton::clicked, this, [this] { guarded([this] { addColleague(); }); });
    connect(reset, &QPushButton::clicked, this, [this] { guarded([this] { resetPassword(); }); });
    connect(remove, &QPushButton::clicked, this,
            [this] { guarded([this] { removeColleague(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 320);
    guarded([this] { reload(); });
}

QString ColleaguesDialog::newPassword() {
    static const char kLetters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 12; ++i)
        password += QLatin1Char(kLetters[randombytes_uniform(sizeof kLetters - 1)]);
    return password;
}

void ColleaguesDialog::reload() {
    // Emptied before the names are fetched: if list() throws, the box stays empty.
    list_->clear();
    for (const team::Colleague& colleague : colleagues_.list()) {
        auto* item = new QListWidgetItem(
            colleague.name + (colleague.administrator ? QStringLiteral("（管理员）")
                                                      : QStringLiteral("（成员）")),
            list_);
        // The visible text carries the role after the name, so the bare login name is kept beside
        // it for chosenName() to return.
        item->setData(Qt::UserRole, colleague.name);
    }
}

QString ColleaguesDialog::chosenName() {
    const QListWidgetItem* item = list_->currentItem();
    if (!item) {
        showMessage(QStringLiteral("请先在列表中选中一位团队成员"));
        return QString();
    }
    return item->data(Qt::UserRole).toString();
}

void ColleaguesDialog::addColleague() {
    QString name;
    // Cancelling the prompt and leaving the name empty both end here without a message.
    if (!PromptForText(QStringLiteral("添加团队成员"), QStringLiteral("登录名"), name,
                       QLatin1Char('n')) ||
        name.isEmpty())
        return;
    const QString password = newPassword();
    // Stored before it is shown: if add() throws, no password appears that would not work.
    colleagues_.add(name, password.toUtf8(), false);
    reload();
    // The two-argument arg() fills both places in one pass, so a name that itself contains "%2" is
    // not replaced by the password.
    showMessage(QStringLiteral("已添加团队成员“%1”。\n初始密码：%2\n"
                               "此密码只显示这一次，请转告本人；登录后可用“修改密码”更改。")
                    .arg(name, password));
}

void ColleaguesDialog::resetPassword() {
    const QString name = chosenName();
    if (name.isEmpty()) return;
    const QString password = newPassword();
    // No reload() follows, because the rows show names and roles, which a new password leaves as
    // they were.
    colleagues_.resetPassword(name, password.toUtf8());
    showMessage(QStringLiteral("团队成员“%1”的新密码：%2\n此密码只显示这一次，请转告本人。")
                    .arg(name, password));
}

void ColleaguesDialog::removeColleague() {
    const QString name = chosenName();
    if (name.isEmpty()) return;
    if (name == ownName_) {
        showMessage(QStringLiteral("不能删除自己正在登录的账号。"));
        return;
    }
    // No is passed as the last choice, and any answer other than Yes leaves the colleague in
    // place.
    if (messageBox(
            this,
            QStringLiteral("确定删除团队成员“%1”吗？\n此人将不能再登录，录入的客户资料保留。")
                .arg(name),
            applicationTitle(), BoxIcon::Question, QMessageBox::Yes | QMessageBox::No,
            QMessageBox::No) != QMessageBox::Yes)
        return;
    colleagues_.remove(name);
    reload();
}

}  // namespace corvane
