#pragma once

#include <QString>

namespace corvane {

// How a listing statement can be run as a list of keys. The customer list
// statements all read "SELECT * FROM MyTable [WHERE ...] [ORDER BY 序号 ...]":
// for those, "SELECT 序号 FROM MyTable [WHERE ...]" gives the same records far
// cheaper (the engine may answer it from a small index), and we put the keys in
// the statement's order ourselves. A listing in an order of its own (今日待跟进)
// comes with a statement that lists its keys in that order. Any other statement
// is run as given.
struct KeyListing {
    // Listed: the key statement's own order; its keys are read whole at once.
    enum class Order { Ascending, Descending, Listed };

    bool byKeys = false;  // false: run the statement as given
    QString keySql;       // the statement that lists the keys, same parameter markers
    Order order = Order::Ascending;
    QString condition;  // the WHERE expression as written; empty when there is none

    static KeyListing plan(const QString& sql);

    // Statements over the same records of a listing ordered by key, each taking the statement's
    // values at its own markers first, then the named markers below. Keys come in the listing's
    // order, so none of them needs a sort when an index serves that order (the key column's own
    // index, or 类型's for the statuses).

    // The number of records.
    QString countSql() const;
    // At most :limit keys from the start (kLimit).
    QString headSql() const;
    // At most :limit keys after the key :after in the listing's order.
    QString afterSql() const;
    // One row when the record :key belongs to the listing.
    QString memberSql() const;

    static constexpr char kLimit[] = ":corvane_limit";
    static constexpr char kAfter[] = ":corvane_after";
    static constexpr char kKey[] = ":corvane_key";
};

// The key column of the customer table.
inline constexpr char16_t kKeyColumn[] = u"序号";

}  // namespace corvane
