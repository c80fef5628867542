#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;
class QTimer;
class QWidget;

namespace corvane {

// The status bar (StatusBar1) and its three panels: 0 the count of the list,
// 1 notices (it widens for a long one, as far as the clock leaves room), 2 the
// clock (Timer1, once a second).
class StatusPanels : public QObject {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget* window);
    ~StatusPanels() override;

    QStatusBar* bar() const { return bar_; }

    void setText(int index, const QString& text);
    QString text(int index) const;

    // After 添加 or 编辑: a record stored with a 类型 none of the three
    // status listings selects is listed under 全部客户 only, and panel 1 says
    // so; for a record with a status, an earlier such hint gives way to what
    // the panel said before it.
    void tellStoredType(const QString& storedType);

    // Long work in the background (the search index being built) shows here,
    // in a panel of its own before the clock; empty hides it.
    void setBackgroundText(const QString& text);
    QString backgroundText() const;

    void startClock();
    void stopClock();
    // Panel 2 shows the date and time.
    void updateClock();

private:
    // Panel 1's width unless a longer notice widens it.
    static constexpr int kNoticePanelWidth = 300;

    QStatusBar* bar_ = nullptr;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    QLabel* background_ = nullptr;
    QTimer* clock_ = nullptr;
    QString typeHint_;        // the 类型 hint panel 1 shows, if any
    QString beforeTypeHint_;  // what panel 1 said before it
};

}  // namespace corvane
