#include "StatisticsTab.h"

#include <QAccessible>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHorizontalBarSeries>
#include <QPieSeries>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <limits>

#include "Connection.h"
#include "ErrorHandler.h"
#include "Query.h"

namespace corvane {

namespace {

// Colours of the window's style: deep blue bars, and four statuses that stay
// apart for the colour-blind too (blue, amber, green, grey).
const QColor kBarColour(0x24, 0x58, 0xa6);
const QColor kStatusColours[] = {QColor(0x24, 0x58, 0xa6), QColor(0xd9, 0x8b, 0x2b),
                                 QColor(0x2e, 0x8b, 0x57), QColor(0x8a, 0x96, 0xa8)};

// The sizes of the bars' names: the usual one, and the least still read
// comfortably. The margin is the text item's own around a name.
constexpr int kLargestNamePixels = 12;
constexpr int kSmallestNamePixels = 8;
constexpr qreal kNameMargin = 1;

QString share(qint64 count, qint64 total) {
    return QStringLiteral("%1%").arg(total > 0 ? 100.0 * count / total : 0.0, 0, 'f', 1);
}

// "电话营销 120（35.2%）；搜索引擎 80（23.5%）" — what a screen reader reads.
QString asText(const QList<ValueCount>& counts, qint64 total) {
    if (total == 0) return QStringLiteral("暂无客户记录");
    QStringList parts;
    for (const ValueCount& c : counts)
        parts << QStringLiteral("%1 %2（%3）").arg(c.label).arg(c.count).arg(share(c.count, total));
    return parts.join(QStringLiteral("；"));
}

QChart* newChart(const QString& title, qint64 total) {
    auto* chart = new QChart;
    chart->setTitle(total == 0 ? title + QStringLiteral("（暂无客户记录）") : title);
    QFont font = chart->titleFont();
    font.setBold(true);
    chart->setTitleFont(font);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 2, 4, 2));
    chart->setBackgroundRoundness(2);
    chart->legend()->hide();
    return chart;
}

QChart* statusPie(const QList<ValueCount>& counts, qint64 total) {
    QChart* chart = newChart(QStringLiteral("跟进状态"), total);
    auto* series = new QPieSeries;
    series->setPieSize(0.8);
    for (int i = 0; i < counts.size(); ++i) {
        const ValueCount& c = counts[i];
        if (c.count == 0) continue;  // a slice of nothing would only crowd the legend
        QPieSlice* slice = series->append(
            QStringLiteral("%1 %2（%3）").arg(c.label).arg(c.count).arg(share(c.count, total)),
            static_cast<qreal>(c.count));
        slice->setColor(kStatusColours[i % 4]);
    }
    chart->addSeries(series);
    // The names in a legend beside the pie: labels at thin neighbouring
    // slices would cover each other.
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->show();
    return chart;
}

// A typed value may be long: the bar's name shows its start (the text the
// screen reader gets stays whole). Names on one axis must differ.
QString shortName(const QString& label, const QStringList& taken) {
    constexpr int kMaxChars = 10;
    QString name = label.size() > kMaxChars ? label.left(kMaxChars - 1) + u'…' : label;
    while (taken.contains(name)) name += QChar(0x200B);  // zero-width space
    return name;
}

// The height a bar's name takes as the axis draws it: its line (fallback
// fonts for ★ and the like included) and the text item's margins.
qreal nameHeight(const QFont& font, const QString& name) {
    QTextLayout layout(name, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
    const qreal height = line.isValid() ? line.height() : QFontMetricsF(font).height();
    layout.endLayout();
    return height + 2 * kNameMargin;
}

// The largest size, up to the usual one, at which every name fits its bar's
// share of the height, so that the axis hides none.
void fitNames(QBarCategoryAxis* names, qreal plotHeight) {
    const QStringList categories = names->categories();
    if (categories.isEmpty() || plotHeight <= 0) return;
    const qreal room = plotHeight / categories.size();
    QFont font = names->labelsFont();
    int size = kLargestNamePixels;
    for (; size > kSmallestNamePixels; --size) {
        font.setPixelSize(size);
        qreal tallest = 0;
        for (const QString& name : categories) tallest = std::max(tallest, nameHeight(font, name));
        if (tallest <= room) break;
    }
    if (names->labelsFont().pixelSize() == size) return;
    font.setPixelSize(size);
    names->setLabelsFont(font);
}

// Horizontal bars, largest on top, each with its count at its end.
QChart* valueBars(const QString& title, const QList<ValueCount>& counts, qint64 total) {
    QChart* chart = newChart(title, total);
    auto* set = new QBarSet(title);
    set->setColor(kBarColour);
    set->setLabelColor(QColor(0x0f, 0x21, 0x38));
    QStringList categories;
    qint64 largest = 0;
    for (auto it = counts.crbegin(); it != counts.crend(); ++it) {
        *set << static_cast<qreal>(it->count);
        categories << shortName(it->label, categories);
        largest = std::max(largest, it->count);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(categories.size() >= 6 ? 0.7 : 0.5);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    chart->addSeries(series);

    auto* names = new QBarCategoryAxis;
    names->append(categories);
    QFont font = names->labelsFont();
    font.setPixelSize(kLargestNamePixels);
    names->setLabelsFont(font);
    names->setGridLineVisible(false);
    names->setTruncateLabels(false);  // it shortens even names that fit; shortName() does
    series->setLabelsPrecision(12);
    // The axis hides a name that would overlap its neighbour: the names'
    // size follows the room each bar gets, whatever the window's size.
    QObject::connect(chart, &QChart::plotAreaChanged, names,
                     [names](const QRectF& plot) { fitNames(names, plot.height()); });
    chart->addAxis(names, Qt::AlignLeft);
    series->attachAxis(names);
    auto* values = new QValueAxis;
    // Room past the longest bar for its number.
    values->setRange(0, std::max<qreal>(1, largest * 1.18));
    values->setLabelFormat(QStringLiteral("%d"));
    values->setTickCount(3);
    values->setVisible(false);
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    return chart;
}

QChartView* newChartView(const QString& accessibleName, QWidget* parent) {
    auto* view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName(accessibleName);
    view->setFocusPolicy(Qt::TabFocus);  // a screen reader reaches it with Tab
    view->setMinimumSize(200, 150);
    return view;
}

void putChart(QChartView* view, QChart* chart, const QString& numbers) {
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
    view->setToolTip(numbers);
    view->setAccessibleDescription(numbers);
    QAccessibleEvent changed(view, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

}  // namespace

StatisticsTab::StatisticsTab(Query* customerList, QWidget* parent)
    : QWidget(parent), customerList_(customerList) {
    setObjectName(QStringLiteral("StatisticsTab"));
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("StatisticsSummary"));
    summary->setAccessibleName(QStringLiteral("客户总数与最近编辑"));
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    statusChart = newChartView(QStringLiteral("按跟进状态统计的客户"), this);
    channelChart = newChartView(QStringLiteral("按客户渠道统计的客户"), this);
    levelChart = newChartView(QStringLiteral("按客户级别统计的客户"), this);
    industryChart = newChartView(QStringLiteral("按行业类别统计的客户"), this);

    // The statuses are four slices whose names lie beside the pie: a wide,
    // low row. Each bar chart may have eleven bars: they share the taller
    // row, each its full height.
    // In a small window the bars' names need the height more than the pie.
    statusChart->setMinimumHeight(110);
    auto* charts = new QGridLayout;
    charts->setSpacing(4);
    charts->addWidget(statusChart, 0, 0, 1, 3);
    charts->addWidget(channelChart, 1, 0);
    charts->addWidget(levelChart, 1, 1);
    charts->addWidget(industryChart, 1, 2);
    charts->setRowStretch(0, 1);
    charts->setRowStretch(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(summary);
    layout->addLayout(charts, 1);

    showCounts();
    // Every change command ends by refreshing the list, and so does every
    // listing: count again then, if anyone is looking.
    connect(customerList_, &Query::listReset, this, [this] {
        if (isVisible()) recountSoon();
    });
}

void StatisticsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    recountSoon();
}

// A refresh closes and opens, a tab change shows and resets: one count for a
// burst of them, once control is back in the event loop.
void StatisticsTab::recountSoon() {
    if (recountPending_) return;
    recountPending_ = true;
    QTimer::singleShot(0, this, [this] {
        recountPending_ = false;
        if (isVisible()) guarded([this] { recount(); });
    });
}

void StatisticsTab::recount() {
    Connection* connection = customerList_->connection();
    if (connection) {
        counts_ = readCustomerStatistics(*connection, clock_());
    } else {
        // A list on hold (a deletion on a worker) has no connection and no
        // counter: the counts wait for it.
        const std::optional<CustomerStatistics> counted =
            counter_ ? counter_(clock_()) : std::nullopt;
        if (!counted) return;
        counts_ = *counted;
    }
    showCounts();
}

void StatisticsTab::showCounts() {
    const CustomerStatistics& s = counts_;
    summary->setText(QStringLiteral("客户总数：%1　　最近 7 天编辑：%2　　最近 30 天编辑：%3")
                         .arg(s.total)
                         .arg(s.editedLast7Days)
                         .arg(s.editedLast30Days));
    putChart(statusChart, statusPie(s.byStatus, s.total), asText(s.byStatus, s.total));
    putChart(channelChart, valueBars(QStringLiteral("客户渠道"), s.byChannel, s.total),
             asText(s.byChannel, s.total));
    putChart(levelChart, valueBars(QStringLiteral("客户级别"), s.byLevel, s.total),
             asText(s.byLevel, s.total));
    putChart(industryChart, valueBars(QStringLiteral("行业类别"), s.byIndustry, s.total),
             asText(s.byIndustry, s.total));
}

}  // namespace corvane
