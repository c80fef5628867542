/*
 * Recognises a listing statement by its text and answers it with a key source that queries the
 * team server. run() hands that source to the caller, who draws keys from it and passes them to
 * rowsOf() for the whole rows as texts. mark() and onlyOwnChange() form a pair: two marks taken at
 * different times tell whether anything but a single statement of this session changed the
 * customers in between. The engine and its key sources keep only a reference to the connection,
 * which must outlive them.
 */
#include "TeamListingEngine.h"

#include "CustomerList.h"
#include "FollowUps.h"
#include "TeamConnection.h"
#include "TeamCustomer.h"
#include "TeamError.h"
#include "TeamFollowUps.h"
#include "TeamListing.h"
#include "TextRules.h"

namespace corvane::team {

namespace {

// Fits a TeamListing to the ListedKeys interface. It owns the listing by value, so the source
// stays usable after listingOf() has returned.
class TeamListedKeys : public ListedKeys {
public:
    explicit TeamListedKeys(TeamListing listing) : listing_(std::move(listing)) {}

    KeyOrder order() const override {
        return listing_.newestFirst() ? KeyOrder::Descending : KeyOrder::Ascending;
    }
    qint64 count() override { return listing_.count(); }
    std::vector<qint64> keys(std::optional<qint64> after, qint64 limit) override {
        // Tests whether a key was given, not its value, so a key of 0 still continues the listing
        // instead of starting it again.
        return after ? listing_.keysAfter(*after, limit) : listing_.firstKeys(limit);
    }
    bool contains(qint64 key) override { return listing_.contains(key); }

private:
    TeamListing listing_;
};

// 今日待跟进: the customers whose latest entry plans a follow-up on or
// before the day of its marker, most overdue first, from the due table kept
// by the server (whose customers all exist).
class TeamDueKeys : public ListedKeys {
public:
    // The day is fixed here, so the count, the keys and contains() all measure against the same
    // one for as long as the object lives.
    TeamDueKeys(TeamConnection& connection, QString today)
        : connection_(connection), today_(std::move(today)) {}

    KeyOrder order() const override { return KeyOrder::Listed; }
    qint64 count() override {
        return connection_.scalar(TeamFollowUps::kDueCount, {today_}).toLongLong();
    }
    // Both arguments are ignored: the order is not that of the keys, so a last key alone could not
    // bound the next slice. Each call returns the whole listing, even with a small limit.
    std::vector<qint64> keys(std::optional<qint64>, qint64) override {
        const TeamResult result = connection_.exec(TeamFollowUps::kDueKeys, {today_});
        std::vector<qint64> found;
        found.reserve(size_t(result.rowCount()));
        for (int row = 0; row < result.rowCount(); ++row)
            found.push_back(result.text(row, 0).toLongLong());
        return found;
    }
    // The day itself counts as due: a follow-up planned for the 5th is not contained on the 4th
    // but is on the 5th.
    bool contains(qint64 key) override {
        return !connection_
                    .scalar(QStringLiteral("SELECT 1 FROM corvane.MyTable_FollowUpDue WHERE "
                                           "客户序号 = $1 AND 下次跟进 <= $2"),
                            {key, today_})
                    .isNull();
    }

private:
    TeamConnection& connection_;
    QString today_;
};

// The search text of the search's n-th marker, as the file binds it.
QString searchValue(const QStringList& values, int n) {
    // at() requires an index inside the list, so a marker without a value gets a null text
    // instead.
    return n < values.size() ? trimTrailingControl(values.at(n)) : QString();
}

// The whole statement text must be equal; even one different space leads to the error at the end.
// Every path returns a source or throws, so run() never stores a null pointer.
std::unique_ptr<ListedKeys> listingOf(TeamConnection& connection, const QString& sql,
                                      const QStringList& values) {
    if (sql == customerlist::kAllRecords)
        return std::make_unique<TeamListedKeys>(TeamListing::allRecords(connection));
    struct StatusListing {
        const QString& statement;
        QString status;
    };
    const StatusListing statuses[] = {
        {customerlist::kStatusFollowingUp, QStringLiteral("跟进中")},
        {customerlist::kStatusNotClosed, QStringLiteral("未成交")},
        {customerlist::kStatusClosed, QStringLiteral("已成交")},
    };
    for (const StatusListing& s : statuses) {
        if (sql == s.statement)
            return std::make_unique<TeamListedKeys>(TeamListing::ofStatus(connection, s.status));
    }
    if (sql == customerlist::kSearch) {
        return std::make_unique<TeamListedKeys>(TeamListing::matching(
            connection, searchValue(values, 0), searchValue(values, 1), searchValue(values, 2)));
    }
    if (sql == followups::kDueListing)
        return std::make_unique<TeamDueKeys>(connection, values.value(0));
    throw TeamError(TeamError::Kind::Statement,
                    QStringLiteral("团队模式下不能这样列出客户，请改用全部记录、状态或查找。"));
}

}  // namespace

TeamListingEngine::TeamListingEngine(TeamConnection& connection) : connection_(connection) {}

const QStringList& TeamListingEngine::fields() {
    // The order is a contract with rowsOf(), which builds its rows the same way, and with run(),
    // whose keyField 0 points at 序号.
    static const QStringList names = QStringList{QStringLiteral("序号")} + customerFieldNames() +
                                     QStringList{QStringLiteral("行版本")};
    return names;
}

// Sends nothing to the server: building a key source only stores its condition and values, and the
// queries come with count(), keys() or contains().
ListingRun TeamListingEngine::run(const QString& sql, const QStringList& values) {
    ListingRun run;
    run.keys = listingOf(connection_, sql, values);
    run.fields = fields();
    run.keyField = 0;
    return run;
}

std::vector<QStringList> TeamListingEngine::rowsOf(const std::vector<qint64>& keys) {
    // The listing chosen here does not matter, since its rowsOf() selects by key alone; this
    // serves the keys of every source, 今日待跟进 included.
    const std::vector<std::optional<TeamCustomer>> found =
        TeamListing::allRecords(connection_).rowsOf(keys);
    std::vector<QStringList> rows(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        // A deleted record leaves an empty list in its place, so rows[i] still belongs to keys[i].
        if (!found[i]) continue;
        rows[i] = QStringList{QString::number(found[i]->key)} + found[i]->fields +
                  QStringList{QString::number(found[i]->rowVersion)};
    }
    return rows;
}

// " 42 " gives 42 if that record exists. Text that is empty, not a number or beyond 64 bits yields
// nothing without asking the server.
std::optional<qint64> TeamListingEngine::existingKey(const QString& keyText) {
    bool ok = false;
    const qint64 key = keyText.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    if (connection_.scalar(QStringLiteral("SELECT 1 FROM corvane.MyTable WHERE 序号 = $1"), {key})
            .isNull())
        return std::nullopt;
    return key;
}

// A session that has not yet written has no corvane.last_change, or an empty one; both read as 0
// rather than failing the cast to bigint.
DataMark TeamListingEngine::mark() {
    // A sequence not yet used holds its start value unused.
    const TeamResult result = connection_.exec(QStringLiteral(
        "SELECT CASE WHEN is_called THEN last_value ELSE 0 END, "
        "coalesce(nullif(current_setting('corvane.last_change', true), '')::bigint, 0) "
        "FROM corvane.MyTable_changes"));
    DataMark mark;
    if (result.rowCount() > 0) {
        mark.version = result.text(0, 0).toLongLong();
        mark.own = result.text(0, 1).toLongLong();
    }
    return mark;
}

// With 40 before, a version of 41 and own 41 passes; 41 with own 38 was a colleague's statement.
// 42 with own 42 fails too, since the statement numbered 41 may have been someone else's.
bool TeamListingEngine::onlyOwnChange(const DataMark& before, const DataMark& now) const {
    // Nothing written, or exactly one statement, and it was ours.
    return now.version == before.version ||
           (now.version == before.version + 1 && now.own == now.version);
}

std::optional<qint64> TeamListingEngine::lastInsertedKey() { return std::nullopt; }

}  // namespace corvane::team
