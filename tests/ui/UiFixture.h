#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTableView>
#include <memory>

#include "AdminCommands.h"
#include "Connection.h"
#include "ExportCommands.h"
#include "ImportCommands.h"
#include "ListingCommands.h"
#include "MainWindow.h"
#include "MaintenanceCommands.h"
#include "ModalScript.h"
#include "Query.h"
#include "RecordCommands.h"
#include "Session.h"
#include "StatusPanels.h"
#include "TestSupport.h"

namespace corvane::test {

// A main window after a first start in a scratch folder: the database exists,
// the customer list is still closed, and the seam has forgotten the start's
// message box.
struct StartedWindow {
    ScratchDir dir;
    std::unique_ptr<MainWindow> form = std::make_unique<MainWindow>();

    StartedWindow() {
        form->startUp();
        ModalScript::boxes().clear();
    }

    // Fills the editing panel: name, linkman, contact, position, channel,
    // type, enterprise, industry, level, remark.
    void fill(const QStringList& texts) {
        MainWindow& f = *form;
        QWidget* controls[] = {f.control<QLineEdit>("LabeledEdit_name"),
                               f.control<QLineEdit>("LabeledEdit_linkman"),
                               f.control<QLineEdit>("LabeledEdit_Contact"),
                               f.control<QComboBox>("ComboBox_Position"),
                               f.control<QComboBox>("ComboBox_Customerchannel"),
                               f.control<QComboBox>("ComboBox_type"),
                               f.control<QComboBox>("ComboBox_enterprise"),
                               f.control<QComboBox>("ComboBox_industry"),
                               f.control<QComboBox>("ComboBox_Level"),
                               f.control<QPlainTextEdit>("Memo_BeiZhu")};
        for (int i = 0; i < 10 && i < texts.size(); ++i) f.setControlText(controls[i], texts[i]);
    }

    // Adds a customer through 添加 with the given name (other fields as shown).
    void add(const QString& name, const QString& type = QStringLiteral("未成交")) {
        form->setControlText(form->control<QLineEdit>("LabeledEdit_name"), name);
        form->setControlText(form->control<QComboBox>("ComboBox_type"), type);
        form->records().addCustomer();
    }

    // One row of MyTable, every column as text, by key.
    QStringList row(const QString& key) {
        Statement s(form->customerConnection(),
                    QStringLiteral("SELECT * FROM MyTable WHERE 序号=?"));
        s.bindTexts({key});
        QStringList texts;
        if (s.step())
            for (int c = 0; c < s.columnCount(); ++c) texts << s.text(c);
        return texts;
    }

    int count() {
        return form->customerConnection()
            .execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable"))
            .value_or("-1")
            .toInt();
    }

    // The names the grid shows, top to bottom (the list's rows only).
    QStringList shownNames() const {
        QStringList names;
        const QAbstractItemModel* model = form->control<QTableView>("DBGrid1")->model();
        int nameColumn = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("客户名称"))
                nameColumn = c;
        if (nameColumn < 0) return names;
        for (int r = 0; r < form->customerList()->recordCount(); ++r)
            names << model->index(r, nameColumn).data().toString();
        return names;
    }

    // The names of the listed rows, in the list's order.
    QStringList listedNames() {
        QStringList names;
        for (int r = 0; r < form->customerList()->recordCount(); ++r)
            names << form->customerList()->text(r, 1);
        return names;
    }
};

}  // namespace corvane::test
