#pragma once

#include <QChar>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// The window of PromptForText, built in code and laid out from the metrics of
// its own font. The constructor builds everything; showing it is the caller's
// business (PromptForText runs it modally).
class PromptDialog : public QDialog {
    Q_OBJECT

public:
    // At most this many characters can be typed or pasted.
    static constexpr int kMaxLength = 255;
    // The plain-text passwordChar: anything else masks.
    static constexpr char16_t kPlainText = u'n';

    static constexpr int kClientWidth = 256;
    static constexpr int kLabelHeight = 17;
    static constexpr int kButtonWidth = 75;
    static constexpr int kButtonHeight = 25;
    static constexpr int kFontPointSize = 8;

    PromptDialog(const QString& caption, const QString& prompt, const QString& value,
                 QChar passwordChar, QWidget* owner = nullptr);

    QLineEdit* editBox() const { return edit_; }
    QLabel* promptLabel() const { return label_; }  // null without a prompt
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    QString text() const;

private:
    QLineEdit* edit_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace corvane
