#include "TeamMaintenance.h"

#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "TeamConnection.h"
#include "TeamCustomer.h"
#include "WorkProgress.h"

namespace corvane::team {

namespace {

// Asks the server to stop the running statement once the user asked to stop.
class CancelWatch {
public:
    CancelWatch(TeamConnection& connection, const WorkProgress& progress)
        : cancel_(connection.canceller()), thread_([this, &progress] {
              while (!done_.load()) {
                  if (progress.cancelled()) {
                      cancel_();
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~CancelWatch() {
        done_.store(true);
        thread_.join();
    }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

private:
    std::function<void()> cancel_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace

qint64 moveAllCustomersToBin(TeamConnection& connection, const QString& deletedAt,
                             WorkProgress* progress) {
    const QString fields = customerFieldNames().join(QStringLiteral(", "));
    std::optional<CancelWatch> watch;
    if (progress) watch.emplace(connection, *progress);
    TeamTransaction transaction(connection);
    // Colleagues may go on reading meanwhile, but a record added between the
    // copy and the deletion would be deleted without going into the bin.
    connection.exec(QStringLiteral("LOCK TABLE corvane.MyTable IN EXCLUSIVE MODE"));
    connection.exec(
        QStringLiteral(
            "WITH binned AS (INSERT INTO corvane.MyTable_RecycleBin(序号, %1, 删除时间) SELECT "
            "序号, %1, $1 FROM corvane.MyTable ORDER BY 序号 RETURNING 回收序号, 序号) "
            "INSERT INTO corvane.MyTable_RecycleBin_FollowUp(回收序号, 序号, 客户序号, 跟进时间, "
            "方式, 内容, 下次跟进) SELECT b.回收序号, f.序号, f.客户序号, f.跟进时间, f.方式, "
            "f.内容, f.下次跟进 FROM binned b JOIN corvane.MyTable_FollowUp f ON f.客户序号 = "
            "b.序号")
            .arg(fields),
        {deletedAt});
    if (progress) progress->setPermille(600);
    // The follow-ups go with their customers (ON DELETE CASCADE).
    const qint64 moved =
        connection.exec(QStringLiteral("DELETE FROM corvane.MyTable")).affectedRows();
    // Stopped at the last moment: nothing is committed.
    if (progress && progress->cancelled()) return 0;
    transaction.commit();
    return moved;
}

namespace {

// Corvane's tables, the largest last, with their size in pages (at least 1)
// and whether the user owns them.
const QString kTables = QStringLiteral(
    "SELECT format('%I.%I', n.nspname, c.relname), greatest(c.relpages, 1), "
    "pg_has_role(c.relowner, 'USAGE') FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
    "ON n.oid = c.relnamespace WHERE n.nspname = 'corvane' AND c.relkind IN ('r', 'm') ORDER BY "
    "c.relpages, c.relname");

}  // namespace

bool mayCompactTables(TeamConnection& connection) {
    const TeamResult tables = connection.exec(kTables);
    for (int row = 0; row < tables.rowCount(); ++row)
        if (tables.text(row, 2) != QStringLiteral("t")) return false;
    return tables.rowCount() > 0;
}

bool compactTables(TeamConnection& connection, WorkProgress& progress) {
    const TeamResult tables = connection.exec(kTables);
    qint64 allPages = 0;
    for (int row = 0; row < tables.rowCount(); ++row) allPages += tables.text(row, 1).toLongLong();
    qint64 donePages = 0;
    progress.setPermille(0);
    CancelWatch watch(connection, progress);
    for (int row = 0; row < tables.rowCount(); ++row) {
        if (progress.cancelled()) return false;
        // Names from the server's catalogue, quoted there by format(%I).
        connection.exec(QStringLiteral("VACUUM (ANALYZE) ") + tables.text(row, 0));
        donePages += tables.text(row, 1).toLongLong();
        progress.setPermille(int(1000 * donePages / std::max<qint64>(allPages, 1)));
    }
    return !progress.cancelled();
}

}  // namespace corvane::team
