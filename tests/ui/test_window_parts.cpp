// The window's parts on their own, without the window: the editing panel, the
// customer grid over a small database, and the listing commands working on
// that grid.
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include "AdminPassword.h"
#include "Connection.h"
#include "CustomerChanges.h"
#include "CustomerGrid.h"
#include "Database.h"
#include "EditingPanel.h"
#include "Error.h"
#include "ListingCommands.h"
#include "Session.h"
#include "StatusPanels.h"
#include "TestSupport.h"

using namespace corvane;

namespace {

// A customer as an owner types one: Chinese, a hand-typed phone number with a
// leading zero, words of their own in the lists, a remark of several lines.
CustomerTexts sampleCustomer() {
    CustomerTexts c;
    c.name = QStringLiteral("广州天河明珠贸易有限公司");
    c.contactPerson = QStringLiteral("王经理");
    c.contactDetails = QStringLiteral("020-38881234 / 13800138000");
    c.position = QStringLiteral("老板娘");
    c.channel = QStringLiteral("展会");
    c.status = QStringLiteral("跟进中");
    c.enterpriseType = QStringLiteral("个体户");
    c.industry = QStringLiteral("批发");
    c.level = QStringLiteral("★★★");
    c.remarks = QStringLiteral("周三下午再打\r\n要报价单");
    return c;
}

QStringList asList(const CustomerTexts& c) {
    return {c.name,   c.contactPerson,  c.contactDetails, c.position, c.channel,
            c.status, c.enterpriseType, c.industry,       c.level,    c.remarks};
}

// The texts the user sees in the panel's boxes, in CustomerTexts' order.
QStringList shownTexts(const QWidget* page) {
    const auto line = [page](const char* name) {
        return page->findChild<QLineEdit*>(QLatin1String(name))->text();
    };
    const auto box = [page](const char* name) {
        return page->findChild<QComboBox*>(QLatin1String(name))->currentText();
    };
    return {line("LabeledEdit_name"),
            line("LabeledEdit_linkman"),
            line("LabeledEdit_Contact"),
            box("ComboBox_Position"),
            box("ComboBox_Customerchannel"),
            box("ComboBox_type"),
            box("ComboBox_enterprise"),
            box("ComboBox_industry"),
            box("ComboBox_Level"),
            page->findChild<QPlainTextEdit*>(QStringLiteral("Memo_BeiZhu"))->toPlainText()};
}

// A database of a few customers in a scratch folder, opened on a session.
struct SmallDatabase {
    test::ScratchDir dir;
    Session session;

    explicit SmallDatabase(const QList<QStringList>& customers) {
        Connection& connection = session.customerConnection();
        configureConnection(connection, dir.databaseFile(), QStringLiteral("零件钥匙"));
        createDatabase(connection, hashAdminPassword(QStringLiteral("123456")),
                       QDate::currentDate());
        for (const QStringList& c : customers) {
            // name, status; the rest as an owner leaves it.
            connection.execSQL(customerchanges::kInsert,
                               {c[0], QString(), QStringLiteral("0755-1234"), QString(), QString(),
                                c[1], QString(), QString(), QStringLiteral("2024-03-01 10:00:00"),
                                QString(), QString()});
        }
    }
};

// A bare window holding a page with the grid and the status bar.
struct GridOnItsOwn {
    QWidget window;
    StatusPanels* status = new StatusPanels(&window);
    QWidget* page = new QWidget(&window);
    CustomerGrid* grid;

    explicit GridOnItsOwn(Session& session) : grid(new CustomerGrid(session, *status, page)) {}

    QString panel(int index) const {
        return status->bar()
            ->findChild<QLabel*>(QStringLiteral("StatusBar1Panel%1").arg(index))
            ->text();
    }

    // The names in the grid's 客户名称 column, top to bottom (the list's rows
    // only: an empty list still shows one blank row).
    QStringList shownNames() const {
        const QAbstractItemModel* model = grid->view()->model();
        int nameColumn = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("客户名称"))
                nameColumn = c;
        QStringList names;
        for (int r = 0; nameColumn >= 0 && r < grid->list()->recordCount(); ++r)
            names << model->index(r, nameColumn).data().toString();
        return names;
    }
};

}  // namespace

class TestWindowParts : public QObject {
    Q_OBJECT

private slots:
    void editingPanelShowsAndReadsBackACustomer() {
        QWidget page;
        EditingPanel panel(&page);
        const CustomerTexts customer = sampleCustomer();
        panel.showTexts(customer);
        QStringList expected = asList(customer);
        expected.last().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(shownTexts(&page), expected);
        QCOMPARE(asList(panel.texts()), asList(customer));
    }

    void editingPanelReadsWhatTheUserTypes() {
        QWidget page;
        EditingPanel panel(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* name = page.findChild<QLineEdit*>(QStringLiteral("LabeledEdit_name"));
        auto* contact = page.findChild<QLineEdit*>(QStringLiteral("LabeledEdit_Contact"));
        auto* status = page.findChild<QComboBox*>(QStringLiteral("ComboBox_type"));
        auto* remarks = page.findChild<QPlainTextEdit*>(QStringLiteral("Memo_BeiZhu"));
        test::commitText(name, QStringLiteral("盛世小卖部"));
        QTest::keyClicks(contact, QStringLiteral("0123 4567"));
        status->setFocus();
        QTest::keyClick(status, Qt::Key_Down);  // 未成交 → 跟进中
        test::commitText(remarks, QStringLiteral("老客户"));
        QTest::keyClick(remarks, Qt::Key_Return);
        test::commitText(remarks, QStringLiteral("月底回访"));

        const CustomerTexts typed = panel.texts();
        QCOMPARE(typed.name, QStringLiteral("盛世小卖部"));
        QCOMPARE(typed.contactDetails, QStringLiteral("0123 4567"));
        QCOMPARE(typed.status, QStringLiteral("跟进中"));
        QCOMPARE(typed.remarks, QStringLiteral("老客户\r\n月底回访"));
        // The boxes not touched give what they show.
        QCOMPARE(typed.level, QStringLiteral("★★"));
        QCOMPARE(typed.enterpriseType, QStringLiteral("企业类别"));
    }

    void editingPanelLoadsARecordWholeOrNotAtAll() {
        QWidget page;
        EditingPanel panel(&page);
        panel.showTexts(sampleCustomer());
        panel.setLoadedRecord(QStringLiteral("7"), QStringLiteral("2024-03-01 10:00:00"));

        // A list without one of the fields: nothing in the panel changes.
        const auto partial = [](const QString& column) -> QString {
            if (column == QStringLiteral("级别")) throw Error(QStringLiteral("没有字段 级别"));
            return QStringLiteral("新值");
        };
        QVERIFY_THROWS_EXCEPTION(Error, panel.loadRecord(partial));
        QCOMPARE(asList(panel.texts()), asList(sampleCustomer()));
        QCOMPARE(panel.loadedKey(), QStringLiteral("7"));

        panel.loadRecord([](const QString& column) { return column + QStringLiteral("值"); });
        QCOMPARE(panel.loadedKey(), QStringLiteral("序号值"));
        QCOMPARE(panel.editTime(), QStringLiteral("编辑时间值"));
        QCOMPARE(shownTexts(&page).first(), QStringLiteral("客户名称值"));
        QCOMPARE(shownTexts(&page).last(), QStringLiteral("备注值"));

        // 刷新's empty panel: the placeholder words, no record loaded.
        panel.clear();
        QCOMPARE(shownTexts(&page), (QStringList{"", "", "", "职位", "客户渠道", "客户类型",
                                                 "企业类别", "行业类别", "客户级别", ""}));
        QCOMPARE(panel.loadedKey(), QString());
    }

    void listingCommandsListRowsInAGridOnItsOwn() {
        SmallDatabase db({{"甲商行", "跟进中"},
                          {"乙超市", "已成交"},
                          {"丙五金", "跟进中"},
                          {"丁餐厅", "意向客户"}});
        GridOnItsOwn parts(db.session);
        ListingCommands listings(*parts.grid);

        listings.listFollowingUp();
        QCOMPARE(parts.shownNames(), (QStringList{"甲商行", "丙五金"}));
        QCOMPARE(parts.panel(0), QStringLiteral("共2"));
        QCOMPARE(parts.panel(1), QStringLiteral("跟进中"));

        listings.listClosed();
        QCOMPARE(parts.shownNames(), QStringList{"乙超市"});
        QCOMPARE(parts.panel(0), QStringLiteral("共1"));

        // An owner's own status word is listed by none of the three.
        listings.listNotClosed();
        QCOMPARE(parts.shownNames(), QStringList());
        QCOMPARE(parts.panel(0), QStringLiteral("共0"));
    }

    void gridRowNavigationAndKeysOnItsOwn() {
        SmallDatabase db({{"甲商行", "跟进中"}, {"乙超市", "跟进中"}, {"丙五金", "跟进中"}});
        GridOnItsOwn parts(db.session);
        ListingCommands listings(*parts.grid);
        parts.window.resize(600, 400);
        parts.page->resize(600, 360);
        parts.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parts.window));
        listings.listFollowingUp();

        listings.goToLastRow();
        QCOMPARE(parts.grid->view()->currentIndex().row(), 2);
        QCOMPARE(parts.grid->currentField(QStringLiteral("客户名称")), QStringLiteral("丙五金"));
        listings.goToFirstRow();
        listings.goToNextRow();
        QCOMPARE(parts.grid->currentField(QStringLiteral("客户名称")), QStringLiteral("乙超市"));

        // Enter loads the row, Delete asks for 删除选中信息: through the grid's
        // signal and the menu's action, which the window connects.
        QSignalSpy chosen(parts.grid, &CustomerGrid::rowChosen);
        QSignalSpy deleting(parts.grid->menuActions().deleteSelected, &QAction::triggered);
        parts.grid->view()->setFocus();
        QTest::keyClick(parts.grid->view(), Qt::Key_Return);
        QTest::keyClick(parts.grid->view(), Qt::Key_Delete);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(deleting.count(), 1);
    }
};

CORVANE_WIDGET_TEST_MAIN(TestWindowParts)
#include "test_window_parts.moc"
