#include "Query.h"

#include <QTimer>
#include <algorithm>
#include <functional>
#include <set>

#include "Error.h"
#include "FileListingEngine.h"
#include "RowPageCache.h"

namespace corvane {

namespace {

const QString kClosedText = QStringLiteral("Cannot perform this operation on a closed dataset");

}  // namespace

// The rows of one run of the statement: either its keys in the statement's
// order (the first ones only, until all are read), or, for statements that
// cannot be listed by keys, the texts of every row.
struct Query::Rows {
    QStringList fields;
    int keyField = -1;
    bool byKeys = false;
    std::unique_ptr<ListedKeys> source;
    KeyOrder order = KeyOrder::Ascending;
    QStringList values;
    std::vector<qint64> keys;
    bool complete = true;
    int total = 0;  // rows of the statement, read or not
    std::vector<QStringList> texts;
    // The data as the keys were read: no change since, or only changes that
    // applyChange() has put into the keys.
    DataMark mark;

    int count() const { return byKeys ? total : static_cast<int>(texts.size()); }

    // True when key a comes before key b in the listing's order.
    bool precedes(qint64 a, qint64 b) const {
        return order == KeyOrder::Descending ? a > b : a < b;
    }

    // True when the keys read so far include every key of the listing up to
    // `key` in its order.
    bool covers(qint64 key) const {
        return complete || (!keys.empty() && !precedes(keys.back(), key));
    }

    bool listedOrder() const { return order == KeyOrder::Listed; }

    // Where `key` is or would go among the keys read (a listing ordered by
    // key).
    std::vector<qint64>::iterator place(qint64 key) {
        return std::lower_bound(keys.begin(), keys.end(), key,
                                [this](qint64 a, qint64 b) { return precedes(a, b); });
    }

    // Where `key` is among the keys read, or their end.
    std::vector<qint64>::const_iterator find(qint64 key) {
        if (listedOrder()) return std::find(keys.cbegin(), keys.cend(), key);
        const auto it = place(key);
        return it != keys.end() && *it == key ? it : keys.cend();
    }

    // Reads up to `limit` more keys (all with a negative limit).
    void fetch(qint64 limit) {
        if (complete) return;
        std::optional<qint64> after;
        if (!keys.empty()) after = keys.back();
        const std::vector<qint64> read = source->keys(after, limit);
        keys.insert(keys.end(), read.begin(), read.end());
        // In an order of its own the keys come whole, in that order.
        if (listedOrder() || limit < 0 || qint64(read.size()) < limit) {
            complete = true;
            keys.shrink_to_fit();
        }
    }

    bool isMember(qint64 key) const { return source->contains(key); }

    // The row of `key`, reading keys up to it; -1 when not listed.
    int rowOf(qint64 key, int sliceKeys) {
        if (!byKeys) {
            for (int row = 0; row < count(); ++row) {
                bool ok = false;
                if (keyField >= 0 && texts[row].at(keyField).toLongLong(&ok) == key && ok)
                    return row;
            }
            return -1;
        }
        while (!covers(key)) fetch(sliceKeys);
        const auto it = find(key);
        return it != keys.cend() ? static_cast<int>(it - keys.cbegin()) : -1;
    }
};

class Query::Private {
public:
    // Runs the statement: its keys up to `headKeys` and their count, or all
    // its rows when it cannot be listed by keys.
    static Rows run(ListingEngine& engine, const QString& sql, const QStringList& values,
                    int headKeys) {
        Rows rows;
        rows.values = values;
        ListingRun run = engine.run(sql, values);
        rows.fields = std::move(run.fields);
        rows.keyField = run.keyField;
        if (!run.keys) {
            rows.texts = std::move(run.rows);
            return rows;
        }
        rows.byKeys = true;
        rows.source = std::move(run.keys);
        rows.order = rows.source->order();
        rows.complete = false;
        rows.mark = engine.mark();
        rows.fetch(headKeys);
        if (rows.complete) {
            rows.total = static_cast<int>(rows.keys.size());
        } else {
            rows.total = static_cast<int>(rows.source->count());
            rows.keys.reserve(rows.total);
        }
        return rows;
    }

    Query* q = nullptr;
    QString name;
    Connection* connection = nullptr;
    std::unique_ptr<ListingEngine> engine;
    QString sql;
    QStringList values;
    bool open = false;
    Rows rows;
    KeyView view;
    bool viewShown = false;  // the rows shown are `shown`, not the listing's keys
    std::vector<qint64> shown;
    int recNo = -1;
    quint64 generation = 0;  // counts replacements of the rows
    bool stale = false;      // the file changed under a listing not yet read whole
    RowPageCache cache{kCachedPages};
    std::set<int> unreadablePages;
    QString unreadableMessage;
    bool reportPending = false;
    int headKeys = kHeadKeys;
    int sliceKeys = kSliceKeys;
    QTimer slices;

    int count() const {
        if (!open) return 0;
        return viewShown ? static_cast<int>(shown.size()) : rows.count();
    }

    void requireOpen() const {
        if (!open) throw datasetError(name, kClosedText);
    }

    bool inSync(const Rows& r) { return r.mark == engine->mark(); }

    // Reads one more slice of keys. When the data changed under the listing
    // (another connection wrote), the keys read are the data's as it is now:
    // the count is put right once all are read.
    void fetchSlice(qint64 limit) {
        if (!stale && !inSync(rows)) stale = true;
        rows.fetch(limit);
        if (rows.complete && stale && static_cast<int>(rows.keys.size()) != rows.total) {
            const quint64 at = generation;
            QMetaObject::invokeMethod(
                q, [this, at] { correctCount(at); }, Qt::QueuedConnection);
        }
    }

    void correctCount(quint64 at) {
        if (!open || at != generation || viewShown) return;
        const int read = static_cast<int>(rows.keys.size());
        if (read == rows.total) return;
        beginChange();
        rows.total = read;
        if (recNo >= read) recNo = read - 1;
        emit q->listReset();
        emit q->currentRowChanged(recNo);
    }

    void fillTo(int row) {
        while (!rows.complete && static_cast<int>(rows.keys.size()) <= row)
            fetchSlice(std::max<qint64>(sliceKeys, row + 1 - qint64(rows.keys.size()) + kPageRows));
    }

    // The key of a shown row, reading keys up to it.
    std::optional<qint64> keyAt(int row) {
        if (row < 0 || row >= count()) return std::nullopt;
        if (viewShown) return shown[row];
        if (rows.byKeys) {
            fillTo(row);
            if (row >= static_cast<int>(rows.keys.size())) return std::nullopt;
            return rows.keys[row];
        }
        if (rows.keyField < 0) return std::nullopt;
        bool ok = false;
        const qint64 key = rows.texts[row].at(rows.keyField).toLongLong(&ok);
        return ok ? std::optional<qint64>(key) : std::nullopt;
    }

    // The row that becomes current when `r` replaces the rows (and `keys`
    // the shown keys, with a view), by the refresh rules.
    int rowAfterChange(Rows& r, const std::vector<qint64>* keys, std::optional<qint64> notedKey,
                       int notedRow, int count) {
        if (count <= 0) return -1;
        if (notedRow < 0) return 0;
        int row = -1;
        if (notedKey) {
            if (keys) {
                const auto it = std::find(keys->begin(), keys->end(), *notedKey);
                row = it == keys->end() ? -1 : static_cast<int>(it - keys->begin());
            } else {
                row = r.rowOf(*notedKey, sliceKeys);
            }
        }
        return row >= 0 ? row : std::min(notedRow, count - 1);
    }

    std::vector<qint64> viewOf(Rows& r) {
        const Listing listing(q, &r);
        return view(listing);
    }

    // A change of the listed rows in place, between beginChange() and
    // endChange(): the views let go of what they showed, and the current row
    // follows the refresh rules. When reading keys for that fails, the row
    // stays where it was (as far as the rows go), the views still hear of the
    // new rows, and the error goes on to the caller.
    void beginChange() {
        emit q->listAboutToReset();
        cache.clear();
        unreadablePages.clear();
        ++generation;
    }

    void endChange(std::optional<qint64> notedKey, int notedRow, bool viewAgain) {
        try {
            if (viewAgain && viewShown) shown = viewOf(rows);
            recNo = rowAfterChange(rows, viewShown ? &shown : nullptr, notedKey, notedRow, count());
        } catch (...) {
            recNo = std::min(notedRow, count() - 1);
            emit q->listReset();
            emit q->currentRowChanged(recNo);
            throw;
        }
        emit q->listReset();
        emit q->currentRowChanged(recNo);
    }

    // Puts the rows of a new run in place of the old ones, the current row
    // following the refresh rules (or the first row when `opening`).
    void replace(Rows fresh, bool opening) {
        const std::optional<qint64> notedKey = opening ? std::nullopt : keyAt(recNo);
        const int notedRow = opening ? -1 : recNo;
        std::vector<qint64> freshShown;
        const bool freshViewShown = view && fresh.byKeys;
        if (freshViewShown) freshShown = viewOf(fresh);
        const int freshCount = freshViewShown ? static_cast<int>(freshShown.size()) : fresh.count();
        const int row = rowAfterChange(fresh, freshViewShown ? &freshShown : nullptr, notedKey,
                                       notedRow, freshCount);
        emit q->listAboutToReset();
        slices.stop();
        cache.clear();
        unreadablePages.clear();
        rows = std::move(fresh);
        shown = std::move(freshShown);
        viewShown = freshViewShown;
        stale = false;
        open = true;
        recNo = row;
        ++generation;
        emit q->listReset();
        emit q->currentRowChanged(recNo);
        if (!rows.complete) slices.start();
    }

    // The texts of the rows of one page, read with one statement and placed by
    // key. A key whose record has gone since the listing shows only its 序号.
    const RowPageCache::Page& page(int index) {
        if (const RowPageCache::Page* cached = cache.find(index)) return *cached;
        const int first = index * kPageRows;
        const int rowCount = std::min(kPageRows, count() - first);
        const int fields = static_cast<int>(rows.fields.size());
        std::vector<qint64> keys;
        keys.reserve(rowCount);
        for (int i = 0; i < rowCount; ++i) keys.push_back(keyAt(first + i).value_or(0));
        RowPageCache::Page texts(rowCount);
        std::vector<QStringList> found = engine->rowsOf(keys);
        for (int i = 0; i < rowCount; ++i) {
            QStringList& row = found[i];
            if (row.isEmpty()) {
                texts[i] = keyOnlyRow(keys[i]);
                continue;
            }
            if (row.size() > fields) row.resize(fields);
            while (row.size() < fields) row << QString();
            texts[i] = std::move(row);
        }
        return cache.insert(index, std::move(texts));
    }

    QStringList keyOnlyRow(std::optional<qint64> key) const {
        QStringList row(rows.fields.size());
        if (key && rows.keyField >= 0) row[rows.keyField] = QString::number(*key);
        return row;
    }

    // The engine could not read rows on screen: one report through the event
    // loop (never from inside a paint), however many cells ask.
    void reportUnreadable(const QString& message) {
        unreadableMessage = message;
        if (reportPending) return;
        reportPending = true;
        QMetaObject::invokeMethod(
            q,
            [this] {
                reportPending = false;
                emit q->rowsUnreadable(unreadableMessage);
            },
            Qt::QueuedConnection);
    }

    void nextSlice() {
        if (!open || rows.complete) return;
        try {
            fetchSlice(sliceKeys);
        } catch (const Error& e) {
            reportUnreadable(e.message());
            return;
        }
        if (!rows.complete) slices.start();
    }
};

Query::Query(const QString& name, Connection* connection, QObject* parent)
    : Query(name, connection ? std::make_unique<FileListingEngine>(*connection) : nullptr, parent) {
    d->connection = connection;
}

Query::Query(const QString& name, std::unique_ptr<ListingEngine> engine, QObject* parent)
    : QObject(parent), d(new Private) {
    d->q = this;
    d->name = name;
    d->engine = std::move(engine);
    d->slices.setSingleShot(true);
    d->slices.setInterval(0);
    connect(&d->slices, &QTimer::timeout, this, [this] { d->nextSlice(); });
}

Query::~Query() { delete d; }

const QString& Query::name() const { return d->name; }

Connection* Query::connection() const { return d->connection; }

void Query::setConnection(Connection* connection) {
    close();
    d->connection = connection;
    d->engine = connection ? std::make_unique<FileListingEngine>(*connection) : nullptr;
}

void Query::setEngine(std::unique_ptr<ListingEngine> engine) {
    close();
    d->connection = nullptr;
    d->engine = std::move(engine);
}

ListingEngine* Query::engine() const { return d->engine.get(); }

void Query::setSQL(const QString& sql, const QStringList& values) {
    close();
    d->sql = sql;
    d->values = values;
}

const QString& Query::sql() const { return d->sql; }

const QStringList& Query::values() const { return d->values; }

void Query::open() {
    if (d->open) return;
    if (!d->engine) throw datasetError(d->name, QStringLiteral("Connection is not defined"));
    // Run first: a failing statement leaves the list closed and untouched.
    d->replace(Private::run(*d->engine, d->sql, d->values, d->headKeys), true);
}

void Query::reopen(const QString& sql, const QStringList& values) {
    if (!d->open || !d->engine) {
        setSQL(sql, values);
        open();
        return;
    }
    d->sql = sql;
    d->values = values;
    Rows fresh;
    try {
        fresh = Private::run(*d->engine, sql, values, d->headKeys);
    } catch (...) {
        close();
        throw;
    }
    d->replace(std::move(fresh), true);
}

void Query::close() {
    if (!d->open) return;
    emit listAboutToReset();
    d->slices.stop();
    d->cache.clear();
    d->unreadablePages.clear();
    d->rows = Rows();
    d->shown.clear();
    d->viewShown = false;
    d->open = false;
    d->recNo = -1;
    ++d->generation;
    emit listReset();
    emit currentRowChanged(-1);
}

bool Query::isOpen() const { return d->open; }

void Query::refresh() {
    d->requireOpen();
    // A failing run leaves the old rows in place.
    d->replace(Private::run(*d->engine, d->sql, d->values, d->headKeys), false);
}

Query::ChangeNote Query::noteChange(Change change, const QString& keyText) {
    ChangeNote note;
    note.change = change;
    // A listing in an order of its own is run again after a change.
    if (!d->open || !d->rows.byKeys || d->rows.listedOrder() || d->stale || !d->inSync(d->rows))
        return note;
    // The keys up to the current row are read before the file changes.
    d->keyAt(d->recNo);
    if (change != Change::Insert) {
        // The record the statement will name, compared as the statement
        // compares it.
        note.key = d->engine->existingKey(keyText);
        if (note.key) note.listedBefore = d->rows.isMember(*note.key);
    }
    note.incremental = true;
    note.generation = d->generation;
    note.mark = d->rows.mark;
    return note;
}

bool Query::applyChange(const ChangeNote& note) {
    d->requireOpen();
    ListingEngine& engine = *d->engine;
    const DataMark now = note.incremental && note.generation == d->generation && !d->stale
                             ? engine.mark()
                             : DataMark();
    std::optional<qint64> key = note.key;
    if (note.change == Change::Insert && !key) key = engine.lastInsertedKey();
    if (!note.incremental || note.generation != d->generation || d->stale ||
        !engine.onlyOwnChange(note.mark, now) || (note.change == Change::Insert && !key)) {
        refresh();
        return false;
    }
    Rows& rows = d->rows;
    if (!key) {
        // The statement named no record: nothing listed changed.
        rows.mark = now;
        return true;
    }
    const bool listed = rows.isMember(*key);
    const std::optional<qint64> notedKey = d->keyAt(d->recNo);
    const int notedRow = d->recNo;

    d->beginChange();
    if (listed != note.listedBefore) {
        const bool covered = rows.covers(*key);
        const auto at = rows.place(*key);
        if (listed) {
            if (covered) rows.keys.insert(at, *key);
            ++rows.total;
        } else {
            if (covered && at != rows.keys.end() && *at == *key) rows.keys.erase(at);
            --rows.total;
        }
    }
    rows.mark = now;
    d->endChange(notedKey, notedRow, /*viewAgain=*/true);
    return true;
}

bool Query::applyOthersChanges(const std::vector<qint64>& keys) {
    d->requireOpen();
    Rows& rows = d->rows;
    if (!rows.byKeys || rows.listedOrder() || d->stale) {
        refresh();
        return false;
    }
    // Asked before anything moves: a failure leaves the list as it was.
    std::vector<std::pair<qint64, bool>> belongs;
    belongs.reserve(keys.size());
    bool beyondRead = false;
    for (const qint64 key : keys) {
        if (rows.covers(key))
            belongs.emplace_back(key, rows.isMember(key));
        else
            beyondRead = true;  // the slices still to come read it as it is now
    }
    const DataMark now = d->engine->mark();
    const int total = beyondRead ? static_cast<int>(rows.source->count()) : -1;
    const std::optional<qint64> notedKey = d->keyAt(d->recNo);
    const int notedRow = d->recNo;

    d->beginChange();
    for (const auto& [key, listed] : belongs) {
        const auto at = rows.place(key);
        const bool present = at != rows.keys.end() && *at == key;
        if (listed && !present) {
            rows.keys.insert(at, key);
            ++rows.total;
        } else if (!listed && present) {
            rows.keys.erase(at);
            --rows.total;
        }
    }
    if (total >= 0) rows.total = std::max(total, static_cast<int>(rows.keys.size()));
    rows.mark = now;
    d->endChange(notedKey, notedRow, /*viewAgain=*/true);
    return true;
}

const std::vector<qint64>& Query::Listing::keys() const {
    while (!rows_->complete) rows_->fetch(-1);
    return rows_->keys;
}

int Query::Listing::count() const { return rows_->count(); }

bool Query::Listing::contains(qint64 key) const {
    if (rows_->covers(key)) return rows_->find(key) != rows_->keys.cend();
    return rows_->isMember(key);
}

const QString& Query::Listing::sql() const { return query_->d->sql; }

const QStringList& Query::Listing::values() const { return rows_->values; }

void Query::setKeyView(KeyView view) {
    d->view = std::move(view);
    if (!d->open) return;
    const std::optional<qint64> notedKey = d->keyAt(d->recNo);
    const int notedRow = d->recNo;
    std::vector<qint64> keys;
    const bool viewShown = d->view && d->rows.byKeys;
    if (viewShown) keys = d->viewOf(d->rows);
    d->beginChange();
    d->shown = std::move(keys);
    d->viewShown = viewShown;
    d->endChange(notedKey, notedRow, /*viewAgain=*/false);
}

bool Query::hasKeyView() const { return static_cast<bool>(d->view); }

void Query::first() {
    d->requireOpen();
    setRecNo(0);
}

void Query::next() {
    d->requireOpen();
    setRecNo(d->recNo + 1);
}

void Query::last() {
    d->requireOpen();
    setRecNo(d->count() - 1);
}

int Query::recNo() const { return d->open ? d->recNo : -1; }

void Query::setRecNo(int row) {
    if (row < 0 || row >= d->count() || row == d->recNo) return;
    // The current row's key is always read: refreshes and changes look for it.
    try {
        d->keyAt(row);
    } catch (const Error& e) {
        d->reportUnreadable(e.message());
    }
    d->recNo = row;
    emit currentRowChanged(row);
}

int Query::recordCount() const { return d->count(); }

int Query::fieldCount() const { return d->open ? static_cast<int>(d->rows.fields.size()) : 0; }

QString Query::fieldName(int field) const {
    if (field < 0 || field >= fieldCount()) return QString();
    return d->rows.fields.at(field);
}

QString Query::displayLabel(int field) const { return fieldName(field); }

QString Query::fieldText(const QString& fieldName) const {
    const int field = d->open ? static_cast<int>(d->rows.fields.indexOf(fieldName)) : -1;
    if (field < 0)
        throw datasetError(d->name, QStringLiteral("Field '%1' not found").arg(fieldName));
    const QString value = text(d->recNo, field);
    if (d->recNo >= 0 && d->unreadablePages.count(d->recNo / kPageRows))
        throw StoreError(d->unreadableMessage);
    return value;
}

QString Query::text(int row, int field) const {
    if (row < 0 || row >= d->count() || field < 0 || field >= fieldCount()) return QString();
    if (!d->rows.byKeys) return d->rows.texts[row].at(field);
    const int index = row / kPageRows;
    try {
        if (!d->unreadablePages.count(index)) return d->page(index).at(row % kPageRows).at(field);
    } catch (const Error& e) {
        d->unreadablePages.insert(index);
        d->reportUnreadable(e.message());
    }
    if (field != d->rows.keyField) return QString();
    std::optional<qint64> key;
    try {
        key = d->keyAt(row);
    } catch (const Error&) {
    }
    return key ? QString::number(*key) : QString();
}

void Query::setKeyBatches(int headKeys, int sliceKeys) {
    d->headKeys = std::max(1, headKeys);
    d->sliceKeys = std::max(1, sliceKeys);
}

bool Query::listsByKeys() const { return d->open && d->rows.byKeys; }

bool Query::keysComplete() const { return !d->open || d->rows.complete; }

void Query::completeKeys() {
    if (!d->open) return;
    d->slices.stop();
    while (!d->rows.complete) d->fetchSlice(-1);
}

qint64 Query::listBytes() const {
    if (!d->open) return 0;
    const Rows& r = d->rows;
    qint64 bytes = static_cast<qint64>((r.keys.capacity() + d->shown.capacity()) * sizeof(qint64));
    bytes += static_cast<qint64>(r.texts.capacity() * sizeof(QStringList));
    for (const QStringList& row : r.texts) {
        bytes += row.capacity() * static_cast<qint64>(sizeof(QString));
        for (const QString& text : row)
            bytes += text.capacity() * static_cast<qint64>(sizeof(QChar));
    }
    return bytes;
}

}  // namespace corvane
