// 导入 from the window: the menu entry, the open dialog and the folder it
// remembers, the preview the user sees and works, the progress dialog, the
// summary, the listing afterwards, and a bad file or 取消 leaving the records
// as they were.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "ImportSamples.h"
#include "ModalScript.h"
#include "ScriptedTest.h"
#include "UiFixture.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QString sample(const char* name) { return ImportSamples::file(QString::fromUtf8(name)); }

// Answers the preview: looks at it, lets `work` change it, then presses a button.
void answerPreview(const char* button, std::function<void(QDialog&)> work = {}) {
    ModalScript::queueDialog([button, work](QDialog& dialog) {
        if (work) work(dialog);
        dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        return dialog.result();
    });
}

QString countsText(QDialog& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("ImportCounts"))->text();
}

}  // namespace

class TestImportCommand : public ScriptedTest {
    Q_OBJECT

private slots:
    void menuEntryBeforeExport();
    void importsWhatThePreviewShows();
    void folderIsRemembered();
    void changedMappingIsUsed();
    void duplicatesUpdateExisting();
    void cancelInPreviewChangesNothing();
    void cancelInTheProgressDialogChangesNothing();
    void badFileChangesNothing();
};

void TestImportCommand::menuEntryBeforeExport() {
    StartedWindow w;
    QStringList titles;
    for (QAction* a : w.form->menuBar()->actions()) titles << a->text();
    const qsizetype at = titles.indexOf(QStringLiteral("导入"));
    QVERIFY2(at >= 0, qPrintable(titles.join(u',')));
    QCOMPARE(titles.value(at + 1), QStringLiteral("导出"));
    const QList<QAction*> items = w.form->menuBar()->actions()[at]->menu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0]->objectName(), QStringLiteral("ImportAction"));
    QCOMPARE(items[0]->text(), QStringLiteral("从 Excel 或 CSV 导入…"));
}

void TestImportCommand::importsWhatThePreviewShows() {
    StartedWindow w;
    w.add(QStringLiteral("已有客户"));
    ModalScript::queueOpenFile(sample("xlsxwriter.xlsx"));
    QStringList previewFirstRow;
    QString counts;
    answerPreview("ImportButton", [&](QDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("ImportPreview"));
        for (int c = 0; c < 4; ++c) previewFirstRow << table->item(0, c)->text();
        counts = countsText(dialog);
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("FirstRowIsHeader"))->isChecked());
        QCOMPARE(table->rowCount(), 4);
    });
    w.form->control<QAction>("ImportAction")->trigger();

    QCOMPARE(previewFirstRow, QStringList({"广州天河明珠贸易有限公司", "张三", "13800001234", ""}));
    QCOMPARE(counts, QStringLiteral("将添加 4 条；重复 0 条；空行 0 条（不导入）。"));
    QCOMPARE(ModalScript::boxes().size(), 1);
    QCOMPARE(ModalScript::boxes()[0].text, QStringLiteral("已导入 4 条，更新 0 条，跳过 0 条"));
    QCOMPARE(ModalScript::boxes()[0].caption, QStringLiteral("导入"));
    // The all-records listing, newest first, with the imported records.
    QCOMPARE(w.listedNames(),
             QStringList({"12345678901234600000", "控制\x01字符去掉NUL", "Acme, \"Q\" Inc.",
                          "广州天河明珠贸易有限公司", "已有客户"}));
    QCOMPARE(w.row(QStringLiteral("2")).mid(1, 3),
             QStringList({"广州天河明珠贸易有限公司", "张三", "13800001234"}));
}

void TestImportCommand::folderIsRemembered() {
    StartedWindow w;
    ModalScript::queueOpenFile(std::nullopt);
    ModalScript::queueOpenFile(sample("utf8.csv"));
    answerPreview("CancelButton");
    ModalScript::queueOpenFile(std::nullopt);
    for (int i = 0; i < 3; ++i) w.form->control<QAction>("ImportAction")->trigger();
    const QStringList opened = ModalScript::openDialogs();
    QCOMPARE(opened.size(), 3);
    const QString filters =
        QStringLiteral("Excel 工作簿 (*.xlsx *.xls);;CSV 文件 (*.csv *.txt);;所有文件 (*)");
    QCOMPARE(opened[0], QDir::homePath() + QLatin1Char('|') + filters);
    QCOMPARE(opened[1], QDir::homePath() + QLatin1Char('|') + filters);  // cancelled: nothing kept
    QCOMPARE(opened[2], QFileInfo(sample("utf8.csv")).absolutePath() + QLatin1Char('|') + filters);
}

void TestImportCommand::changedMappingIsUsed() {
    StartedWindow w;
    ModalScript::queueOpenFile(sample("utf8.csv"));
    QString countsBefore, countsAfter;
    answerPreview("ImportButton", [&](QDialog& dialog) {
        countsBefore = countsText(dialog);
        // 联系方式 goes nowhere; 备注's column becomes 职位.
        auto* contact = dialog.findChild<QComboBox*>(QStringLiteral("ColumnMapping_3"));
        contact->setCurrentIndex(contact->findText(QStringLiteral("（不导入）")));
        auto* remark = dialog.findChild<QComboBox*>(QStringLiteral("ColumnMapping_4"));
        remark->setCurrentIndex(remark->findText(QStringLiteral("职位")));
        countsAfter = countsText(dialog);
    });
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(countsBefore, QStringLiteral("将添加 2 条；重复 0 条；空行 1 条（不导入）。"));
    QCOMPARE(countsAfter, countsBefore);
    const QStringList first = w.row(QStringLiteral("1"));
    QCOMPARE(first.mid(1, 4), QStringList({"广州天河明珠贸易有限公司", "张三", "",
                                           "第一行\r\n第二行, 含逗号和\"引号\""}));
    QCOMPARE(first[11], QString());  // 备注
    QCOMPARE(ModalScript::boxes().last().text, QStringLiteral("已导入 2 条，更新 0 条，跳过 1 条"));
}

void TestImportCommand::duplicatesUpdateExisting() {
    StartedWindow w;
    for (int round = 0; round < 2; ++round) {
        ModalScript::queueOpenFile(sample("gb18030.csv"));
        answerPreview("ImportButton", [round](QDialog& dialog) {
            if (round == 1)
                dialog.findChild<QRadioButton*>(QStringLiteral("DuplicatesUpdate"))
                    ->setChecked(true);
        });
        w.form->control<QAction>("ImportAction")->trigger();
    }
    QCOMPARE(ModalScript::boxes().size(), 2);
    QCOMPARE(ModalScript::boxes()[1].text, QStringLiteral("已导入 0 条，更新 2 条，跳过 1 条"));
    QCOMPARE(w.count(), 2);
}

void TestImportCommand::cancelInPreviewChangesNothing() {
    StartedWindow w;
    w.add(QStringLiteral("已有客户"));
    ModalScript::queueOpenFile(sample("openpyxl.xlsx"));
    answerPreview("CancelButton");
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(w.count(), 1);
    QVERIFY(ModalScript::boxes().isEmpty());
}

// A long import shows the rows read and the percentage; 取消 there rolls the
// import back and says so.
void TestImportCommand::cancelInTheProgressDialogChangesNothing() {
    StartedWindow w;
    w.add(QStringLiteral("已有客户"));
    const QString path = w.dir.file(QStringLiteral("many.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(numberedCustomersCsv(200000));
    }
    ModalScript::queueOpenFile(path);
    answerPreview("ImportButton");
    // The work keeps events flowing: the timer finds the dialog once it shows.
    QString shownLabel, shownPercent;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(top);
            if (!dialog || !dialog->isVisible() ||
                !dialog->labelText().startsWith(QStringLiteral("正在导入")))
                continue;
            shownLabel = dialog->labelText();
            if (auto* bar = dialog->findChild<QProgressBar*>()) shownPercent = bar->text();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("取消")) button->click();
        }
    });
    watch.start();
    w.form->control<QAction>("ImportAction")->trigger();
    watch.stop();

    QVERIFY2(QRegularExpression(QStringLiteral("^正在导入“many.csv”：已读取 [1-9][0-9]* 行$"))
                 .match(shownLabel)
                 .hasMatch(),
             qPrintable(shownLabel));
    QVERIFY2(shownPercent.endsWith(u'%'), qPrintable(shownPercent));
    QCOMPARE(ModalScript::boxes().size(), 1);
    QCOMPARE(ModalScript::boxes()[0].text, QStringLiteral("导入已取消，数据库没有任何改动。"));
    QCOMPARE(w.count(), 1);
}

void TestImportCommand::badFileChangesNothing() {
    StartedWindow w;
    w.add(QStringLiteral("已有客户"));
    ModalScript::queueOpenFile(sample("header_only.xlsx"));
    w.form->control<QAction>("ImportAction")->trigger();
    QCOMPARE(ModalScript::boxes().size(), 1);
    QCOMPARE(
        ModalScript::boxes()[0].text,
        QStringLiteral("“header_only.xlsx”只有表头，没有客户记录可以导入。\n数据库没有任何改动。"));
    QCOMPARE(ModalScript::boxes()[0].icon, BoxIcon::Warning);
    QCOMPARE(w.count(), 1);
}

CORVANE_WIDGET_TEST_MAIN(TestImportCommand)
#include "test_import_command.moc"
