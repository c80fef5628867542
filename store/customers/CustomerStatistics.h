#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

class Connection;

// One bar or slice of the overview: a value of a column, or the label of a
// group of values, and how many customer records have it.
struct ValueCount {
    QString label;
    qint64 count = 0;
    bool operator==(const ValueCount&) const = default;
};

// Where the customers stand, counted by the engine: nothing here needs every
// record read into the program.
struct CustomerStatistics {
    qint64 total = 0;
    // 跟进中, 未成交, 已成交 and 其他 (every other 类型), always these four.
    QList<ValueCount> byStatus;
    // The ten largest values of the column, largest first (equal counts in
    // the order of their texts), then 其他 for the rest when there is a rest.
    QList<ValueCount> byChannel;
    QList<ValueCount> byLevel;
    QList<ValueCount> byIndustry;
    // Records whose 编辑时间 lies in the last 7 and 30 days.
    qint64 editedLast7Days = 0;
    qint64 editedLast30Days = 0;
};

namespace statistics {

inline constexpr int kLargestValues = 10;
// The label of the rest; a record whose value is this very text joins it.
inline const QString kOtherLabel = QStringLiteral("其他");
// The label of an empty (or missing) value.
inline const QString kEmptyLabel = QStringLiteral("（空）");
// The follow-up statuses that the status listings select.
inline const QStringList kStatuses = {QStringLiteral("跟进中"), QStringLiteral("未成交"),
                                      QStringLiteral("已成交")};

// Indexes that let the engine count by each column from a small index instead
// of decrypting the whole table (a million records: about 0.1 s instead of
// 2.5 s). Created with the tables at a first start, and on older files after
// log-in (CustomerIndexes.h).
inline const QStringList kCreateIndexes = {
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_客户渠道 ON MyTable(客户渠道)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_级别 ON MyTable(级别)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_行业类别 ON MyTable(行业类别)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS MyTable_编辑时间 ON MyTable(编辑时间)"),
};

}  // namespace statistics

// What the overview asks of the engine that holds the customers: grouped
// counts, never the records themselves.
class StatisticsSource {
public:
    virtual ~StatisticsSource() = default;
    virtual qint64 total() = 0;
    // One entry per distinct stored value of the column (a missing value as
    // an empty text), with its count.
    virtual QList<ValueCount> countsOf(const QString& column) = 0;
    // How many records have each of `statuses` as their 类型 (none: absent).
    virtual QList<ValueCount> statusCounts(const QStringList& statuses) = 0;
    // Records whose 编辑时间 text lies in [from, to).
    virtual qint64 editedBetween(const QString& from, const QString& to) = 0;
};

// The overview from the engine's counts. `now` sets the 7 and 30 days.
CustomerStatistics summarizeStatistics(StatisticsSource& source, const QDateTime& now);

// Counts the customer records with grouped statements on the connection.
// `now` sets the 7 and 30 days.
CustomerStatistics readCustomerStatistics(Connection& connection, const QDateTime& now);

}  // namespace corvane
