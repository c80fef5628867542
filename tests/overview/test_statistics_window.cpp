// The 客户统计 tab in the main window: the fourth tab, after 关于; a later
// start gives an older file the indexes it counts with; the shown tab counts
// the window's own list again after a change command; every name of every
// chart (bars and statuses) is painted at the window's first size, at
// 1024×768 and at its smallest.
#include <QAccessible>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QMenuBar>
#include <QPieSeries>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

#include "AdminPassword.h"
#include "Connection.h"
#include "CustomerStatistics.h"
#include "Database.h"
#include "MainWindow.h"
#include "ModalScript.h"
#include "Query.h"
#include "RecordCommands.h"
#include "ScriptedTest.h"
#include "StatisticsTab.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

const QString kKey = QStringLiteral("overview-key");

QStringList statisticsIndexes(Connection& connection) {
    QStringList names;
    Statement s(connection,
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                               "AND name IN ('MyTable_客户渠道', 'MyTable_级别', "
                               "'MyTable_行业类别', 'MyTable_编辑时间') ORDER BY name"));
    while (s.step()) names << s.text(0);
    return names;
}

// A later start of a file made by `fill`, with the window shown.
struct StartedOn {
    test::ScratchDir dir;
    std::unique_ptr<MainWindow> form;

    explicit StartedOn(const std::function<void(Connection&)>& fill) {
        dir.writeSettings(kKey);
        {
            Connection file;
            configureConnection(file, dir.databaseFile(), kKey);
            createDatabase(file, hashAdminPassword(QStringLiteral("pw")), QDate::currentDate());
            fill(file);
        }
        ModalScript::queuePrompt(QStringLiteral("pw"));
        form = std::make_unique<MainWindow>();
        form->startUp();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qWarning("the window was not exposed");
    }
};

// The names of the bars or slices that the chart paints as text where they
// can be seen, with their places in the view; and the names it has.
struct ChartNames {
    QStringList names;
    QMap<QString, QRect> painted;
};
ChartNames chartNames(QChartView* view) {
    ChartNames out;
    for (QAbstractAxis* axis : view->chart()->axes(Qt::Vertical))
        if (auto* names = qobject_cast<QBarCategoryAxis*>(axis)) out.names = names->categories();
    for (QAbstractSeries* series : view->chart()->series())
        if (auto* pie = qobject_cast<QPieSeries*>(series))
            for (const QPieSlice* slice : pie->slices()) out.names << slice->label();
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || !out.names.contains(text->toPlainText())) continue;
        const QRect place = view->mapFromScene(text->sceneBoundingRect()).boundingRect();
        out.painted.insert(text->toPlainText(), place);
    }
    return out;
}

// Dark pixels (text) in the rectangle of the image.
int darkPixels(const QImage& image, const QRect& area) {
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++n;
    return n;
}

}  // namespace

class TestStatisticsWindow : public test::ScriptedTest {
    Q_OBJECT

private slots:
    void laterStartCountsInTheFourthTab() {
        // A file as an older Corvane left it: no overview indexes, two records.
        test::ScratchDir dir;
        dir.writeSettings(kKey);
        {
            Connection older;
            configureConnection(older, dir.databaseFile(), kKey);
            createDatabase(older, hashAdminPassword(QStringLiteral("pw")), QDate::currentDate());
            for (const QString& sql : statistics::kCreateIndexes)
                older.execSQL(QStringLiteral("DROP INDEX ") + sql.section(u' ', 5, 5));
            QVERIFY(statisticsIndexes(older).isEmpty());
            for (const char* type : {"跟进中", "已成交"})
                older.execSQL(
                    QStringLiteral("INSERT INTO MyTable(客户名称, 类型) VALUES('老客户', ?)"),
                    {QString::fromUtf8(type)});
        }
        ModalScript::queuePrompt(QStringLiteral("pw"));
        MainWindow form;
        form.startUp();
        QVERIFY(form.customerList()->isOpen());
        QCOMPARE(statisticsIndexes(form.customerConnection()).size(), 4);

        auto* pages = form.control<QTabWidget>("PageControl1");
        QCOMPARE(pages->count(), 4);
        QCOMPARE(pages->tabText(3), QStringLiteral("客户统计"));
        QCOMPARE(pages->tabText(2), QStringLiteral("关于"));
        auto* tab = qobject_cast<StatisticsTab*>(pages->widget(3));
        QVERIFY(tab);

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(tab->counts().total, 0);  // not counted while never shown
        // The user clicks the tab.
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                          pages->tabBar()->tabRect(3).center());
        QTRY_COMPARE(tab->counts().total, 2);
        QCOMPARE(tab->counts().byStatus.at(0).count, 1);  // 跟进中

        // 添加 from the editing panel (on another tab) while 客户统计 is shown.
        form.setControlText(form.control<QLineEdit>("LabeledEdit_name"), QStringLiteral("新客户"));
        form.setControlText(form.control<QWidget>("ComboBox_type"), QStringLiteral("跟进中"));
        form.records().addCustomer();
        QTRY_COMPARE(tab->counts().total, 3);
        QCOMPARE(tab->counts().byStatus.at(0).count, 2);
        // What a screen reader is given for the chart.
        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(tab->statusChart);
        QVERIFY(chart);
        QVERIFY(
            chart->text(QAccessible::Description).startsWith(QStringLiteral("跟进中 2（66.7%）")));
    }

    // Ten values and the rest in each bar chart, with levels as owners keep
    // them (A类, C类, 重要, stars), and three statuses: every name is painted, whole, inside its
    // chart and clear of the others, at the window's first size (its client
    // area 875×535 under the menu), at 1024×768 and at its smallest (where
    // the names are drawn smaller).
    void everyNameOfEveryChartIsPainted() {
        const QStringList levels = {"C类", "A类", "重要", "★★★",   "★",        "★★",
                                    "VIP", "B类", "一般", "★★★★★", "普通客户", "待定"};
        const QStringList channels = {"电话营销",     "搜索引擎", "朋友介绍", "其他来源",
                                      "自然登门",     "展会",     "抖音",     "微信群",
                                      "老客户转介绍", "地推",     "官网留言", "报纸"};
        const QStringList industries = {"互联网",       "金融",     "医院",         "房地产",
                                        "其他",         "餐饮连锁", "教育培训",     "五金建材",
                                        "服装批发零售", "物流",     "汽车维修保养", "农业"};
        const QStringList statuses = {"跟进中", "已成交", "意向客户"};
        StartedOn s([&](Connection& file) {
            // Value k of each column on 12 - k records: 78 records, and in
            // each chart ten bars and the rest.
            for (int k = 0; k < 12; ++k)
                for (int n = 0; n < 12 - k; ++n)
                    file.execSQL(QStringLiteral("INSERT INTO MyTable(客户名称, 类型, 客户渠道, "
                                                "级别, 行业类别) VALUES('客户', ?, ?, ?, ?)"),
                                 {statuses[k % 3], channels[k], levels[k], industries[k]});
        });
        MainWindow& form = *s.form;
        auto* pages = form.control<QTabWidget>("PageControl1");
        auto* tab = qobject_cast<StatisticsTab*>(pages->widget(3));
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                          pages->tabBar()->tabRect(3).center());
        QTRY_COMPARE(tab->counts().total, 78);

        const QSize firstSize(875, 535 + form.menuBar()->height());
        for (const QSize& size : {firstSize, QSize(1024, 768), form.minimumSize()}) {
            form.resize(size);
            QTRY_COMPARE(form.size(), size);
            for (QChartView* view :
                 {tab->statusChart, tab->channelChart, tab->levelChart, tab->industryChart}) {
                const QString where = QStringLiteral("%1 at %2×%3")
                                          .arg(view->accessibleName())
                                          .arg(size.width())
                                          .arg(size.height());
                const int shown = view == tab->statusChart ? 3 : 11;
                QTRY_VERIFY2(chartNames(view).painted.size() == shown, qPrintable(where));
                const ChartNames bars = chartNames(view);
                QCOMPARE(bars.names.size(), shown);
                const QImage image = view->grab().toImage();
                const QList<QRect> places = bars.painted.values();
                for (const QString& name : bars.names) {
                    const QRect place = bars.painted.value(name);
                    QVERIFY2(view->rect().contains(place), qPrintable(where + u' ' + name));
                    QVERIFY2(darkPixels(image, place) > 5, qPrintable(where + u' ' + name));
                }
                for (int a = 0; a < places.size(); ++a)
                    for (int b = a + 1; b < places.size(); ++b)
                        QVERIFY2(!places[a].adjusted(0, 1, 0, -1).intersects(places[b]),
                                 qPrintable(where));
            }
        }
        QVERIFY(chartNames(tab->levelChart).names.contains(QStringLiteral("★★★")));
    }
};

QTEST_MAIN(TestStatisticsWindow)
#include "test_statistics_window.moc"
