// The 客户统计 tab in the main window: the fourth tab, after 关于; a later
// start gives an older file the indexes it counts with; the shown tab counts
// the window's own list again after a change command.
#include <QAccessible>
#include <QChartView>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "AdminPassword.h"
#include "Connection.h"
#include "CustomerStatistics.h"
#include "Database.h"
#include "MainWindow.h"
#include "ModalScript.h"
#include "Query.h"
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
        form.addCustomer();
        QTRY_COMPARE(tab->counts().total, 3);
        QCOMPARE(tab->counts().byStatus.at(0).count, 2);
        // What a screen reader is given for the chart.
        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(tab->statusChart);
        QVERIFY(chart);
        QVERIFY(
            chart->text(QAccessible::Description).startsWith(QStringLiteral("跟进中 2（66.7%）")));
    }
};

QTEST_MAIN(TestStatisticsWindow)
#include "test_statistics_window.moc"
