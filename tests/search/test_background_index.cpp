// A file without the search index gets it built in the background after
// log-in: the list is there at once, the status bar says how far the build
// got, the filter answers right throughout, changes made meanwhile are kept,
// and a window closed halfway leaves a file whose build goes on next time.
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <atomic>
#include <memory>

#include "AdminPassword.h"
#include "Connection.h"
#include "CustomerChanges.h"
#include "CustomerFilter.h"
#include "Database.h"
#include "MainWindow.h"
#include "ModalScript.h"
#include "Query.h"
#include "RecordCommands.h"
#include "ScriptedTest.h"
#include "SearchIndex.h"
#include "SearchIndexBuild.h"
#include "Session.h"
#include "StatusPanels.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

const QString kKey = QStringLiteral("index-build-key");
const QString kPassword = QStringLiteral("pw");
// Five steps of records.
constexpr int kRecords = 5000;

QString nameOf(int i) {
    return i % 500 == 0 ? QStringLiteral("广州天河%1商行").arg(i) : QStringLiteral("客户%1").arg(i);
}

// A file as an earlier version left it: customers typed over the years, and
// no search index.
void makeFileWithoutIndex(const test::ScratchDir& dir) {
    dir.writeSettings(kKey);
    Connection c;
    configureConnection(c, dir.databaseFile(), kKey);
    createDatabase(c, hashAdminPassword(kPassword), QDate::currentDate());
    search::dropIndex(c);
    c.execSQL(QStringLiteral("BEGIN"));
    for (int i = 0; i < kRecords; ++i)
        c.execSQL(customerchanges::kInsert,
                  {nameOf(i), QStringLiteral("张三"),
                   QStringLiteral("1380000%1").arg(i, 4, 10, QChar(u'0')), QStringLiteral("老板"),
                   QStringLiteral("电话营销"), QStringLiteral("未成交"), QStringLiteral("民营企业"),
                   QStringLiteral("金融"), QStringLiteral("2024-01-02 03:04:05"),
                   QStringLiteral("★"), QString()});
    c.execSQL(QStringLiteral("COMMIT"));
}

// The window after log-in, its build let through as many steps as the test
// allows (the first two are looking at the file and beginning).
struct LoggedIn {
    std::atomic<int> steps;
    std::unique_ptr<MainWindow> form = std::make_unique<MainWindow>();

    explicit LoggedIn(int allowedSteps) : steps(allowedSteps) {
        form->session().indexBuild()->setStepGate([this] {
            if (steps.load() <= 0) return false;
            --steps;
            return true;
        });
        ModalScript::queuePrompt(kPassword);
        form->startUp();
    }

    void allowAll() { steps = 1 << 30; }

    QStringList filtered(const QString& text) {
        form->control<QLineEdit>(QStringLiteral("FilterBox"))->setText(text);
        form->customerFilter()->applyNow();
        QStringList names;
        for (int r = 0; r < form->customerList()->recordCount(); ++r)
            names << form->customerList()->text(r, 1);
        return names;
    }
};

// Pixels of text: what a panel paints besides its face.
int inkPixels(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < 100) ++ink;
    return ink;
}

search::IndexState stateOf(const test::ScratchDir& dir) {
    Connection c;
    configureConnection(c, dir.databaseFile(), kKey);
    return search::indexState(c);
}

}  // namespace

class TestBackgroundIndex : public test::ScriptedTest {
    Q_OBJECT

private slots:
    void listFirstThenIndexWithChangesKept() {
        test::ScratchDir dir;
        makeFileWithoutIndex(dir);
        LoggedIn w(4);
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));

        // The list is there while the build is held at two steps of five.
        QCOMPARE(w.form->customerList()->recordCount(), kRecords);
        QCOMPARE(w.form->panelText(0), QStringLiteral("共%1").arg(kRecords));
        auto* panel = w.form->findChild<QLabel*>(QStringLiteral("StatusBarBackgroundPanel"));
        QVERIFY(panel);
        const QString held = QStringLiteral("正在建立搜索索引… 40%");
        QTRY_VERIFY_WITH_TIMEOUT(
            panel->text() == held || w.form->panelText(1) != QStringLiteral("全部客户"), 60000);
        // No failure told in panel 1.
        QCOMPARE(w.form->panelText(1), QStringLiteral("全部客户"));
        QCOMPARE(panel->text(), held);
        QVERIFY(panel->isVisible());
        QVERIFY(inkPixels(panel->grab().toImage()) > 50);
        QCOMPARE(search::indexState(w.form->customerConnection()), search::IndexState::Building);

        // The filter answers by reading meanwhile.
        QCOMPARE(w.filtered(QStringLiteral("天河")).size(), 10);
        QCOMPARE(w.filtered(QStringLiteral("天河4500")), QStringList{"广州天河4500商行"});

        // Changes behind the build's place and ahead of it.
        Connection& c = w.form->customerConnection();
        c.execSQL(
            QStringLiteral("UPDATE MyTable SET 客户名称 = '深圳前海商行' WHERE 客户名称 = "
                           "'广州天河500商行'"));
        c.execSQL(
            QStringLiteral("UPDATE MyTable SET 客户名称 = '深圳蛇口商行' WHERE 客户名称 = "
                           "'广州天河4000商行'"));
        c.execSQL(QStringLiteral("DELETE FROM MyTable WHERE 客户名称 = '广州天河4500商行'"));
        w.form->setControlText(w.form->control<QLineEdit>("LabeledEdit_name"),
                               QStringLiteral("天河新开商行"));
        w.form->records().addCustomer();

        w.allowAll();
        QTRY_COMPARE_WITH_TIMEOUT(search::indexState(c), search::IndexState::Current, 60000);
        QTRY_COMPARE(panel->text(), QString());
        QVERIFY(!panel->isVisible());

        // Now by the index: every change is in.
        QCOMPARE(w.filtered(QStringLiteral("深圳")), (QStringList{"深圳蛇口商行", "深圳前海商行"}));
        QCOMPARE(w.filtered(QStringLiteral("天河")).size(), 8);
        QVERIFY(w.filtered(QStringLiteral("天河")).contains(QStringLiteral("天河新开商行")));
        QCOMPARE(w.filtered(QStringLiteral("天河4500")), QStringList());
        for (const QString& probe : {QStringLiteral("天河"), QStringLiteral("sz"),
                                     QStringLiteral("0499"), QStringLiteral("客户12")})
            QCOMPARE(search::matchingKeys(c, probe), search::matchingKeysByReading(c, probe));
        QVERIFY_THROWS_NO_EXCEPTION(
            c.execSQL("INSERT INTO search_index(search_index) VALUES('integrity-check')"));
    }

    void closedHalfwayBuildsOnNextTime() {
        test::ScratchDir dir;
        makeFileWithoutIndex(dir);
        {
            LoggedIn w(3);
            QTRY_VERIFY_WITH_TIMEOUT(
                w.form->statusPanels().backgroundText() == SearchIndexBuild::progressText(20) ||
                    w.form->panelText(1) != QStringLiteral("全部客户"),
                60000);
            QCOMPARE(w.form->panelText(1), QStringLiteral("全部客户"));
            QCOMPARE(w.form->statusPanels().backgroundText(), SearchIndexBuild::progressText(20));
            w.form->customerConnection().execSQL(
                QStringLiteral("UPDATE MyTable SET 客户名称 = '改过的客户' WHERE 序号 = 3"));
            w.form->close();
            QVERIFY(!w.form->session().indexBuild()->isRunning());
        }
        QCOMPARE(stateOf(dir), search::IndexState::Building);

        // The file opens; the next log-in goes on and finishes.
        LoggedIn again(1 << 30);
        QCOMPARE(again.form->customerList()->recordCount(), kRecords);
        QCOMPARE(again.filtered(QStringLiteral("改过的")), QStringList{"改过的客户"});
        Connection& c = again.form->customerConnection();
        QTRY_COMPARE_WITH_TIMEOUT(search::indexState(c), search::IndexState::Current, 60000);
        QCOMPARE(again.filtered(QStringLiteral("改过的")), QStringList{"改过的客户"});
        int expected = 0;
        for (int i = 0; i < kRecords; ++i) expected += nameOf(i).contains(QStringLiteral("客户3"));
        QCOMPARE(again.filtered(QStringLiteral("客户3")).size(), expected);
        QVERIFY_THROWS_NO_EXCEPTION(
            c.execSQL("INSERT INTO search_index(search_index) VALUES('integrity-check')"));
    }
};

CORVANE_WIDGET_TEST_MAIN(TestBackgroundIndex)
#include "test_background_index.moc"
