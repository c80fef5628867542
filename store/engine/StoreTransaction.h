#pragma once

namespace corvane {

class Connection;

// One transaction on a connection: begun at once (taking the write lock),
// rolled back when it goes out of scope without commit() — so a failure
// anywhere inside leaves the file as it was.
class StoreTransaction {
public:
    explicit StoreTransaction(Connection& connection);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

}  // namespace corvane
