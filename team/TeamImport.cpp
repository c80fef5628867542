#include "TeamImport.h"

#include <QHash>
#include <QVariantList>
#include <algorithm>

#include "SplitWork.h"
#include "TeamConnection.h"
#include "TeamCopyText.h"
#include "TeamCustomer.h"
#include "TeamSearchColumns.h"

namespace corvane::team {

namespace {

// The keys are read in pages of this many records, so that a large table
// never stands in memory as one result.
constexpr int kKeyPage = 20000;
// Another kind of hash than the index's, with a seed of its own: two
// different keys agreeing on both is not to be expected.
constexpr size_t kCheckSeed = 0x9E3779B97F4A7C15ULL;
// New records go to the server in pieces of about this size (COPY).
constexpr qsizetype kChunkBytes = 256 * 1024;
// Updates go this many to a statement: a few round trips for a large file,
// and far below the server's limit of 65,535 values a statement.
constexpr int kUpdateBatch = 1000;
// New records have their search values worked out this many at a time.
constexpr size_t kSearchBatch = 1024;
size_t checkOf(const QString& matchingKey) { return qHash(matchingKey, kCheckSeed); }

// One text in COPY's text form.
void appendCopyText(QByteArray& out, const QByteArray& utf8) {
    appendCopyValue(out, utf8.constData(), utf8.size());
}

// The search and sort values of `records`, worked out on every core: they are
// the larger part of an import's time.
std::vector<TeamSearchValues> searchValuesOfAll(const std::vector<QStringList>& records) {
    std::vector<TeamSearchValues> values(records.size());
    splitWork(records.size(), [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) values[i] = searchValuesOf(records[i]);
    });
    return values;
}

// The UPDATE of a batch of `rows` records: its values come in fifteen a row
// (序号, the eleven texts, the search and sort columns). An empty text keeps
// the stored field; 编辑时间 is always set.
QString updateStatement(int rows) {
    const QStringList& fields = customerFieldNames();
    const QStringList& search = searchColumnNames();
    QStringList assignments;
    for (const QString& field : fields)
        assignments << (field == QStringLiteral("编辑时间")
                            ? QStringLiteral("%1 = v.%1").arg(field)
                            : QStringLiteral("%1 = coalesce(nullif(v.%1, ''), t.%1)").arg(field));
    for (const QString& column : search) assignments << QStringLiteral("%1 = v.%1").arg(column);
    const int perRow = int(1 + fields.size() + search.size());
    QStringList values;
    for (int row = 0; row < rows; ++row) {
        const int first = row * perRow + 1;
        QStringList markers{QStringLiteral("$%1::bigint").arg(first)};
        for (int field = 0; field < fields.size(); ++field)
            markers << QStringLiteral("$%1::text").arg(first + 1 + field);
        const int s = first + 1 + int(fields.size());
        markers << QStringLiteral("$%1::tsvector").arg(s) << QStringLiteral("$%1::bytea").arg(s + 1)
                << QStringLiteral("$%1::bytea").arg(s + 2);
        values << QLatin1Char('(') + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return QStringLiteral(
               "UPDATE corvane.MyTable AS t SET %1 FROM (VALUES %2) AS v(序号, %3, %4) WHERE "
               "t.序号 = v.序号")
        .arg(assignments.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
             fields.join(QStringLiteral(", ")), search.join(QStringLiteral(", ")));
}

// The writing of one import: new records through COPY, updates in batches,
// both worked out a batch at a time. The connection cannot run a statement
// while a COPY is open, so a batch of updates ends the COPY under way; the
// next batch of new records starts another.
class ServerWrite : public ImportedRecordWriter {
public:
    explicit ServerWrite(TeamConnection& server) : server_(server) {}
    ~ServerWrite() {
        if (copying_) server_.cancelCopy();  // the transaction then rolls back
    }
    ServerWrite(const ServerWrite&) = delete;
    ServerWrite& operator=(const ServerWrite&) = delete;

    // Texts are stored as the file stores them: a text of blanks alone is
    // empty.
    void add(const QStringList& record) override {
        added_.push_back(kept(record));
        if (added_.size() >= kSearchBatch) writeAdded();
    }

    void update(qint64 key, const QStringList& record) override {
        updates_.emplace_back(key, kept(record));
        if (updates_.size() >= kUpdateBatch) applyUpdates();
    }

    // Writes what is still held; the records that were gone when their
    // update came.
    qint64 finish() {
        applyUpdates();
        writeAdded();
        endCopy();
        return gone_;
    }

private:
    static QStringList kept(QStringList record) {
        for (QString& text : record) text = keptText(text);
        return record;
    }

    // The new records held so far into the COPY, in the file's order (the
    // server gives their keys in that order).
    void writeAdded() {
        if (added_.empty()) return;
        const std::vector<TeamSearchValues> values = searchValuesOfAll(added_);
        if (!copying_) {
            server_.beginCopy(QStringLiteral("COPY corvane.MyTable(%1, %2) FROM STDIN")
                                  .arg(customerFieldNames().join(QStringLiteral(", ")),
                                       searchColumnNames().join(QStringLiteral(", "))));
            copying_ = true;
        }
        for (size_t i = 0; i < added_.size(); ++i) {
            for (const QString& text : added_[i]) {
                appendCopyText(rows_, text.toUtf8());
                rows_ += '\t';
            }
            appendSearchValues(values[i]);
            if (rows_.size() >= kChunkBytes) flushRows();
        }
        added_.clear();
    }

    void appendSearchValues(const TeamSearchValues& values) {
        if (values.terms.isNull())
            rows_ += "\\N";
        else
            appendCopyText(rows_, values.terms.toByteArray());
        for (const QByteArray& key : {values.nameSortKey, values.contactSortKey}) {
            rows_ += '\t';
            appendCopyText(rows_, key);
        }
        rows_ += '\n';
    }

    void flushRows() {
        if (!rows_.isEmpty()) server_.putCopyData(rows_);
        rows_.clear();
    }

    void endCopy() {
        if (!copying_) return;
        flushRows();
        copying_ = false;
        server_.endCopy();
    }

    void applyUpdates() {
        if (updates_.empty()) return;
        endCopy();
        // The records are locked as they are read: what is merged here is
        // what the statement below writes over, whatever colleagues do.
        QStringList keyTexts;
        for (const auto& [key, record] : updates_) keyTexts << QString::number(key);
        const TeamResult stored = server_.exec(
            QStringLiteral("SELECT 序号, %1 FROM corvane.MyTable WHERE 序号 = ANY($1::bigint[]) "
                           "FOR UPDATE")
                .arg(customerFieldNames().join(QStringLiteral(", "))),
            {QLatin1Char('{') + keyTexts.join(QLatin1Char(',')) + QLatin1Char('}')});
        QHash<qint64, int> rowOf;
        for (int row = 0; row < stored.rowCount(); ++row)
            rowOf.insert(stored.text(row, 0).toLongLong(), row);

        // The records as they will be, for their search and sort columns.
        std::vector<std::pair<qint64, QStringList>> found;
        std::vector<QStringList> merged;
        for (const auto& [key, record] : updates_) {
            const auto row = rowOf.constFind(key);
            if (row == rowOf.cend()) {
                ++gone_;  // deleted by a colleague since the preview
                continue;
            }
            QStringList fields = record;
            for (int field = 0; field < fields.size(); ++field)
                if (fields[field].isEmpty()) fields[field] = stored.text(*row, field + 1);
            found.emplace_back(key, record);
            merged.push_back(std::move(fields));
        }
        const std::vector<TeamSearchValues> search = searchValuesOfAll(merged);
        QVariantList values;
        for (size_t i = 0; i < found.size(); ++i) {
            values << found[i].first;
            for (const QString& text : found[i].second) values << text;
            values << search[i].terms << search[i].nameSortKey << search[i].contactSortKey;
        }
        updates_.clear();
        if (!found.empty()) server_.exec(updateStatement(int(found.size())), values);
    }

    TeamConnection& server_;
    bool copying_ = false;
    QByteArray rows_;
    std::vector<QStringList> added_;
    std::vector<std::pair<qint64, QStringList>> updates_;
    qint64 gone_ = 0;
};

}  // namespace

void TeamCustomerKeys::readKeys(const std::function<void(qint64, const QString&)>& take) {
    checks_.clear();
    qint64 after = 0;
    for (;;) {
        const TeamResult page = connection_.exec(
            QStringLiteral("SELECT 序号, 联系方式, 客户名称, 联系人 FROM corvane.MyTable WHERE "
                           "序号 > $1 ORDER BY 序号 LIMIT $2"),
            {after, kKeyPage});
        for (int row = 0; row < page.rowCount(); ++row) {
            const qint64 key = page.text(row, 0).toLongLong();
            const QString matching =
                matchingKey(page.text(row, 1), page.text(row, 2), page.text(row, 3));
            checks_.emplace_back(key, checkOf(matching));
            take(key, matching);
            after = key;
        }
        if (page.rowCount() < kKeyPage) break;
    }
    checks_.shrink_to_fit();
}

bool TeamCustomerKeys::hasKey(qint64 key, const QString& matchingKey) {
    const auto it =
        std::lower_bound(checks_.begin(), checks_.end(), std::make_pair(key, size_t(0)));
    return it != checks_.end() && it->first == key && it->second == checkOf(matchingKey);
}

QStringList TeamCustomerKeys::record(qint64 key) {
    const TeamResult result =
        connection_.exec(QStringLiteral("SELECT 序号, %1 FROM corvane.MyTable WHERE 序号 = $1")
                             .arg(customerFieldNames().join(QStringLiteral(", "))),
                         {key});
    QStringList texts;
    if (result.rowCount() > 0)
        for (int column = 0; column < result.columnCount(); ++column)
            texts << result.text(0, column);
    return texts;
}

ImportTotals importCustomers(TeamConnection& connection, CustomerRecordSource& source,
                             const ImportPlan& plan, DuplicateChoice duplicates,
                             const QDateTime& importTime, const ImportProgress& progress) {
    TeamTransaction transaction(connection);
    ImportTotals totals;
    {
        ServerWrite write(connection);
        totals = walkImport(source, plan, duplicates, importTime, progress, write);
        const qint64 read = static_cast<qint64>(plan.fates.size());
        const qint64 gone = write.finish();
        totals.updated -= gone;
        totals.undecided += gone;
        if (progress && !progress(read, 100)) throw ImportCancelled();
    }
    transaction.commit();
    return totals;
}

TeamImportTarget::TeamImportTarget(std::unique_ptr<TeamConnection> connection)
    : connection_(std::move(connection)) {}

TeamImportTarget::~TeamImportTarget() = default;

std::unique_ptr<CustomerIndex> TeamImportTarget::index() {
    return std::make_unique<CustomerIndex>(std::make_unique<TeamCustomerKeys>(*connection_));
}

ImportTotals TeamImportTarget::write(CustomerRecordSource& source, const ImportPlan& plan,
                                     DuplicateChoice duplicates, const QDateTime& importTime,
                                     const ImportProgress& progress) {
    return importCustomers(*connection_, source, plan, duplicates, importTime, progress);
}

}  // namespace corvane::team
