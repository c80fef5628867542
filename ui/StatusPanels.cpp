/*
 * Builds a status bar with three indexed panels, plus a background panel outside that index, and
 * keeps their texts. Every write to an indexed panel passes through setText, including the clock's
 * one-second ticks and the type hints, so the width rule for panel 1 sits in one place. The timer
 * is set up here but ticks only between startClock and stopClock.
 */
#include "StatusPanels.h"

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "CustomerStatistics.h"
#include "ErrorHandler.h"

namespace corvane {

namespace {

constexpr int kStatusBarHeight = 19;

// What panel 1 says about a record stored with a 类型 that none of the three
// status listings selects.
QString unlistedTypeHint(const QString& storedType) {
    return QStringLiteral("类型“%1”不是 跟进中、未成交 或 已成交：此客户只在全部客户中列出")
        .arg(storedType);
}

}  // namespace

StatusPanels::StatusPanels(QWidget* window) : QObject(window) {
    setObjectName(QStringLiteral("statusPanels"));
    bar_ = new QStatusBar(window);
    bar_->setObjectName(QStringLiteral("StatusBar1"));
    bar_->setFixedHeight(kStatusBarHeight);
    bar_->setSizeGripEnabled(true);
    // The last panel reaches the right edge.
    const int widths[3] = {200, kNoticePanelWidth, 0};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(bar_);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (widths[i] > 0) {
            panel->setFixedWidth(widths[i]);
            bar_->addWidget(panel);
        } else {
            bar_->addWidget(panel, 1);
        }
        panels_[i] = panel;
    }

    background_ = new QLabel(bar_);
    background_->setObjectName(QStringLiteral("StatusBarBackgroundPanel"));
    background_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    background_->hide();
    // Position 2 lies between the notice panel and the clock. The indexes in panels_ don't shift,
    // so setText(2, ...) still reaches the clock.
    bar_->insertWidget(2, background_);

    clock_ = new QTimer(this);
    clock_->setObjectName(QStringLiteral("Timer1"));
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, [this] { guarded([this] { updateClock(); }); });
}

StatusPanels::~StatusPanels() { clock_->stop(); }

void StatusPanels::setText(int index, const QString& text) {
    if (index < 0 || index >= 3) return;
    QLabel* panel = panels_[index];
    panel->setText(text);
    if (index != 1) return;
    // Panel 1 grows for a long notice, as far as the clock leaves room.
    const QFontMetrics metrics = panel->fontMetrics();
    const int frame = panel->width() - panel->contentsRect().width();
    const int needed = metrics.horizontalAdvance(text) + frame + 2 * panel->margin() + 4;
    const int clock = metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + frame + 24;
    // Example: with the bar 1000 wide, panel 0 at 200 and clock at 146, room is 654. A notice
    // needing 500 gets 500 and one needing 900 gets 654. On a bar of 600 room is 254, and the
    // outer max still keeps 300.
    const int room = bar_->width() - panels_[0]->width() - clock;
    panel->setFixedWidth(std::max(kNoticePanelWidth, std::min(needed, room)));
}

QString StatusPanels::text(int index) const {
    return index >= 0 && index < 3 ? panels_[index]->text() : QString();
}

void StatusPanels::tellStoredType(const QString& stored) {
    if (statistics::kStatuses.contains(stored)) {
        // A hint about an earlier record would now mislead: what the panel
        // said before it comes back.
        if (!typeHint_.isEmpty() && text(1) == typeHint_) setText(1, beforeTypeHint_);
        // Forgotten even when another notice has since replaced the hint; that notice then stays
        // as it is.
        typeHint_.clear();
        return;
    }
    // With two unlisted records in a row, the panel still shows the first hint. Saving it would
    // lose the real earlier notice, so the saved text is renewed only when the panel shows
    // something else.
    if (typeHint_.isEmpty() || text(1) != typeHint_) beforeTypeHint_ = text(1);
    typeHint_ = unlistedTypeHint(stored);
    setText(1, typeHint_);
}

void StatusPanels::setBackgroundText(const QString& text) {
    background_->setText(text);
    background_->setVisible(!text.isEmpty());
}

QString StatusPanels::backgroundText() const { return background_->text(); }

void StatusPanels::startClock() { clock_->start(); }

void StatusPanels::stopClock() { clock_->stop(); }

void StatusPanels::updateClock() {
    setText(2, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

}  // namespace corvane
