#pragma once

#include <QChar>
#include <QProxyStyle>

namespace corvane {

// The application's look, except that masked edit boxes show the given
// character instead of the style's bullet, and show it at once (no brief
// glimpse of the last typed character).
class PasswordCharStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit PasswordCharStyle(QChar passwordChar);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    QChar passwordChar_;
};

}  // namespace corvane
