#include "PromptDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "PasswordCharStyle.h"

namespace corvane {

namespace {

// A fixed dialog border: title bar with caption and close button, nothing else.
Qt::WindowFlags dialogFlags(const QWidget* owner) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                            Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // The main window keeps itself above other windows; its prompt must not
    // end up behind it.
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

QFont dialogFont() {
    QFont font = QApplication::font();
    font.setPointSize(PromptDialog::kFontPointSize);
    return font;
}

}  // namespace

PromptDialog::PromptDialog(const QString& caption, const QString& prompt, const QString& value,
                           QChar passwordChar, QWidget* owner)
    : QDialog(owner, dialogFlags(owner)) {
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    setFont(dialogFont());
    const int ascent = QFontMetrics(font()).ascent();

    // Created in focus order: edit box, (label), 确定, 取消.
    edit_ = new QLineEdit(this);
    edit_->setAccessibleName(prompt.isEmpty() ? caption : prompt);
    edit_->setMaxLength(kMaxLength);
    edit_->setText(value);
    if (passwordChar != QChar(kPlainText)) {
        auto* style = new PasswordCharStyle(passwordChar);
        style->setParent(edit_);
        edit_->setStyle(style);
        edit_->setEchoMode(QLineEdit::Password);
    }
    edit_->selectAll();
    edit_->setGeometry(8, ascent + 1, kClientWidth - 25, edit_->sizeHint().height());

    int y = edit_->geometry().bottom() + 1 + 4;
    if (!prompt.isEmpty()) {
        label_ = new QLabel(this);
        label_->setTextFormat(Qt::PlainText);
        label_->setText(prompt);
        label_->setWordWrap(false);  // a long prompt is cut at the edge, never wrapped
        label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QPalette palette = label_->palette();
        const QColor grey = palette.color(QPalette::Disabled, QPalette::WindowText);
        palette.setColor(QPalette::Active, QPalette::WindowText, grey);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, grey);
        label_->setPalette(palette);
        // An application style sheet that colours labels would override the
        // palette; the label's own rule comes before it.
        label_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(grey.name()));
        label_->setGeometry(8, y, kClientWidth - 16, kLabelHeight);
        y += label_->height() + 15;
    }

    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setAccessibleName(ok_->text());
    ok_->setDefault(true);
    ok_->setGeometry(kClientWidth - 2 * kButtonWidth - 12, y, kButtonWidth, kButtonHeight);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    // QDialog already answers Esc and the close button with reject().
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setAccessibleName(cancel_->text());
    cancel_->setGeometry(kClientWidth - kButtonWidth - 8, y, kButtonWidth, kButtonHeight);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(kClientWidth, cancel_->geometry().bottom() + 1 + ascent);

    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
    }
    edit_->setFocus();
}

QString PromptDialog::text() const { return edit_->text(); }

}  // namespace corvane
