#include "CustomerStatistics.h"

#include <QHash>
#include <algorithm>

#include "Connection.h"

namespace corvane {

namespace {

const QString kEditTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// One row per distinct value of the column; an index on the column lets the
// engine walk it in order without touching the table.
QList<ValueCount> countsOf(Connection& connection, const QString& column) {
    Statement statement(connection,
                        QStringLiteral("SELECT %1, count(*) FROM MyTable GROUP BY %1").arg(column));
    // A missing value and an empty one look the same on screen: one label.
    QHash<QString, qint64> byLabel;
    while (statement.step()) {
        const QString value = statement.text(0);
        byLabel[value.isEmpty() ? statistics::kEmptyLabel : value] += statement.int64(1);
    }
    QList<ValueCount> counts;
    counts.reserve(byLabel.size());
    for (auto it = byLabel.cbegin(); it != byLabel.cend(); ++it)
        counts.append({it.key(), it.value()});
    return counts;
}

// The largest values, then everything else under 其他.
QList<ValueCount> largestWithRest(QList<ValueCount> counts) {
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

QList<ValueCount> statusCounts(Connection& connection, qint64 total) {
    QHash<QString, qint64> counted;
    Statement statement(connection,
                        QStringLiteral("SELECT 类型, count(*) FROM MyTable WHERE 类型 IN (?,?,?) "
                                       "GROUP BY 类型"));
    statement.bindTexts(statistics::kStatuses);
    while (statement.step()) counted.insert(statement.text(0), statement.int64(1));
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
qint64 editedSince(Connection& connection, const QDateTime& since, const QDateTime& now) {
    Statement statement(
        connection,
        QStringLiteral("SELECT count(*) FROM MyTable WHERE 编辑时间 >= ? AND 编辑时间 < ?"));
    statement.bindTexts(
        {since.toString(kEditTimeFormat), now.addDays(1).toString(kEditTimeFormat)});
    return statement.step() ? statement.int64(0) : 0;
}

}  // namespace

CustomerStatistics readCustomerStatistics(Connection& connection, const QDateTime& now) {
    CustomerStatistics s;
    s.total = connection.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable"))
                  .value_or(QString())
                  .toLongLong();
    s.byStatus = statusCounts(connection, s.total);
    s.byChannel = largestWithRest(countsOf(connection, QStringLiteral("客户渠道")));
    s.byLevel = largestWithRest(countsOf(connection, QStringLiteral("级别")));
    s.byIndustry = largestWithRest(countsOf(connection, QStringLiteral("行业类别")));
    s.editedLast7Days = editedSince(connection, now.addDays(-7), now);
    s.editedLast30Days = editedSince(connection, now.addDays(-30), now);
    return s;
}

}  // namespace corvane
