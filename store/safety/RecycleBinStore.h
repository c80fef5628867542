#pragma once

#include <QList>
#include <QStringList>

#include "RecycleBin.h"

namespace corvane {

// The recycle bin as its window uses it, whichever engine holds it: the
// file's (recyclebin::) or the team server's.
class RecycleBinStore {
public:
    virtual ~RecycleBinStore() = default;
    // The bin's own keys (回收序号), newest deletion first.
    virtual QList<qint64> keysNewestFirst() = 0;
    // Rows as recyclebin::displayColumns() titles them.
    virtual QList<QStringList> rows(const QList<qint64>& binKeys) = 0;
    virtual recyclebin::RestoreResult restore(const QList<qint64>& binKeys) = 0;
    virtual void purge(const QList<qint64>& binKeys) = 0;
    virtual void empty() = 0;
};

// The file's bin.
class FileRecycleBin : public RecycleBinStore {
public:
    explicit FileRecycleBin(Connection& connection) : connection_(connection) {}
    QList<qint64> keysNewestFirst() override { return recyclebin::keysNewestFirst(connection_); }
    QList<QStringList> rows(const QList<qint64>& binKeys) override {
        return recyclebin::rows(connection_, binKeys);
    }
    recyclebin::RestoreResult restore(const QList<qint64>& binKeys) override {
        return recyclebin::restore(connection_, binKeys);
    }
    void purge(const QList<qint64>& binKeys) override { recyclebin::purge(connection_, binKeys); }
    void empty() override { recyclebin::empty(connection_); }

private:
    Connection& connection_;
};

}  // namespace corvane
