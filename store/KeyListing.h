#pragma once

#include <QString>

namespace corvane {

// How a listing statement can be run as a list of keys. The customer list
// statements all read "SELECT * FROM MyTable [WHERE ...] [ORDER BY 序号 ...]":
// for those, "SELECT 序号 FROM MyTable [WHERE ...]" gives the same records far
// cheaper (the engine may answer it from a small index), and we put the keys in
// the statement's order ourselves. Any other statement is run as given.
struct KeyListing {
    enum class Order { Ascending, Descending };

    bool byKeys = false;  // false: run the statement as given
    QString keySql;       // the statement that lists the keys, same parameter markers
    Order order = Order::Ascending;

    static KeyListing plan(const QString& sql);
};

// The key column of the customer table.
inline constexpr char16_t kKeyColumn[] = u"序号";

}  // namespace corvane
