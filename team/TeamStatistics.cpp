/*
 * Counts customers on the server for the statistics overview. readTeamStatistics wraps the
 * connection in a TeamCounts and hands it to summarizeStatistics, which gets its figures through
 * the StatisticsSource interface; PostgreSQL does the grouping and only the counts travel. The
 * source keeps just a reference to the connection, which must outlive it.
 */
#include "TeamStatistics.h"

#include <QVariantList>

#include "TeamConnection.h"
#include "TeamError.h"
#include "TeamSearchColumns.h"

namespace corvane::team {

namespace {

class TeamCounts : public StatisticsSource {
public:
    explicit TeamCounts(TeamConnection& connection) : connection_(connection) {}

    qint64 total() override {
        return connection_.scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable"))
            .toLongLong();
    }
    QList<ValueCount> countsOf(const QString& column) override {
        // Only the overview's own columns are counted; the name is ours.
        static const QStringList counted = {QStringLiteral("客户渠道"), QStringLiteral("级别"),
                                            QStringLiteral("行业类别")};
        // A column name cannot be bound as a parameter and goes into the statement's text, so only
        // the names listed above get that far.
        if (!counted.contains(column))
            throw TeamError(TeamError::Kind::Statement,
                            QStringLiteral("无法按“%1”统计客户。").arg(column));
        // coalesce puts NULL and the empty text into one group.
        return rowsOf(connection_.exec(
            QStringLiteral("SELECT coalesce(%1, ''), count(*) FROM corvane.MyTable GROUP BY 1")
                .arg(column)));
    }
    QList<ValueCount> statusCounts(const QStringList& statuses) override {
        QStringList markers;
        QVariantList values;
        // The value is added before its marker is made, so numbering starts at $1: two statuses
        // give IN ($1, $2). The list must hold at least one status, as PostgreSQL takes no empty
        // IN list.
        for (const QString& status : statuses) {
            values << status;
            markers << QStringLiteral("$%1").arg(values.size());
        }
        return rowsOf(connection_.exec(
            QStringLiteral(
                "SELECT 类型, count(*) FROM corvane.MyTable WHERE 类型 IN (%1) GROUP BY 1")
                .arg(markers.join(QStringLiteral(", "))),
            values));
    }
    // The start is included and the end is not, so adjoining spans count no record twice.
    qint64 editedBetween(const QString& from, const QString& to) override {
        return connection_
            // Compared byte by byte, as the file compares them.
            .scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable WHERE 编辑时间 COLLATE "
                                   "\"C\" >= $1 AND 编辑时间 COLLATE \"C\" < $2"),
                    {from, to})
            .toLongLong();
    }

private:
    // Values shown as the file shows them (trailing blanks and control
    // characters gone), so that both count alike.
    static QList<ValueCount> rowsOf(const TeamResult& rows) {
        // Trimming comes after the server's grouping: a value with and without a trailing blank
        // makes two entries of the same text here.
        QList<ValueCount> counts;
        for (int row = 0; row < rows.rowCount(); ++row)
            counts.append({keptText(rows.text(row, 0)), rows.text(row, 1).toLongLong()});
        return counts;
    }

    TeamConnection& connection_;
};

}  // namespace

CustomerStatistics readTeamStatistics(TeamConnection& connection, const QDateTime& now) {
    TeamCounts counts(connection);
    return summarizeStatistics(counts, now);
}

}  // namespace corvane::team
