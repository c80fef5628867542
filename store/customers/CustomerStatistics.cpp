#include "CustomerStatistics.h"

#include <QHash>
#include <algorithm>

#include "Connection.h"

namespace corvane {

namespace {

const QString kEditTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The largest values, then everything else under 其他. A missing value and
// an empty one look the same on screen: one label.
QList<ValueCount> largestWithRest(const QList<ValueCount>& stored) {
    QHash<QString, qint64> byLabel;
    for (const ValueCount& c : stored)
        byLabel[c.label.isEmpty() ? statistics::kEmptyLabel : c.label] += c.count;
    QList<ValueCount> counts;
    counts.reserve(byLabel.size());
    for (auto it = byLabel.cbegin(); it != byLabel.cend(); ++it)
        counts.append({it.key(), it.value()});
    qint64 rest = 0;
    counts.removeIf([&rest](const ValueCount& c) {
        if (c.label != statistics::kOtherLabel) return false;
        rest += c.count;
        return true;
    });
    std::sort(counts.begin(), counts.end(), [](const ValueCount& a, const ValueCount& b) {
        return a.count != b.count ? a.count > b.count : a.label < b.label;
    });
    for (qsizetype i = statistics::kLargestValues; i < counts.size(); ++i) rest += counts[i].count;
    if (counts.size() > statistics::kLargestValues) counts.resize(statistics::kLargestValues);
    if (rest > 0) counts.append({statistics::kOtherLabel, rest});
    return counts;
}

// 跟进中, 未成交, 已成交 and 其他, always these four.
QList<ValueCount> statusSlices(StatisticsSource& source, qint64 total) {
    QHash<QString, qint64> counted;
    for (const ValueCount& c : source.statusCounts(statistics::kStatuses))
        counted.insert(c.label, c.count);
    QList<ValueCount> counts;
    qint64 listed = 0;
    for (const QString& status : statistics::kStatuses) {
        counts.append({status, counted.value(status)});
        listed += counts.last().count;
    }
    counts.append({statistics::kOtherLabel, total - listed});
    return counts;
}

// Edit times are texts "yyyy-MM-dd hh:mm:ss", so they compare as times. The
// upper bound (a day ahead, for a clock set back a little) keeps out texts
// that are no time at all.
qint64 editedSince(StatisticsSource& source, const QDateTime& since, const QDateTime& now) {
    return source.editedBetween(since.toString(kEditTimeFormat),
                                now.addDays(1).toString(kEditTimeFormat));
}

// The file's counts: an index on each column lets the engine walk it in
// order without touching the table.
class FileStatistics : public StatisticsSource {
public:
    explicit FileStatistics(Connection& connection) : connection_(connection) {}

    qint64 total() override {
        return connection_.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable"))
            .value_or(QString())
            .toLongLong();
    }
    QList<ValueCount> countsOf(const QString& column) override {
        Statement statement(
            connection_,
            QStringLiteral("SELECT %1, count(*) FROM MyTable GROUP BY %1").arg(column));
        QList<ValueCount> counts;
        while (statement.step()) counts.append({statement.text(0), statement.int64(1)});
        return counts;
    }
    QList<ValueCount> statusCounts(const QStringList& statuses) override {
        Statement statement(connection_,
                            QStringLiteral("SELECT 类型, count(*) FROM MyTable WHERE 类型 IN "
                                           "(?,?,?) GROUP BY 类型"));
        statement.bindTexts(statuses);
        QList<ValueCount> counts;
        while (statement.step()) counts.append({statement.text(0), statement.int64(1)});
        return counts;
    }
    qint64 editedBetween(const QString& from, const QString& to) override {
        Statement statement(
            connection_,
            QStringLiteral("SELECT count(*) FROM MyTable WHERE 编辑时间 >= ? AND 编辑时间 < ?"));
        statement.bindTexts({from, to});
        return statement.step() ? statement.int64(0) : 0;
    }

private:
    Connection& connection_;
};

}  // namespace

CustomerStatistics summarizeStatistics(StatisticsSource& source, const QDateTime& now) {
    CustomerStatistics s;
    s.total = source.total();
    s.byStatus = statusSlices(source, s.total);
    s.byChannel = largestWithRest(source.countsOf(QStringLiteral("客户渠道")));
    s.byLevel = largestWithRest(source.countsOf(QStringLiteral("级别")));
    s.byIndustry = largestWithRest(source.countsOf(QStringLiteral("行业类别")));
    s.editedLast7Days = editedSince(source, now.addDays(-7), now);
    s.editedLast30Days = editedSince(source, now.addDays(-30), now);
    return s;
}

CustomerStatistics readCustomerStatistics(Connection& connection, const QDateTime& now) {
    FileStatistics source(connection);
    return summarizeStatistics(source, now);
}

}  // namespace corvane
