// What the user waits for in the window, timed through the window's own code:
// the customer list (Query) with the grid's model and a QTableView attached
// (offscreen), each step timed until the grid has painted its rows. Every
// figure stands beside R (the naive full read of the same file) and beside
// the engine's limit for it, measured in the same run.
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>
#include <thread>

#include "AdminPassword.h"
#include "BenchContext.h"
#include "Connection.h"
#include "CustomerChanges.h"
#include "CustomerData.h"
#include "CustomerList.h"
#include "CustomerListModel.h"
#include "Database.h"
#include "KeyListing.h"
#include "Measure.h"
#include "PaintedGrid.h"
#include "Query.h"
#include "Schema.h"

namespace corvane::bench {

namespace {

// MaintenanceSection.cpp uses the same text, so both sections add their rows to c.results under
// one heading.
const QString kSummary = QStringLiteral("The window's waits (median; ratio to R)");

// Stored only as a hash by the admin INSERT below and given in plain form to verifyAdminPassword;
// if the two differed, each log-in round would print "log-in refused".
const QString kAdminPassword = QStringLiteral("bench-admin");

// Times one statement from preparing it to its last row, without reading any column, so it shows
// the engine's cost alone. Keys are bound from parameter 1 on, as SQLite counts them, so a call
// passes either values or keys, not both.
double statementSeconds(Connection& c, const QString& sql, const QStringList& values = {},
                        const std::vector<qint64>& keys = {}) {
    return secondsOf([&] {
        Statement statement(c, sql);
        statement.bindTexts(values);
        for (size_t i = 0; i < keys.size(); ++i) statement.bindInt64(int(i) + 1, keys[i]);
        while (statement.step()) {
        }
    });
}

// A fixed time, so that every run writes the same text into 编辑时间.
QString editTime() { return QStringLiteral("2024-06-01 12:00:00"); }

// Reorders a record from customerRecord into the parameter order of kUpdate. v needs at least 11
// fields: v[3] goes first, v[2] moves to the end of the values, and v[8] is dropped because
// editTime() takes its place. The key comes last, for the WHERE.
QStringList updateValues(const QStringList& v, qint64 key) {
    // kUpdate's order: 职位, 客户名称, 联系人, 客户渠道, 类型, 企业类别, 行业类别,
    // 编辑时间, 级别, 备注, 联系方式, 序号
    return {v[3], v[0],       v[1], v[4],  v[5], v[6],
            v[7], editTime(), v[9], v[10], v[2], QString::number(key)};
}

// Seconds, one entry per run, reduced to medians after the loop. The first group holds single
// steps that serve as R and as parts of the limits; the second holds the waits themselves.
// status[i] belongs to statuses[i] in runListSection.
struct Samples {
    std::vector<double> raw, count, firstPage, keysOnly, rows64, statusCount, paintOnly, insert,
        update, remove, argon, derive, searchKeys;
    std::vector<double> login, coldListing, refresh, refreshAgain, status[3], search, add, edit,
        del, fill;
};

// One line of the detailed table: the figure, R, the limit and the goal.
struct Line {
    QString what;
    double seconds;
    double limit;  // 0: none measured
    // What the limit is made of, printed in brackets after it; empty leaves the brackets out.
    QString limitParts;
    double goalR;  // 0: no goal
};

// Formats one table row. Small ratios get more digits so that they stay readable: 0.0042 keeps
// four, 0.045 three and 1.25 two. r divides here and must be above zero.
QString row(const Line& l, double r) {
    const QString ratio =
        QString::number(l.seconds / r, 'f', l.seconds / r < 0.01 ? 4 : (l.seconds / r < 1 ? 3 : 2));
    QString goal = QStringLiteral("–");
    QString verdict = QStringLiteral("–");
    // Without a goal both cells keep their dash. With r = 2 s and a goal of 0.03 R the goal is
    // 0.06 s, so 0.09 s gives by = 1.5 and the verdict "missed ×1.50".
    if (l.goalR > 0) {
        goal = QStringLiteral("≤ %1 R (%2)").arg(l.goalR).arg(formatSeconds(l.goalR * r));
        const double by = l.seconds / (l.goalR * r);
        verdict = by <= 1 ? QStringLiteral("met") : QStringLiteral("missed ×%1").arg(by, 0, 'f', 2);
    }
    const QString limit =
        l.limit > 0
            ? formatSeconds(l.limit) +
                  (l.limitParts.isEmpty() ? QString() : QStringLiteral(" (") + l.limitParts + u')')
            : QStringLiteral("–");
    // One arg() call with all the strings fills the places in a single pass, so a percent sign
    // inside one of them is not taken for another place.
    return QStringLiteral("| %1 | %2 | %3 R | %4 | %5 | %6 |\n")
        .arg(l.what, formatSeconds(l.seconds), ratio, limit, goal, verdict);
}

}  // namespace

// Each round first times R and the engine's limits, then log-in, listings, search and edits
// through the list, and last the bare statements. Records added in a round are deleted again in
// it, so every round lists the same number; only the edited record keeps its new values. Medians
// over the rounds feed the table and c.results.
void runListSection(BenchContext& c) {
    Connection& connection = c.connection;
    // Built once, before any round, so that every query below runs with the indexes; the time
    // appears in the table's heading.
    const double indexBuild = secondsOf([&] {
        for (const QString& sql : schema::customerIndexes()) connection.execSQL(sql);
    });
    // The rounds read this row back through readAdminPassword, so it has to exist before the first
    // one.
    connection.execSQL(
        schema::kInsertAdmin,
        {QStringLiteral("admin"), hashAdminPassword(kAdminPassword), QStringLiteral("2024-01-01")});
    // The log-in step opens a second connection on this same file.
    const QString file = connection.databaseFile();
    // Field 0 is the 客户名称, as updateValues shows. With c.records = 1000 the search is for the name
    // in record 500.
    const QString searchText = customerRecord(c.records / 2).at(0);
    const QStringList searchValues = customerlist::searchValues(searchText);
    // The order ties together s.status, statusListed and the table: 0 is 跟进中, 1 is 未成交, 2 is 已成交.
    // Change it in all of them or in none.
    const QString statuses[3] = {customerlist::kStatusFollowingUp, customerlist::kStatusNotClosed,
                                 customerlist::kStatusClosed};

    Query list(QStringLiteral("FDQuery1"), &connection);
    // Declared after the list, so it is destroyed first: the model and the grid point at the
    // query.
    ShownGrid shown(list);
    Grid& grid = shown.grid;
    // The peak printed at the end counts from here, so it covers the full reads for R as well as
    // the list.
    resetPeakMemory();

    Samples s;
    int listed = 0, statusListed[3] = {}, searchListed = 0;
    for (int run = 0; run < c.runs; ++run) {
        // R is measured anew in every round, in the list's own order, next to the figures it is
        // compared with.
        s.raw.push_back(
            rawRead(connection, QStringLiteral("SELECT * FROM MyTable ORDER BY 序号 desc")));
        const qint64 maxKey =
            connection.execSQLScalar(QStringLiteral("SELECT max(序号) FROM MyTable"))
                .value_or(QStringLiteral("0"))
                .toLongLong();

        // The engine's limits.
        s.count.push_back(
            statementSeconds(connection, QStringLiteral("SELECT count(*) FROM MyTable")));
        s.firstPage.push_back(statementSeconds(
            connection,
            QStringLiteral("SELECT 序号 FROM MyTable WHERE 序号 <= ? ORDER BY 序号 DESC LIMIT 64"),
            {QString::number(maxKey)}));
        s.keysOnly.push_back(
            statementSeconds(connection, QStringLiteral("SELECT 序号 FROM MyTable")));
        std::vector<qint64> top;
        // The 64 highest keys, as a first page would show them: maxKey 1000 gives 1000 down to
        // 937. The test k > 0 ends the loop early in a small file, so maxKey 10 gives ten keys. A
        // key that was deleted just finds no row.
        for (qint64 k = maxKey; k > maxKey - 64 && k > 0; --k) top.push_back(k);
        QString in = QStringLiteral("SELECT * FROM MyTable WHERE 序号 IN (?");
        // Starts at 1 because the text above already holds the first placeholder; their number
        // must equal top.size().
        for (size_t i = 1; i < top.size(); ++i) in += QStringLiteral(",?");
        s.rows64.push_back(statementSeconds(connection, in + u')', {}, top));
        s.statusCount.push_back(statementSeconds(
            connection, QStringLiteral("SELECT count(*) FROM MyTable WHERE 类型 =\"跟进中\"")));
        // Only the statement that finds the keys of the search, with the values the list itself
        // gets. The plan is made before the clock starts.
        s.searchKeys.push_back(statementSeconds(
            connection, KeyListing::plan(customerlist::kSearch).keySql, searchValues));
        // Here reading the stored hash counts too, whereas the log-in step reads it before its
        // clock starts. The result is ignored; only the time matters.
        s.argon.push_back(
            secondsOf([&] { verifyAdminPassword(readAdminPassword(connection), kAdminPassword); }));

        // Log-in: from 确定 until the count and the first rows are painted.
        // The key derivation started with the prompt (as the window does it);
        // a prompt answered at once leaves it the Argon2id check to overlap.
        list.close();
        connection.close();
        {
            Connection admin(QStringLiteral("FDConnection2admin"));
            configureConnection(admin, file, QStringLiteral("807392"));
            // Read over a connection of its own, since the main one is closed and its opening is
            // part of what the log-in times. The enclosing block ends this connection before the
            // next step.
            const std::optional<QString> stored = readAdminPassword(admin);
            s.login.push_back(secondsOf([&] {
                // Opening the main connection derives its key, on a second thread while this one
                // checks the password. The two together take about as long as the slower: 0.20 s
                // and 0.25 s cost 0.25 s, hence the std::max in the limit.
                std::thread opening([&] { connection.open(); });
                const bool ok = verifyAdminPassword(stored, kAdminPassword);
                // The list uses this connection next, so the opening must be complete; joining
                // also comes before the result is looked at, so a refusal leaves no thread
                // running.
                opening.join();
                if (!ok) std::fprintf(stderr, "  log-in refused\n");
                listed = openCustomerList(list, customerlist::kAllRecords);
                paint(grid);
            }));
        }
        list.close();
        connection.close();
        // Opening alone, from a closed connection: the key derivation part of the log-in and first
        // listing limits.
        s.derive.push_back(secondsOf([&] { connection.open(); }));

        // The first listing on a new connection: empty page cache.
        list.close();
        connection.close();
        // The connection is still closed here, so opening it counts in this figure.
        s.coldListing.push_back(secondsOf([&] {
            openCustomerList(list, customerlist::kAllRecords);
            paint(grid);
        }));
        // paint() runs no timers, so the background slices have not taken any of these keys yet
        // and the whole rest is timed in one go.
        s.fill.push_back(secondsOf([&] { list.completeKeys(); }));

        // 刷新 and the listings, warm.
        for (int i = 0; i < 3; ++i) {
            s.status[i].push_back(secondsOf([&] {
                statusListed[i] = openCustomerList(list, statuses[i]);
                paint(grid);
            }));
        }
        s.search.push_back(secondsOf([&] {
            searchListed = openCustomerList(list, customerlist::kSearch, searchValues);
            paint(grid);
        }));
        // 刷新 from the search's few rows (the grid lays out every row anew),
        // then 刷新 again (as many rows as before).
        s.refresh.push_back(secondsOf([&] {
            listed = openCustomerList(list, customerlist::kAllRecords);
            paint(grid);
        }));
        s.refreshAgain.push_back(secondsOf([&] {
            listed = openCustomerList(list, customerlist::kAllRecords);
            paint(grid);
        }));
        // Painting alone: the rows on screen cached, nothing changed.
        std::vector<double> paints;
        for (int i = 0; i < 5; ++i) {
            // update() marks the viewport as changed, so that paint() has cells to draw although
            // no data changed. The median of five paints stands for the round.
            paints.push_back(secondsOf([&] {
                grid.viewport()->update();
                paint(grid);
            }));
        }
        s.paintOnly.push_back(median(paints));

        // 添加, 编辑, 删除选中信息 on the all-records list, as the window runs
        // them: note, statement, the list follows, the grid paints.
        openCustomerList(list, customerlist::kAllRecords);
        list.completeKeys();  // a user cannot click within the background fill
        list.setRecNo(10);
        paint(grid);
        // A different record number in each run: with 1000 records, run 2 inserts record 1002.
        const QStringList values = customerRecord(c.records + run);
        s.add.push_back(secondsOf([&] {
            // The note is taken before the statement and applied after it. The edit and the delete
            // below keep this order and also give the note the key of their record.
            const Query::ChangeNote note = list.noteChange(Query::Change::Insert);
            connection.execSQL(customerchanges::kInsert, values);
            list.applyChange(note);
            paint(grid);
        }));
        // Read at once: the next INSERT on this connection replaces the value.
        const qint64 added = sqlite3_last_insert_rowid(connection.handle());
        list.setRecNo(10);
        // Taken after the insert, from the row the user would have selected, and outside the
        // clock.
        const qint64 edited = list.fieldText(QStringLiteral("序号")).toLongLong();
        // The source record changes with the run (3, 10, 17 and so on), so successive rounds write
        // other values.
        const QStringList editValues = updateValues(customerRecord(run * 7 + 3), edited);
        s.edit.push_back(secondsOf([&] {
            const Query::ChangeNote note =
                list.noteChange(Query::Change::Update, QString::number(edited));
            connection.execSQL(customerchanges::kUpdate, editValues);
            list.applyChange(note);
            paint(grid);
        }));
        // The list runs from the highest 序号 down, so the record just added is at row 0. Deleting
        // it brings the file back to its size; a mismatch is only reported and the round goes on.
        list.setRecNo(0);
        const QString deleted = list.fieldText(QStringLiteral("序号"));
        if (deleted.toLongLong() != added) std::fprintf(stderr, "  row 0 is not the new record\n");
        s.del.push_back(secondsOf([&] {
            const Query::ChangeNote note = list.noteChange(Query::Change::Delete, deleted);
            connection.execSQL(customerchanges::kDeleteOnePrefix + deleted);
            list.applyChange(note);
            paint(grid);
        }));

        // The statements alone.
        s.insert.push_back(
            secondsOf([&] { connection.execSQL(customerchanges::kInsert, values); }));
        const QString again = QString::number(sqlite3_last_insert_rowid(connection.handle()));
        s.update.push_back(
            secondsOf([&] { connection.execSQL(customerchanges::kUpdate, editValues); }));
        s.remove.push_back(
            secondsOf([&] { connection.execSQL(customerchanges::kDeleteOnePrefix + again); }));
    }

    const double r = median(s.raw);
    const double paintTime = median(s.paintOnly);
    // The least a listing of all records needs: the count, the first page of keys and the rows of
    // that page. For example 0.010 + 0.001 + 0.002 s gives 0.013 s.
    const double keyset = median(s.count) + median(s.firstPage) + median(s.rows64);
    const auto ms = [](double seconds) { return formatSeconds(seconds); };
    // The order here is the order in the table. The log-in limit takes the slower of its two
    // parallel parts: 0.20 s Argon2id, 0.25 s derivation, 0.013 s keyset and 0.004 s paint make
    // 0.267 s. The zero limits of the last two statuses print as dashes, and a goal of 0 gives no
    // verdict.
    const QList<Line> lines = {
        {QStringLiteral("log-in: 确定 until count and first rows are painted"), median(s.login),
         std::max(median(s.argon), median(s.derive)) + keyset + paintTime,
         QStringLiteral("Argon2id %1 ∥ key derivation %2, then the 刷新 limit")
             .arg(ms(median(s.argon)), ms(median(s.derive))),
         0.3},
        {QStringLiteral("first listing on a new connection (key derivation included)"),
         median(s.coldListing), median(s.derive) + keyset + paintTime, QString(), 0},
        {QStringLiteral(
             "刷新 (all records, after a search) until count and first rows are painted"),
         median(s.refresh), keyset + paintTime,
         QStringLiteral("count %1 + first keyset page %2 + 64 rows %3 + paint %4")
             .arg(ms(median(s.count)), ms(median(s.firstPage)), ms(median(s.rows64)),
                  ms(paintTime)),
         0.03},
        {QStringLiteral("刷新 again (the same number of rows)"), median(s.refreshAgain),
         keyset + paintTime, QString(), 0.03},
        {QStringLiteral("status 跟进中 until count and first rows are painted"),
         median(s.status[0]),
         median(s.statusCount) + median(s.firstPage) + median(s.rows64) + paintTime,
         QStringLiteral("count of the status %1 + page + rows + paint")
             .arg(ms(median(s.statusCount))),
         0.03},
        {QStringLiteral("status 未成交"), median(s.status[1]), 0, QString(), 0.03},
        {QStringLiteral("status 已成交"), median(s.status[2]), 0, QString(), 0.03},
        {QStringLiteral("查询 (search) until count and rows are painted"), median(s.search),
         median(s.searchKeys) + median(s.rows64) + paintTime,
         QStringLiteral("keys %1 + rows + paint").arg(ms(median(s.searchKeys))), 0.03},
        {QStringLiteral("添加 until the grid shows the change (INSERT included)"), median(s.add),
         median(s.insert) + paintTime,
         QStringLiteral("INSERT %1 + paint").arg(ms(median(s.insert))), 0.03},
        {QStringLiteral("编辑 until the grid shows the change"), median(s.edit),
         median(s.update) + paintTime,
         QStringLiteral("UPDATE %1 + paint").arg(ms(median(s.update))), 0.03},
        {QStringLiteral("删除选中信息 until the grid shows the change"), median(s.del),
         median(s.remove) + paintTime,
         QStringLiteral("DELETE %1 + paint").arg(ms(median(s.remove))), 0.03},
        {QStringLiteral("the rest of the keys, read in slices after a listing"), median(s.fill),
         median(s.keysOnly), QStringLiteral("keys only"), 0},
    };

    QString table = QStringLiteral("\n### N = %1 (R = %2; shipped indexes built in %3)\n\n")
                        .arg(c.records)
                        .arg(formatSeconds(r), formatSeconds(indexBuild));
    table += QStringLiteral(
        "| operation | median | ratio | measured limit | goal | |\n"
        "|---|---|---|---|---|---|\n");
    for (const Line& l : lines) table += row(l, r);
    // Keys still missing would make the list look smaller than it is when full, so they are read
    // before its bytes are taken.
    list.completeKeys();
    // 1,600,000 bytes for 50,000 records give 32 B/record; max(1, …) keeps an empty list from
    // dividing by zero.
    const double bytes = double(list.listBytes()) / std::max(1, list.recordCount());
    const ProcessMemory memory = processMemory();
    table += QStringLiteral("| memory of the open list | %1 B/record | | | ≤ 64 B/record | %2 |\n")
                 .arg(bytes, 0, 'f', 1)
                 .arg(bytes <= 64 ? QStringLiteral("met") : QStringLiteral("missed"));
    table += QStringLiteral(
                 "| peak resident with the list open (VmHWM), R included | %1 MiB | | | | |\n")
                 .arg(memory.peakKiB / 1024.0, 0, 'f', 1);
    // These counts are overwritten in each round, so they are those of the last one.
    table +=
        QStringLiteral("\nRecords listed: all %1, 跟进中 %2, 未成交 %3, 已成交 %4, search %5.\n")
            .arg(listed)
            .arg(statusListed[0])
            .arg(statusListed[1])
            .arg(statusListed[2])
            .arg(searchListed);
    // Passed as an argument and not as the format, so a percent sign in the table prints as it is.
    std::printf("%s", qPrintable(table));
    std::fflush(stdout);

    c.results.add(kSummary, QStringLiteral("R: raw sqlite3_step, all columns as text"), c.records,
                  formatSeconds(r));
    for (const Line& l : lines)
        c.results.add(kSummary, l.what, c.records, formatAgainst(l.seconds, r));
    c.results.add(kSummary, QStringLiteral("memory of the open list"), c.records,
                  QStringLiteral("%1 B/record").arg(bytes, 0, 'f', 1));
    // Leaves R in the context, where it outlives this function.
    c.raw = r;
}

}  // namespace corvane::bench
