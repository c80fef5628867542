/*
 * Runs one SELECT and presents its result as a list with a current row. runListing() fills a
 * Listing with either sorted integer keys or the texts of every row, and open() and refresh() swap
 * it in between listAboutToReset and listReset. For a key list, text() fetches cells through
 * Private::page(), one statement per page; otherwise it answers from memory. Row and page numbers
 * mean something only for the Listing they were made from, so each swap also clears the page cache
 * and sets the current row anew.
 */
#include "Query.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "Connection.h"
#include "Error.h"
#include "KeyListing.h"
#include "RowPageCache.h"

namespace corvane {

namespace {

const QString kClosedText = QStringLiteral("Cannot perform this operation on a closed dataset");

// The rows of one run of the statement: either the keys in the statement's
// order, or (for statements that cannot be listed by keys) the texts of every
// row.
struct Listing {
    QStringList fields;
    // Position of the key column in `fields`, or -1 when the result lacks it. page() indexes with
    // it unchecked, which holds because byKeys is set only when it was found.
    int keyField = -1;
    bool byKeys = false;
    KeyListing::Order order = KeyListing::Order::Ascending;
    std::vector<qint64> keys;
    std::vector<QStringList> rows;

    int count() const { return static_cast<int>(byKeys ? keys.size() : rows.size()); }

    // The record of a row, for finding it again after a refresh.
    std::optional<qint64> keyAt(int row) const {
        // Refuses row -1 too, so refresh() can pass recNo without testing for a current row.
        if (row < 0 || row >= count()) return std::nullopt;
        if (byKeys) return keys[row];
        if (keyField < 0) return std::nullopt;
        bool ok = false;
        const qint64 key = rows[row].at(keyField).toLongLong(&ok);
        return ok ? std::optional<qint64>(key) : std::nullopt;
    }

    int rowOf(qint64 key) const {
        if (byKeys) {
            // The keys are sorted, one way or the other.
            const auto it = order == KeyListing::Order::Ascending
                                ? std::lower_bound(keys.begin(), keys.end(), key)
                                : std::lower_bound(keys.begin(), keys.end(), key, std::greater<>());
            // lower_bound stops at a neighbour when the key is missing: in 2, 5, 9 a search for 6
            // stops at 9. Hence the equality test before the position counts as a hit.
            return it != keys.end() && *it == key ? static_cast<int>(it - keys.begin()) : -1;
        }
        // Rows held as texts keep the statement's own order, so only a scan from the top works;
        // with duplicate keys the first row wins.
        for (int row = 0; row < count(); ++row)
            if (keyAt(row) == key) return row;
        return -1;
    }
};

// Sorts only when linear checks show the keys are not yet in the wanted order: 3, 7, 9 wanted
// descending is just reversed, while 4, 8, 2 is sorted in full. Listing::rowOf() searches by
// halves and depends on this order.
void sortKeys(std::vector<qint64>& keys, KeyListing::Order order) {
    // A table scan gives ascending keys already; an index scan gives them in
    // runs, one per indexed value.
    if (std::is_sorted(keys.begin(), keys.end())) {
        if (order == KeyListing::Order::Descending) std::reverse(keys.begin(), keys.end());
    } else if (order == KeyListing::Order::Ascending) {
        std::sort(keys.begin(), keys.end());
    } else if (!std::is_sorted(keys.begin(), keys.end(), std::greater<>())) {
        std::sort(keys.begin(), keys.end(), std::greater<>());
    }
}

// Builds the result in a local Listing, so a failure at any point leaves the caller's list as it
// was.
Listing runListing(Connection& connection, const QString& sql, const QStringList& values) {
    Listing listing;
    const KeyListing plan = KeyListing::plan(sql);
    {
        // Preparing the statement as given names the fields and reports a
        // faulty statement with the engine's own message.
        Statement statement(connection, sql);
        const int columns = statement.columnCount();
        for (int c = 0; c < columns; ++c) listing.fields << statement.columnName(c);
        listing.keyField = static_cast<int>(listing.fields.indexOf(QString::fromUtf16(kKeyColumn)));
        // Listing by keys takes both the plan's consent and a key column in the result, since
        // page() matches records by that column. Without either, all rows are read here.
        if (!plan.byKeys || listing.keyField < 0) {
            statement.bindTexts(values);
            while (statement.step()) {
                QStringList row;
                row.reserve(columns);
                for (int c = 0; c < columns; ++c) row << statement.text(c);
                listing.rows.push_back(std::move(row));
            }
            return listing;
        }
    }
    listing.byKeys = true;
    listing.order = plan.order;
    // The same values are bound to this second statement, so its markers must agree with the
    // original's in number and order. Its first column must be the key.
    Statement keys(connection, plan.keySql);
    keys.bindTexts(values);
    while (keys.step()) listing.keys.push_back(keys.int64(0));
    sortKeys(listing.keys, plan.order);
    // The keys stay in memory until the next run, so the spare room left by push_back is given
    // back.
    listing.keys.shrink_to_fit();
    return listing;
}

// Three rows give "IN (?,?,?)". There is no ORDER BY, so records may come in any order. The
// columns come in table order and must match the positions in Listing::fields.
QString pageStatement(int rows) {
    QString sql = QStringLiteral("SELECT * FROM MyTable WHERE ") + QString::fromUtf16(kKeyColumn) +
                  QStringLiteral(" IN (");
    for (int i = 0; i < rows; ++i) sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    return sql + u')';
}

}  // namespace

class Query::Private {
public:
    QString name;
    Connection* connection = nullptr;
    QString sql;
    QStringList values;
    bool open = false;
    Listing listing;
    int recNo = -1;
    RowPageCache cache{kCachedPages};

    // Zero for a closed list, which makes the range checks in text() and setRecNo() refuse every
    // row.
    int count() const { return open ? listing.count() : 0; }

    void requireOpen() const {
        if (!open) throw datasetError(name, kClosedText);
    }

    // The texts of the rows of one page, read with one statement and placed by
    // key. A key whose record has gone since the listing shows only its 序号.
    const RowPageCache::Page& page(int index) {
        if (const RowPageCache::Page* cached = cache.find(index)) return *cached;
        // With 150 rows listed, page 2 starts at row 128 and holds min(64, 22) = 22 rows. text()
        // checks the row first, so at least one row remains here.
        const int first = index * kPageRows;
        const int rows = std::min(kPageRows, listing.count() - first);
        const int fields = static_cast<int>(listing.fields.size());
        QHash<qint64, int> rowOfKey;
        rowOfKey.reserve(rows);
        RowPageCache::Page texts(rows);

        Statement statement(*connection, pageStatement(rows));
        for (int i = 0; i < rows; ++i) {
            const qint64 key = listing.keys[first + i];
            // Markers are numbered from 1, rows of the page from 0.
            statement.bindInt64(i + 1, key);
            rowOfKey.insert(key, i);
        }
        // Extra table columns are dropped and missing ones padded with empty texts below, so each
        // row has exactly `fields` cells and text() can index it.
        const int columns = std::min(statement.columnCount(), fields);
        while (statement.step()) {
            const int row = rowOfKey.value(statement.int64(listing.keyField), -1);
            if (row < 0) continue;
            QStringList& out = texts[row];
            out.reserve(fields);
            for (int c = 0; c < columns; ++c) out << statement.text(c);
            while (out.size() < fields) out << QString();
        }
        for (int i = 0; i < rows; ++i) {
            // A record that was read has at least its key text, so an empty list can only mean the
            // statement did not return that key.
            if (!texts[i].isEmpty()) continue;
            QStringList gone(fields);
            gone[listing.keyField] = QString::number(listing.keys[first + i]);
            texts[i] = std::move(gone);
        }
        return cache.insert(index, std::move(texts));
    }
};

Query::Query(const QString& name, Connection* connection, QObject* parent)
    : QObject(parent), d(new Private) {
    d->name = name;
    d->connection = connection;
}

Query::~Query() { delete d; }

const QString& Query::name() const { return d->name; }

Connection* Query::connection() const { return d->connection; }

// Closes first: the keys were listed on the old connection, and page() would look them up through
// the new one.
void Query::setConnection(Connection* connection) {
    close();
    d->connection = connection;
}

void Query::setSQL(const QString& sql, const QStringList& values) {
    close();
    d->sql = sql;
    d->values = values;
}

const QString& Query::sql() const { return d->sql; }

const QStringList& Query::values() const { return d->values; }

// Does nothing on an open list; refresh() is the way to run the statement again.
void Query::open() {
    if (d->open) return;
    if (!d->connection) throw datasetError(d->name, QStringLiteral("Connection is not defined"));
    // Run first: a failing statement leaves the list closed and untouched.
    Listing listing = runListing(*d->connection, d->sql, d->values);
    emit listAboutToReset();
    d->cache.clear();
    d->listing = std::move(listing);
    // The new state is complete before listReset goes out, so slots may read the list at once.
    d->open = true;
    d->recNo = d->listing.count() > 0 ? 0 : -1;
    emit listReset();
    emit currentRowChanged(d->recNo);
}

// A second close emits nothing. The first signal goes out while the old rows can still be read.
void Query::close() {
    if (!d->open) return;
    emit listAboutToReset();
    d->cache.clear();
    d->listing = Listing();
    d->open = false;
    d->recNo = -1;
    emit listReset();
    emit currentRowChanged(-1);
}

bool Query::isOpen() const { return d->open; }

void Query::refresh() {
    d->requireOpen();
    // The key must be taken before the listing is replaced; afterwards the row number may belong
    // to another record.
    const std::optional<qint64> notedKey = d->listing.keyAt(d->recNo);
    const int notedRow = d->recNo;
    // A failing run leaves the old rows in place.
    Listing listing = runListing(*d->connection, d->sql, d->values);

    int row = -1;
    const int count = listing.count();
    if (count > 0) {
        // No current row means the old list was empty, so the first row is taken. Otherwise the
        // key decides, then the row number: from row 5, with its record gone and 4 rows left, row
        // 3 becomes current.
        if (notedRow < 0) {
            row = 0;
        } else {
            row = notedKey ? listing.rowOf(*notedKey) : -1;
            if (row < 0) row = std::min(notedRow, count - 1);
        }
    }
    emit listAboutToReset();
    d->cache.clear();
    d->listing = std::move(listing);
    d->recNo = row;
    emit listReset();
    // Sent even when the number is unchanged, because the row may now hold a different record.
    emit currentRowChanged(d->recNo);
}

void Query::first() {
    d->requireOpen();
    setRecNo(0);
}

void Query::next() {
    d->requireOpen();
    // On the last row this equals the count, which setRecNo() ignores, so the current row stays.
    setRecNo(d->recNo + 1);
}

void Query::last() {
    d->requireOpen();
    // An empty list gives -1 here, which setRecNo() ignores as well.
    setRecNo(d->count() - 1);
}

int Query::recNo() const { return d->open ? d->recNo : -1; }

void Query::setRecNo(int row) {
    // Setting the row that is already current emits nothing, so a slot that echoes the change back
    // causes no loop.
    if (row < 0 || row >= d->count() || row == d->recNo) return;
    d->recNo = row;
    emit currentRowChanged(row);
}

int Query::recordCount() const { return d->count(); }

int Query::fieldCount() const { return d->open ? static_cast<int>(d->listing.fields.size()) : 0; }

QString Query::fieldName(int field) const {
    if (field < 0 || field >= fieldCount()) return QString();
    return d->listing.fields.at(field);
}

QString Query::displayLabel(int field) const { return fieldName(field); }

QString Query::fieldText(const QString& fieldName) const {
    // A closed list has no fields, so it fails with the "not found" message rather than the closed
    // one.
    const int field = d->open ? static_cast<int>(d->listing.fields.indexOf(fieldName)) : -1;
    if (field < 0)
        throw datasetError(d->name, QStringLiteral("Field '%1' not found").arg(fieldName));
    return text(d->recNo, field);
}

QString Query::text(int row, int field) const {
    if (row < 0 || row >= d->count() || field < 0 || field >= fieldCount()) return QString();
    if (!d->listing.byKeys) return d->listing.rows[row].at(field);
    // Row 130 is row 2 of page 2. Although the method is const, this may run a statement and
    // change the cache.
    return d->page(row / kPageRows).at(row % kPageRows).at(field);
}

bool Query::listsByKeys() const { return d->open && d->listing.byKeys; }

// Counts capacity instead of size, as that is what is allocated; the allocator's own overhead is
// left out.
qint64 Query::listBytes() const {
    if (!d->open) return 0;
    const Listing& l = d->listing;
    qint64 bytes = static_cast<qint64>(l.keys.capacity() * sizeof(qint64));
    bytes += static_cast<qint64>(l.rows.capacity() * sizeof(QStringList));
    for (const QStringList& row : l.rows) {
        bytes += row.capacity() * static_cast<qint64>(sizeof(QString));
        for (const QString& text : row)
            bytes += text.capacity() * static_cast<qint64>(sizeof(QChar));
    }
    return bytes;
}

}  // namespace corvane
