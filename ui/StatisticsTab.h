#pragma once

#include <QDateTime>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

#include "CustomerStatistics.h"

class QChart;
class QChartView;

namespace corvane {

class Query;

// The tab 客户统计: where the customers stand, drawn as charts. It counts when
// it is shown and again after every change of the customer list while it is
// shown; hidden, it runs no statement at all. The counts are made by the
// engine on the list's connection (CustomerStatistics.h). Each chart carries
// an accessible name, and its numbers as text in its description and tooltip.
class StatisticsTab : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsTab(Query* customerList, QWidget* parent = nullptr);

    // Counts again now.
    void recount();
    // The counts on screen.
    const CustomerStatistics& counts() const { return counts_; }
    // The clock for "the last 7 and 30 days" (tests set their own).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // Where the counts come from when the list has no file connection (the
    // team server's); nothing when there is none at the moment.
    using Counter = std::function<std::optional<CustomerStatistics>(const QDateTime& now)>;
    void setCounter(Counter counter) { counter_ = std::move(counter); }

    QChartView* statusChart = nullptr;
    QChartView* channelChart = nullptr;
    QChartView* levelChart = nullptr;
    QChartView* industryChart = nullptr;
    QLabel* summary = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void recountSoon();
    void showCounts();

    Query* customerList_;
    CustomerStatistics counts_;
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
    Counter counter_;
    bool recountPending_ = false;
};

}  // namespace corvane
