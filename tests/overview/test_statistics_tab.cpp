// The tab 客户统计 on its own, over a customer list on a small fixture: the
// charts carry the fixture's counts, read back from the charts and from the
// accessibility interface; they are painted; a change of the list while the
// tab is shown counts again, and a hidden tab runs no statement.
#include <QAccessible>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGuiApplication>
#include <QHorizontalBarSeries>
#include <QPieSeries>
#include <QTest>

#include "BusyPointer.h"
#include "CustomerList.h"
#include "CustomerTable.h"
#include "OverviewRecords.h"
#include "Query.h"
#include "StatisticsTab.h"

using namespace corvane;
using corvane::test::CustomerTable;
using corvane::test::kNow;
using corvane::test::record;

namespace {

// Label → value of each slice of the pie.
QMap<QString, qreal> slices(QChartView* view) {
    QMap<QString, qreal> out;
    const auto series = view->chart()->series();
    if (series.isEmpty()) return out;
    for (QPieSlice* slice : static_cast<QPieSeries*>(series.first())->slices())
        out.insert(slice->label(), slice->value());
    return out;
}

// "label=value" of each bar, from the top of the chart down.
QStringList bars(QChartView* view) {
    QStringList out;
    const auto series = view->chart()->series();
    if (series.isEmpty()) return out;
    auto* bars = static_cast<QHorizontalBarSeries*>(series.first());
    const auto axes = bars->attachedAxes();
    QBarCategoryAxis* names = nullptr;
    for (QAbstractAxis* axis : axes)
        if (auto* a = qobject_cast<QBarCategoryAxis*>(axis)) names = a;
    if (!names || bars->barSets().isEmpty()) return out;
    QBarSet* set = bars->barSets().first();
    for (int i = set->count() - 1; i >= 0; --i)
        out << QStringLiteral("%1=%2").arg(names->categories().at(i)).arg(set->at(i));
    return out;
}

QString accessible(QWidget* widget, QAccessible::Text text) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(text) : QString();
}

// Pixels of about this colour in the widget as painted.
int pixelsNear(QWidget* widget, const QColor& colour) {
    const QImage image = widget->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                    qAbs(c.blue() - colour.blue()) <
                24)
                ++n;
        }
    return n;
}

int statementsRun = 0;
void countStatement() { ++statementsRun; }

// A list over the fixture, and the tab over the list, at the window's size.
struct Shown {
    CustomerTable table{true};
    Query list{QStringLiteral("FDQuery1"), &table.connection};
    StatisticsTab tab{&list};

    Shown() {
        tab.setClock([] { return kNow; });
        tab.resize(875, 490);
    }
    void show() {
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
    }
    // Counted once control was back in the event loop.
    void waitForCount(qint64 total) { QTRY_COMPARE(tab.counts().total, total); }
};

}  // namespace

class TestStatisticsTab : public QObject {
    Q_OBJECT

private slots:
    void init() { Connection::setStatementObserver(nullptr); }

    void chartsCarryTheCounts() {
        Shown s;
        // 跟进中 3, 未成交 2, 已成交 1, two others; 12 channels (so a rest);
        // levels and industries as the fixture gives them.
        QList<QStringList> records;
        const QString recent = kNow.addDays(-2).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const QString older = kNow.addDays(-20).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const QString old = QStringLiteral("2020-01-01 00:00:00");
        const QStringList types = {"跟进中", "跟进中", "跟进中",   "未成交",
                                   "未成交", "已成交", "客户类型", "暂缓"};
        for (int i = 0; i < types.size(); ++i)
            s.table.insertValues(record(types[i], QStringLiteral("渠道%1").arg(i % 3),
                                        i == 0 ? QString() : QStringLiteral("金融"),
                                        i < 5 ? QStringLiteral("★★") : QStringLiteral("★"),
                                        i < 2 ? recent : (i < 5 ? older : old)));
        for (int c = 3; c < 14; ++c)
            s.table.insertValues(record(QStringLiteral("未成交"), QStringLiteral("渠道%1").arg(c),
                                        QStringLiteral("医院"), QStringLiteral("★★★"), old));
        openCustomerList(s.list, customerlist::kAllRecords);
        s.show();
        s.waitForCount(19);

        QCOMPARE(slices(s.tab.statusChart),
                 (QMap<QString, qreal>{{QStringLiteral("跟进中 3（15.8%）"), 3},
                                       {QStringLiteral("未成交 13（68.4%）"), 13},
                                       {QStringLiteral("已成交 1（5.3%）"), 1},
                                       {QStringLiteral("其他 2（10.5%）"), 2}}));
        // 渠道0..2 have 3, 3, 2; 渠道3..13 one each: ten bars, then the rest.
        QCOMPARE(bars(s.tab.channelChart),
                 QStringList({"渠道0=3", "渠道1=3", "渠道2=2", "渠道10=1", "渠道11=1", "渠道12=1",
                              "渠道13=1", "渠道3=1", "渠道4=1", "渠道5=1", "其他=4"}));
        QCOMPARE(bars(s.tab.levelChart), QStringList({"★★★=11", "★★=5", "★=3"}));
        QCOMPARE(bars(s.tab.industryChart), QStringList({"医院=11", "金融=7", "（空）=1"}));
        QCOMPARE(s.tab.summary->text(),
                 QStringLiteral("客户总数：19　　最近 7 天编辑：2　　最近 30 天编辑：5"));

        // What a screen reader gets: the name, and the numbers as text.
        QCOMPARE(accessible(s.tab.levelChart, QAccessible::Name),
                 QStringLiteral("按客户级别统计的客户"));
        QCOMPARE(accessible(s.tab.levelChart, QAccessible::Description),
                 QStringLiteral("★★★ 11（57.9%）；★★ 5（26.3%）；★ 3（15.8%）"));
        QVERIFY(accessible(s.tab.statusChart, QAccessible::Description)
                    .startsWith(QStringLiteral("跟进中 3（15.8%）；未成交 13（68.4%）")));
        QCOMPARE(s.tab.channelChart->toolTip(),
                 accessible(s.tab.channelChart, QAccessible::Description));
        QVERIFY(accessible(s.tab.summary, QAccessible::Name).contains(QStringLiteral("客户总数")));
    }

    void emptyDatabase() {
        Shown s;
        openCustomerList(s.list, customerlist::kAllRecords);
        s.show();
        QTRY_VERIFY(s.tab.statusChart->chart()->title().contains(QStringLiteral("暂无客户记录")));
        QCOMPARE(s.tab.summary->text(),
                 QStringLiteral("客户总数：0　　最近 7 天编辑：0　　最近 30 天编辑：0"));
        QVERIFY(slices(s.tab.statusChart).isEmpty());
        QVERIFY(bars(s.tab.channelChart).isEmpty());
        QCOMPARE(accessible(s.tab.industryChart, QAccessible::Description),
                 QStringLiteral("暂无客户记录"));
    }

    // The bars and slices are painted in their colours, the labels in dark
    // text left of the bars.
    void chartsArePainted() {
        Shown s;
        for (int i = 0; i < 6; ++i)
            s.table.insertValues(record(i % 2 ? QStringLiteral("跟进中") : QStringLiteral("已成交"),
                                        QStringLiteral("电话营销"), QStringLiteral("金融"),
                                        QStringLiteral("★"), QStringLiteral("2020-01-01")));
        openCustomerList(s.list, customerlist::kAllRecords);
        s.show();
        s.waitForCount(6);
        QVERIFY(pixelsNear(s.tab.statusChart, QColor(0x24, 0x58, 0xa6)) > 500);  // 跟进中
        QVERIFY(pixelsNear(s.tab.statusChart, QColor(0x2e, 0x8b, 0x57)) > 500);  // 已成交
        QVERIFY(pixelsNear(s.tab.statusChart, QColor(0xd9, 0x8b, 0x2b)) == 0);   // no 未成交
        QVERIFY(pixelsNear(s.tab.channelChart, QColor(0x24, 0x58, 0xa6)) > 500);
        const QImage labels = s.tab.channelChart->grab().toImage().copy(
            0, 0, s.tab.channelChart->width() / 4, s.tab.channelChart->height());
        int dark = 0;
        for (int y = 0; y < labels.height(); ++y)
            for (int x = 0; x < labels.width(); ++x)
                if (labels.pixelColor(x, y).lightness() < 100) ++dark;
        QVERIFY2(dark > 30, "no label text left of the bars");

        // The charts follow the window's size.
        const QSize small = s.tab.channelChart->size();
        s.tab.resize(1400, 900);
        QTRY_VERIFY(s.tab.channelChart->width() > small.width() + 150);
        QVERIFY(s.tab.channelChart->height() > small.height() + 150);
        QVERIFY(pixelsNear(s.tab.channelChart, QColor(0x24, 0x58, 0xa6)) > 1000);
    }

    // A change ends with the list's refresh: the shown tab counts again and
    // paints the new numbers. A hidden tab runs nothing until it is shown.
    void changesWhileShownCountAgain() {
        Shown s;
        s.table.insertValues(record(QStringLiteral("跟进中"), QStringLiteral("电话营销"),
                                    QStringLiteral("金融"), QStringLiteral("★"), QString()));
        openCustomerList(s.list, customerlist::kAllRecords);
        s.show();
        s.waitForCount(1);
        const QImage before = s.tab.channelChart->grab().toImage();

        for (int i = 0; i < 3; ++i)
            s.table.insertValues(record(QStringLiteral("已成交"), QStringLiteral("搜索引擎"),
                                        QStringLiteral("金融"), QStringLiteral("★"), QString()));
        s.list.refresh();
        s.waitForCount(4);
        QCOMPARE(bars(s.tab.channelChart), QStringList({"搜索引擎=3", "电话营销=1"}));
        QVERIFY(s.tab.channelChart->grab().toImage() != before);

        s.tab.hide();
        statementsRun = 0;
        Connection::setStatementObserver(&countStatement);
        s.table.remove(1);
        const int byTheChange = statementsRun;
        s.list.refresh();
        const int byTheRefresh = statementsRun;
        QTest::qWait(50);
        QCOMPARE(statementsRun, byTheRefresh);  // nothing counted while hidden
        QVERIFY(byTheChange > 0);
        QCOMPARE(s.tab.counts().total, 4);

        s.show();
        s.waitForCount(3);
        QVERIFY(statementsRun > byTheRefresh);
    }

    // The counts run under the busy pointer, which returns once the event
    // loop is idle.
    void busyPointerWhileCounting() {
        Shown s;
        openCustomerList(s.list, customerlist::kAllRecords);
        s.show();
        s.waitForCount(0);
        QCoreApplication::processEvents();
        installBusyPointer();
        QVERIFY(!QGuiApplication::overrideCursor());
        s.tab.recount();
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QTRY_VERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(TestStatisticsTab)
#include "test_statistics_tab.moc"
