// Follow-ups on large files: three entries per customer on average, written
// over time so that a customer's entries lie scattered through the table, and
// the latest entries of 10,000 customers due (today or overdue). Timed as the
// window does it: the follow-up dialog opened on a customer (its history read
// and painted), 保存 of one entry (the INSERT, its commit and the history read
// again), 今日待跟进 until the grid has painted its first rows, and what the
// notice after a log-in adds (the table check and the count). One run of
// 删除数据库所有信息 with every entry going into the bin, on a copy, and the
// one-time filling of the due table at the first log-in of a file whose
// entries predate it. Each figure stands beside R. The follow-ups leave the
// file afterwards: the sections after this one see the customers alone.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchContext.h"
#include "Connection.h"
#include "CustomerDeletion.h"
#include "CustomerList.h"
#include "CustomerListModel.h"
#include "Database.h"
#include "FollowUpDialog.h"
#include "FollowUpStore.h"
#include "FollowUps.h"
#include "Measure.h"
#include "PaintedGrid.h"
#include "Query.h"
#include "RecycleBin.h"
#include "StoreTransaction.h"

namespace corvane::bench {

namespace {

const QString kTable = QStringLiteral("Follow-ups against R (3 entries a customer, 10,000 due)");
constexpr qint64 kEntriesPerCustomer = 3;
constexpr qint64 kDue = 10000;

// Entry i (0-based, in the order written) belongs to customer i mod N + 1:
// every customer gets one entry per round, so its entries lie N apart. Older
// rounds planned dates long past; the last round plans today or up to 30
// days overdue for kDue customers spread over the file, a later date or
// none for the others.
// The entries go in as a file from before the due table had them: without
// its triggers, which would update it entry by entry.
void writeEntries(Connection& c, qint64 customers, const QDate& today) {
    c.execSQL(followups::kCreateTable);
    for (const QString& index : followups::kCreateIndexes) c.execSQL(index);
    StoreTransaction transaction(c);
    Statement insert(c, QStringLiteral("INSERT INTO MyTable_FollowUp(客户序号, 跟进时间, 方式, "
                                       "内容, 下次跟进) VALUES(?, ?, ?, ?, ?)"));
    const qint64 total = customers * kEntriesPerCustomer;
    const qint64 dueEvery = std::max<qint64>(1, customers / kDue);
    const QStringList ways = followups::ways();
    for (qint64 i = 0; i < total; ++i) {
        const qint64 customer = i % customers + 1;
        const qint64 round = i / customers;
        const bool last = round == kEntriesPerCustomer - 1;
        const QDate written = today.addDays(-200 + round * 60);
        QString next;
        if (!last)
            next = written.addDays(30).toString(Qt::ISODate);
        else if (customer % dueEvery == 0 && customer / dueEvery <= kDue)
            next = today.addDays(-(customer % 31)).toString(Qt::ISODate);
        else if (customer % 3 != 0)
            next = today.addDays(1 + customer % 60).toString(Qt::ISODate);
        insert.bindTexts({QString(), written.toString(Qt::ISODate) + QStringLiteral(" 10:00:00"),
                          ways[int(i % ways.size())],
                          QStringLiteral("第%1次联系，客户询问报价和交货期").arg(round + 1), next});
        insert.bindInt64(1, customer);
        insert.step();
        insert.reset();
    }
    transaction.commit();
}

}  // namespace

void runFollowUpSection(BenchContext& c) {
    Connection& connection = c.connection;
    const QDate today = QDate::currentDate();
    // As every file of the program has it: 删除数据库所有信息 below moves the
    // customers into the bin (also when this section runs alone).
    recyclebin::ensureTable(connection);
    std::fprintf(stderr, "    writing %lld follow-ups...\n",
                 static_cast<long long>(c.records * kEntriesPerCustomer));
    const double written = secondsOf([&] { writeEntries(connection, c.records, today); });
    std::fprintf(stderr, "    written in %.1f s\n", written);
    // The first log-in of such a file makes the due table and fills it.
    const double filled = secondsOf([&] { followups::ensureTable(connection); });

    std::vector<double> raw, open, save, due, notice;
    qint64 dueCount = 0;
    FileFollowUps store(connection);
    for (int i = 0; i < c.runs; ++i) {
        raw.push_back(rawRead(connection, customerlist::kAllRecords));
        // A customer in the second half of the file, another one each run;
        // odd, so never one of the due ones (their 序号 are multiples of an
        // even step) whose new entry would leave the due list.
        const qint64 customer = (c.records / 2 + i * 7919 % (c.records / 2)) | 1;
        open.push_back(secondsOf([&] {
            FollowUpDialog dialog(store, customer, QStringLiteral("客户"));
            dialog.grab();
        }));
        save.push_back(secondsOf([&] {
            followups::add(connection, customer, QStringLiteral("电话"),
                           QStringLiteral("又联系了一次"), today.addDays(7));
            followups::history(connection, customer);
        }));
        {
            Query list(QStringLiteral("FDQuery1"), &connection);
            CustomerListModel model(&list);
            Grid grid;
            grid.setModel(&model);
            grid.resize(1000, 600);
            due.push_back(secondsOf([&] {
                list.reopen(followups::kDueListing, followups::dueValues(today));
                paint(grid);
            }));
            dueCount = list.recordCount();
        }
        notice.push_back(secondsOf([&] {
            followups::ensureTable(connection);
            followups::dueNotice(followups::dueCount(connection, today));
        }));
    }
    const double r = median(raw);
    const auto row = [&](const QString& what, const QString& cell) {
        c.results.add(kTable, what, c.records, cell);
    };
    row(QStringLiteral("R: raw read of all records"), formatSeconds(r));
    row(QStringLiteral("writing 3N entries, one transaction (set-up)"), formatSeconds(written));
    row(QStringLiteral("an older file's first log-in: the due table filled (once)"),
        formatAgainst(filled, r));
    row(QStringLiteral("跟进记录…: history read and painted (goal ≤ 0.01 R)"),
        formatAgainst(median(open), r));
    row(QStringLiteral("保存 one entry and read the history again (goal ≤ 0.01 R)"),
        formatAgainst(median(save), r));
    row(QStringLiteral("今日待跟进 until painted (goal ≤ 0.05 R)"), formatAgainst(median(due), r));
    row(QStringLiteral("customers listed by 今日待跟进"), QString::number(dueCount));
    row(QStringLiteral("log-in notice: table check and count (goal ≤ 0.02 R)"),
        formatAgainst(median(notice), r));
    // For comparison, once: the count as the due list was first read, every
    // dated entry checked against its customer's later ones.
    const double former = secondsOf([&] {
        connection.execSQLScalar(
            QStringLiteral(
                "SELECT count(*) FROM MyTable_FollowUp AS f JOIN MyTable ON "
                "MyTable.序号 = f.客户序号 WHERE f.下次跟进 > '' AND f.下次跟进 <= ? AND "
                "NOT EXISTS (SELECT 1 FROM MyTable_FollowUp AS g WHERE g.客户序号 = "
                "f.客户序号 AND g.序号 > f.序号)"),
            followups::dueValues(today));
    });
    row(QStringLiteral("the count read from every dated entry instead (former shape, once)"),
        formatAgainst(former, r));

    // 删除数据库所有信息 with every entry going into the bin, once, on a copy of
    // the file (the connection is idle: the file is whole on disk).
    QTemporaryDir scratch(QFileInfo(connection.databaseFile()).absolutePath() +
                          QStringLiteral("/followups-XXXXXX"));
    const QString copy = QDir(scratch.path()).filePath(QStringLiteral("SQLiteTest.sdb"));
    if (QFile::copy(connection.databaseFile(), copy)) {
        Connection twin(QStringLiteral("BenchFollowUpDeleteAll"));
        configureConnection(twin, copy, connection.param(QStringLiteral("Password")));
        twin.open();
        const double deletion = secondsOf([&] { deleteAllCustomers(twin.handle()); });
        twin.close();
        row(QStringLiteral("删除数据库所有信息 with the entries into the bin (one run)"),
            formatAgainst(deletion, r));
    }

    // The other sections measure the customers alone.
    for (const char* table :
         {"MyTable_FollowUp", "MyTable_FollowUpDue", "MyTable_RecycleBin_FollowUp"})
        connection.execSQL(QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(table));
}

}  // namespace corvane::bench
