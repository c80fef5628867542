#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// The order a listing's keys come in.
enum class KeyOrder {
    Ascending,
    Descending,
    Listed,  // an order of its own: the keys are read whole, in that order
};

// The keys of one listing statement with its values.
class ListedKeys {
public:
    virtual ~ListedKeys() = default;

    virtual KeyOrder order() const = 0;
    // The number of records listed.
    virtual qint64 count() = 0;
    // At most `limit` keys (all with a negative limit) from the start of the
    // listing, or those that come after `after` in its order. A listing in an
    // order of its own gives all its keys, whatever the arguments.
    virtual std::vector<qint64> keys(std::optional<qint64> after, qint64 limit) = 0;
    // Whether the record belongs to the listing.
    virtual bool contains(qint64 key) = 0;
};

// A listing statement as the engine runs it: its fields, and either the keys
// of its rows or, for a statement that cannot be listed by keys, every row.
struct ListingRun {
    QStringList fields;
    int keyField = -1;                 // the 序号 field; -1 when there is none
    std::unique_ptr<ListedKeys> keys;  // none: `rows` holds the rows
    std::vector<QStringList> rows;
};

// Where the data stands. Two equal marks: nothing was written in between.
struct DataMark {
    qint64 version = 0;  // moves with what others write
    qint64 own = 0;      // moves with what this engine's connection writes
    friend bool operator==(const DataMark&, const DataMark&) = default;
};

// What the customer list asks of the database it lists: the file, or the
// team's server. Every failure is an Error (the file's StoreError, the
// server's TeamError) carrying the message the user sees.
class ListingEngine {
public:
    virtual ~ListingEngine() = default;

    // Runs a listing statement with its values; throws on a statement the
    // engine cannot run.
    virtual ListingRun run(const QString& sql, const QStringList& values) = 0;
    // The records of `keys`, one entry per key in that order, each in the
    // customer table's column order (序号 first); an empty entry where the
    // record is gone.
    virtual std::vector<QStringList> rowsOf(const std::vector<qint64>& keys) = 0;
    // The record a command names by `keyText` (compared as its statement
    // compares it), if it exists.
    virtual std::optional<qint64> existingKey(const QString& keyText) = 0;

    virtual DataMark mark() = 0;
    // Whether between the two marks nothing was written but what this
    // engine's connection wrote for one change (the statements between a
    // note and its application).
    virtual bool onlyOwnChange(const DataMark& before, const DataMark& now) const = 0;
    // The key of the record this engine's connection inserted last, when the
    // engine knows it.
    virtual std::optional<qint64> lastInsertedKey() = 0;
};

}  // namespace corvane
