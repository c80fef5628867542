#pragma once

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "CustomerChanges.h"
#include "CustomerListModel.h"
#include "UiFixture.h"

namespace corvane::test {

// A customer in the column order of the insert statement: 客户名称, 联系人,
// 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注.
inline QStringList customer(const QString& name, const QString& type = QStringLiteral("未成交")) {
    return {name,
            QStringLiteral("联系人"),
            QStringLiteral("电话"),
            QStringLiteral("老板"),
            QStringLiteral("电话营销"),
            type,
            QStringLiteral("民营企业"),
            QStringLiteral("金融"),
            QStringLiteral("2024-01-02 03:04:05"),
            QStringLiteral("★"),
            QString()};
}

// The main window after a first start, shown and active, so that clicks and
// keys reach it as they reach the user's window.
struct Window : StartedWindow {
    Window() {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qWarning("the window was not exposed");
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get())) qWarning("the window is not active");
    }

    // Stores a customer behind the window's back: the list shows it only
    // after its next listing.
    void insert(const QStringList& fields) {
        form->customerConnection().execSQL(customerchanges::kInsert, fields);
    }

    // The twelve controls that a cell click loads, in the order of the load.
    QList<QWidget*> loadedControls() const {
        MainWindow& f = *form;
        return {f.control<QLineEdit>("Edit_ID"),
                f.control<QLineEdit>("LabeledEdit_name"),
                f.control<QLineEdit>("LabeledEdit_linkman"),
                f.control<QLineEdit>("LabeledEdit_Contact"),
                f.control<QComboBox>("ComboBox_Customerchannel"),
                f.control<QComboBox>("ComboBox_type"),
                f.control<QComboBox>("ComboBox_enterprise"),
                f.control<QComboBox>("ComboBox_industry"),
                f.control<QPlainTextEdit>("Memo_BeiZhu"),
                f.control<QComboBox>("ComboBox_Position"),
                f.control<QLineEdit>("LabeledEdit_EditTime"),
                f.control<QComboBox>("ComboBox_Level")};
    }

    // What the editing panel shows, in the order of loadedControls().
    QStringList panel() const {
        QStringList texts;
        for (QWidget* control : loadedControls()) texts << form->controlText(control);
        return texts;
    }

    QList<QStringList> comboItems() const {
        QList<QStringList> items;
        for (QComboBox* combo : form->control<QGroupBox>("GroupBox1")->findChildren<QComboBox*>())
            items << itemTexts(combo);
        return items;
    }

    // Records, in a list, the names of the controls whose text changes.
    std::shared_ptr<QStringList> watchTextChanges() {
        auto changed = std::make_shared<QStringList>();
        for (QWidget* control : loadedControls()) {
            const QString name = control->objectName();
            const auto note = [changed, name] { *changed << name; };
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                QObject::connect(edit, &QLineEdit::textChanged, form.get(), note);
            else if (auto* combo = qobject_cast<QComboBox*>(control))
                QObject::connect(combo, &QComboBox::editTextChanged, form.get(), note);
            else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
                QObject::connect(memo, &QPlainTextEdit::textChanged, form.get(), note);
        }
        return changed;
    }

    // A left click on a cell of the grid, scrolled into view first.
    void clickCell(int row, int column) {
        QTableView* grid = form->control<QTableView>("DBGrid1");
        const QModelIndex index = grid->model()->index(row, column);
        QVERIFY(index.isValid());
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }

    void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // The rows whose indicator shows the current-row mark.
    QList<int> markedRows() const {
        QList<int> rows;
        const QAbstractItemModel* model = form->control<QTableView>("DBGrid1")->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->headerData(r, Qt::Vertical).toString() == CustomerListModel::kCurrentRowMark)
                rows << r;
        return rows;
    }

    static void commit(QWidget* widget, const QString& text) { commitText(widget, text); }
};

}  // namespace corvane::test
