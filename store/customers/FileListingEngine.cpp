/*
 * Runs listing statements on the file and picks one of two ways. Where KeyListing can plan the
 * statement and its result has the key column, run() returns only an object that fetches keys, and
 * rowsOf() later loads the records for the keys asked for. Otherwise run() reads every row at
 * once. mark() and onlyOwnChange() tell whether another connection changed the data in between.
 */
#include "FileListingEngine.h"

#include <sqlite3.h>

#include <QHash>

#include "Connection.h"
#include "KeyListing.h"

namespace corvane {

namespace {

// SQLite gives index 0 for a name the statement does not contain; such a value is left out.
void bindNamed(Statement& statement, const char* name, qint64 value) {
    const int index = sqlite3_bind_parameter_index(statement.raw(), name);
    if (index > 0) statement.bindInt64(index, value);
}

KeyOrder orderOf(KeyListing::Order order) {
    switch (order) {
        case KeyListing::Order::Descending:
            return KeyOrder::Descending;
        case KeyListing::Order::Listed:
            return KeyOrder::Listed;
        case KeyListing::Order::Ascending:
            break;
    }
    return KeyOrder::Ascending;
}

// The keys of a statement KeyListing could plan.
class FileListedKeys : public ListedKeys {
public:
    FileListedKeys(Connection& connection, KeyListing plan, QStringList values)
        : connection_(connection), plan_(std::move(plan)), values_(std::move(values)) {}

    KeyOrder order() const override { return orderOf(plan_.order); }

    qint64 count() override {
        Statement count(connection_, plan_.countSql());
        count.bindTexts(values_);
        return count.step() ? count.int64(0) : 0;
    }

    // For Listed order the whole key list is returned, and both `after` and `limit` are ignored.
    // The other orders are paged: the first call has no `after`, later ones pass the key to
    // continue from.
    std::vector<qint64> keys(std::optional<qint64> after, qint64 limit) override {
        std::vector<qint64> found;
        if (plan_.order == KeyListing::Order::Listed) {
            Statement statement(connection_, plan_.keySql);
            statement.bindTexts(values_);
            while (statement.step()) found.push_back(statement.int64(0));
            return found;
        }
        Statement statement(connection_, after ? plan_.afterSql() : plan_.headSql());
        // The listing's own values are bound by position from the first marker on; limit and key
        // are found by name, wherever the plan put them.
        statement.bindTexts(values_);
        bindNamed(statement, KeyListing::kLimit, limit);
        if (after) bindNamed(statement, KeyListing::kAfter, *after);
        while (statement.step()) found.push_back(statement.int64(0));
        return found;
    }

    bool contains(qint64 key) override {
        Statement statement(connection_, plan_.memberSql());
        statement.bindTexts(values_);
        bindNamed(statement, KeyListing::kKey, key);
        return statement.step();
    }

private:
    Connection& connection_;
    KeyListing plan_;
    QStringList values_;
};

// Three rows give "IN (?,?,?)"; rowsOf() returns early for no keys, so the list is not empty
// there.
QString pageStatement(size_t rows) {
    QString sql = QStringLiteral("SELECT * FROM MyTable WHERE ") + QString::fromUtf16(kKeyColumn) +
                  QStringLiteral(" IN (");
    for (size_t i = 0; i < rows; ++i) sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    return sql + u')';
}

}  // namespace

FileListingEngine::FileListingEngine(Connection& connection) : connection_(connection) {}

ListingRun FileListingEngine::run(const QString& sql, const QStringList& values) {
    ListingRun run;
    KeyListing plan = KeyListing::plan(sql);
    // Preparing the statement as given names the fields and reports a faulty
    // statement with the engine's own message.
    Statement statement(connection_, sql);
    const int columns = statement.columnCount();
    for (int c = 0; c < columns; ++c) run.fields << statement.columnName(c);
    // Is -1 when the result has no key column; the listing then has to be read row by row.
    run.keyField = static_cast<int>(run.fields.indexOf(QString::fromUtf16(kKeyColumn)));
    if (plan.byKeys && run.keyField >= 0) {
        // The statement prepared above is never stepped on this path; it served for the field
        // names and the error check.
        run.keys = std::make_unique<FileListedKeys>(connection_, std::move(plan), values);
        return run;
    }
    statement.bindTexts(values);
    while (statement.step()) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) row << statement.text(c);
        run.rows.push_back(std::move(row));
    }
    return run;
}

// Row i of the result belongs to keys[i]. A key whose record is gone keeps an empty list, so the
// positions do not shift.
std::vector<QStringList> FileListingEngine::rowsOf(const std::vector<qint64>& keys) {
    std::vector<QStringList> rows(keys.size());
    if (keys.empty()) return rows;
    QHash<qint64, size_t> rowOfKey;
    rowOfKey.reserve(qsizetype(keys.size()));
    Statement statement(connection_, pageStatement(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        statement.bindInt64(int(i) + 1, keys[i]);
        // Keys should be distinct: of a repeated key only the last position is remembered and
        // filled.
        rowOfKey.insert(keys[i], i);
    }
    const int columns = statement.columnCount();
    int keyColumn = 0;
    for (int c = 0; c < columns; ++c) {
        if (statement.columnName(c) == QStringView(kKeyColumn)) keyColumn = c;
    }
    // IN promises no order, so each row is placed by its key. For keys 9, 4, 7 with record 4
    // deleted, rows 0 and 2 are filled and row 1 stays empty.
    while (statement.step()) {
        const auto found = rowOfKey.constFind(statement.int64(keyColumn));
        if (found == rowOfKey.cend()) continue;
        QStringList& row = rows[*found];
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) row << statement.text(c);
    }
    return rows;
}

std::optional<qint64> FileListingEngine::existingKey(const QString& keyText) {
    Statement find(connection_, QStringLiteral("SELECT 序号 FROM MyTable WHERE 序号 = ?"));
    find.bindTexts({keyText});
    if (find.step()) return find.int64(0);
    return std::nullopt;
}

DataMark FileListingEngine::mark() {
    DataMark mark;
    {
        // Changes by other connections of this process or by other processes;
        // a connection's own commits leave it as it was.
        Statement statement(connection_, QStringLiteral("PRAGMA data_version"));
        mark.version = statement.step() ? statement.int64(0) : 0;
    }
    // Counts this connection's changes, which data_version does not show.
    mark.own = connection_.totalChanges();
    return mark;
}

// Compares the version alone: a mark going from version 5, own 10 to version 5, own 12 is still
// only our own change, while version 6 means another connection committed.
bool FileListingEngine::onlyOwnChange(const DataMark& before, const DataMark& now) const {
    return before.version == now.version;
}

// SQLite reports 0 when this connection has not inserted anything yet, so the result holds a value
// even then.
std::optional<qint64> FileListingEngine::lastInsertedKey() {
    return sqlite3_last_insert_rowid(connection_.handle());
}

}  // namespace corvane
