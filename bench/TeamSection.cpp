// The customer list in team mode, against a private PostgreSQL server holding
// the same records: what a colleague waits for in the window, timed through
// the window's own code (the list over the server's listing engine, the
// grid's model and a QTableView attached offscreen), each step until the
// count and the first rows are painted. R here is psql's COPY of every row
// and column of the server's table, newest first, its output discarded.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "BenchContext.h"
#include "Connection.h"
#include "CustomerData.h"
#include "CustomerList.h"
#include "CustomerListModel.h"
#include "CustomerView.h"
#include "Error.h"
#include "Measure.h"
#include "PaintedGrid.h"
#include "PrivateTeamServer.h"
#include "Query.h"
#include "Schema.h"
#include "TeamConnection.h"
#include "TeamCustomer.h"
#include "TeamCustomerRecords.h"
#include "TeamCustomerView.h"
#include "TeamListingEngine.h"
#include "TeamSchema.h"
#include "TeamUpload.h"

namespace corvane::bench {

namespace {

const QString kSummary = QStringLiteral("Team server: the window's waits (median; ratio to R)");

const QString kRawSql =
    QStringLiteral("COPY (SELECT * FROM corvane.MyTable ORDER BY 序号 DESC) TO STDOUT");

// The same COPY of only the columns the list shows: the server's table also
// holds the search terms and the two sort keys, which R reads too.
QString shownColumnsSql() {
    return QStringLiteral("COPY (SELECT %1 FROM corvane.MyTable ORDER BY 序号 DESC) TO STDOUT")
        .arg(team::customerSelectList());
}

// One line of the table: the figure and its goal.
struct Line {
    QString what;
    double seconds;
    double goalR;
};

QString row(const Line& l, double r, double shown) {
    const double ratio = l.seconds / r;
    const double shownRatio = l.seconds / shown;
    const QString goal = QStringLiteral("≤ %1 R (%2)").arg(l.goalR).arg(formatSeconds(l.goalR * r));
    const double by = l.seconds / (l.goalR * r);
    const QString verdict =
        by <= 1 ? QStringLiteral("met") : QStringLiteral("missed ×%1").arg(by, 0, 'f', 2);
    const auto digits = [](double x) { return x < 0.01 ? 4 : (x < 1 ? 3 : 2); };
    return QStringLiteral("| %1 | %2 | %3 R | %4 R′ | %5 | %6 |\n")
        .arg(l.what, formatSeconds(l.seconds), QString::number(ratio, 'f', digits(ratio)),
             QString::number(shownRatio, 'f', digits(shownRatio)), goal, verdict);
}

// How long filling the server took, step by step (not a goal).
struct Fill {
    double file = 0, upload = 0, vacuum = 0;
    double total() const { return file + upload + vacuum; }
};

// The file the records come from, made as the other sections make theirs,
// then the server's tables made by the administrator's first log-in and
// filled by 上传到团队服务器, and the planner's statistics brought up to date.
Fill fillServer(const BenchContext& context, const PrivateTeamServer& server) {
    Fill fill;
    QTemporaryDir dir;
    Connection file;
    file.setConnectionString(schema::connectionString(
        QDir(dir.path()).filePath(QString::fromUtf16(schema::kDatabaseFileName))));
    file.addParam(context.connection.params().last());
    fill.file = secondsOf([&] { createCustomers(file, context.records); });
    team::TeamConnection admin(server.settings(server.administrator()),
                               server.administratorPassword());
    std::optional<team::UploadCounts> counts;
    fill.upload = secondsOf([&] {
        team::TeamSchema(admin).prepare();
        counts = team::uploadToTeam(file, admin);
    });
    if (!counts || counts->customers != context.records)
        throw Error(QStringLiteral("the upload did not bring every record"));
    fill.vacuum = secondsOf([&] { admin.exec(QStringLiteral("VACUUM ANALYZE corvane.MyTable")); });
    return fill;
}

struct Samples {
    std::vector<double> raw, rawShown, login, refresh, status, search, filterChinese, filterPinyin,
        filterInitials, sort, add, edit, del, countAll, countStatus;
};

struct Listed {
    int all = 0, status = 0, search = 0, filterChinese = 0, filterPinyin = 0, filterInitials = 0;
};

void measure(BenchContext& context, const PrivateTeamServer& server) {
    const Fill fill = fillServer(context, server);
    std::fprintf(stderr, "  team server filled in %.1f s\n", fill.total());

    const QString searchText = customerRecord(context.records / 2).at(0);
    const QStringList searchValues = customerlist::searchValues(searchText);
    const team::TeamSettings memberSettings = server.settings(server.member());

    // A colleague's session: the connection outlives the list that reads
    // through it.
    std::unique_ptr<team::TeamConnection> member;
    Query list(QStringLiteral("FDQuery1"),
               std::unique_ptr<ListingEngine>());  // the log-in gives it its engine
    ShownGrid shown(list);
    Grid& grid = shown.grid;

    Samples s;
    Listed listed;
    // A filter or a sort until painted; the view is taken off again after.
    const auto timedView = [&](const CustomerViewSettings& view, int& shown) {
        const double seconds = secondsOf([&] {
            list.setKeyView(team::teamCustomerView(*member, view));
            shown = list.recordCount();
            paint(grid);
        });
        list.setKeyView({});
        return seconds;
    };
    // A listing until painted.
    const auto listing = [&](const QString& sql, const QStringList& values, int& shown) {
        return secondsOf([&] {
            shown = openCustomerList(list, sql, values);
            paint(grid);
        });
    };

    for (int run = 0; run < context.runs; ++run) {
        s.raw.push_back(server.psqlSeconds(kRawSql));
        s.rawShown.push_back(server.psqlSeconds(shownColumnsSql()));

        // Log-in: from 确定 until the count and the first rows are painted,
        // on a new connection to the server.
        std::unique_ptr<team::TeamConnection> previous = std::move(member);
        s.login.push_back(secondsOf([&] {
            member =
                std::make_unique<team::TeamConnection>(memberSettings, server.memberPassword());
            team::TeamSchema(*member).prepare();
            list.setEngine(std::make_unique<team::TeamListingEngine>(*member));
            listed.all = openCustomerList(list, customerlist::kAllRecords);
            paint(grid);
        }));
        previous.reset();

        // The server's own part of a listing: counting its records.
        s.countAll.push_back(secondsOf(
            [&] { member->scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable")); }));
        s.countStatus.push_back(secondsOf([&] {
            member->scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable WHERE 类型 = $1"),
                           {QStringLiteral("跟进中")});
        }));

        s.status.push_back(listing(customerlist::kStatusFollowingUp, {}, listed.status));
        s.search.push_back(listing(customerlist::kSearch, searchValues, listed.search));
        // 刷新 from the search's few rows: the grid lays out every row anew.
        s.refresh.push_back(listing(customerlist::kAllRecords, {}, listed.all));

        // The filter and the sort on the all-records list, whose keys the
        // window has read in slices long before anyone types.
        list.completeKeys();
        s.filterChinese.push_back(
            timedView({QStringLiteral("天成"), {}, false}, listed.filterChinese));
        s.filterPinyin.push_back(
            timedView({QStringLiteral("tiancheng"), {}, false}, listed.filterPinyin));
        s.filterInitials.push_back(
            timedView({QStringLiteral("gzt"), {}, false}, listed.filterInitials));
        int sorted = 0;
        s.sort.push_back(timedView({QString(), QStringLiteral("客户名称"), false}, sorted));
        if (sorted != listed.all) std::fprintf(stderr, "  the sort lost records\n");

        // 添加, 编辑, 删除选中信息 as the window runs them: note, the server's
        // change, the list follows, the grid paints.
        team::TeamCustomerRecords records(*member);
        list.setRecNo(10);
        paint(grid);
        const QStringList values = customerRecord(context.records + run);
        qint64 added = 0;
        s.add.push_back(secondsOf([&] {
            Query::ChangeNote note = list.noteChange(Query::Change::Insert);
            added = records.add(values).key;
            note.key = added;
            list.applyChange(note);
            paint(grid);
        }));
        list.setRecNo(10);
        const QString editedText = list.fieldText(QStringLiteral("序号"));
        const qint64 version = list.fieldText(QString::fromUtf16(kRowVersionColumn)).toLongLong();
        QStringList editValues = customerRecord(run * 7 + 3);
        editValues[8] = QStringLiteral("2024-06-01 12:00:00");  // 编辑时间
        s.edit.push_back(secondsOf([&] {
            const Query::ChangeNote note = list.noteChange(Query::Change::Update, editedText);
            const RecordChange change = records.edit(editedText.toLongLong(), version, editValues);
            if (!change.done())
                std::fprintf(stderr, "  edit refused: %s\n", qPrintable(change.message));
            list.applyChange(note);
            paint(grid);
        }));
        list.setRecNo(0);
        const QString deleted = list.fieldText(QStringLiteral("序号"));
        if (deleted.toLongLong() != added) std::fprintf(stderr, "  row 0 is not the new record\n");
        const qint64 deletedVersion =
            list.fieldText(QString::fromUtf16(kRowVersionColumn)).toLongLong();
        s.del.push_back(secondsOf([&] {
            const Query::ChangeNote note = list.noteChange(Query::Change::Delete, deleted);
            const RecordChange change = records.moveToBin(deleted, deletedVersion);
            if (!change.done())
                std::fprintf(stderr, "  deletion refused: %s\n", qPrintable(change.message));
            list.applyChange(note);
            paint(grid);
        }));
    }
    list.close();

    const double r = median(s.raw);
    const double rShown = median(s.rawShown);
    const QList<Line> lines = {
        {QStringLiteral("log-in: connect, schema check, all records until painted"),
         median(s.login), 0.3},
        {QStringLiteral("刷新 (all records, after a search) until painted"), median(s.refresh),
         0.05},
        {QStringLiteral("status 跟进中 until painted"), median(s.status), 0.05},
        {QStringLiteral("查询 (search by a name) until painted"), median(s.search), 0.05},
        {QStringLiteral("筛选 \"天成\" (Chinese) until painted"), median(s.filterChinese), 0.05},
        {QStringLiteral("筛选 \"tiancheng\" (pinyin) until painted"), median(s.filterPinyin), 0.05},
        {QStringLiteral("筛选 \"gzt\" (pinyin initials) until painted"), median(s.filterInitials),
         0.05},
        {QStringLiteral("sort by 客户名称, first click, until painted"), median(s.sort), 0.5},
        {QStringLiteral("添加 until the grid shows it"), median(s.add), 0.05},
        {QStringLiteral("编辑 until the grid shows it"), median(s.edit), 0.05},
        {QStringLiteral("删除选中信息 (into the bin) until the grid shows it"), median(s.del),
         0.05},
    };

    QString table = QStringLiteral("\n### Team server, N = %1 (R = %2, R′ = %3; filled in %4)\n\n")
                        .arg(context.records)
                        .arg(formatSeconds(r), formatSeconds(rShown), formatSeconds(fill.total()));
    table += QStringLiteral(
        "| operation | median | ratio | ratio to R′ | goal | |\n"
        "|---|---|---|---|---|---|\n");
    for (const Line& l : lines) table += row(l, r, rShown);
    table +=
        QStringLiteral(
            "\nR: psql `%1`, output discarded (process start included). R′: the same of "
            "only the columns the list shows (`%2`), without the search terms and sort "
            "keys the table also holds. Records listed: all %3, 跟进中 %4, search %5, "
            "天成 %6, tiancheng %7, gzt %8. The server counts all records in %9 and those "
            "of 跟进中 in %10. Filled: the file %11, 上传到团队服务器 (with the tables "
            "made) %12, VACUUM ANALYZE %13.\n")
            .arg(kRawSql, team::customerSelectList())
            .arg(listed.all)
            .arg(listed.status)
            .arg(listed.search)
            .arg(listed.filterChinese)
            .arg(listed.filterPinyin)
            .arg(listed.filterInitials)
            .arg(formatSeconds(median(s.countAll)), formatSeconds(median(s.countStatus)),
                 formatSeconds(fill.file), formatSeconds(fill.upload), formatSeconds(fill.vacuum));
    std::printf("%s", qPrintable(table));
    std::fflush(stdout);

    context.results.add(kSummary, QStringLiteral("R: psql COPY, all columns, newest first"),
                        context.records, formatSeconds(r));
    context.results.add(kSummary, QStringLiteral("R′: the same, only the columns the list shows"),
                        context.records, formatSeconds(rShown));
    for (const Line& l : lines)
        context.results.add(kSummary, l.what, context.records, formatAgainst(l.seconds, r));
}

}  // namespace

void runTeamSection(BenchContext& context) {
    PrivateTeamServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "  team server skipped: %s\n", qPrintable(server.problem()));
        context.results.add(kSummary, QStringLiteral("skipped"), context.records,
                            server.postgresMissing() ? QStringLiteral("no PostgreSQL 15")
                                                     : QStringLiteral("server did not start"));
        return;
    }
    try {
        measure(context, server);
    } catch (const Error& e) {
        std::fprintf(stderr, "  team server section failed: %s\n", qPrintable(e.message()));
        context.results.add(kSummary, QStringLiteral("failed"), context.records, e.message());
    }
}

}  // namespace corvane::bench
