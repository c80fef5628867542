#pragma once

#include <QStringList>
#include <memory>

#include "Connection.h"
#include "ModalScript.h"
#include "Query.h"
#include "TestSupport.h"
#include "Unit1.h"

namespace corvane::test {

// A main window after a first start in a scratch folder: the database exists,
// the customer list is still closed, and the seam has forgotten the start's
// message box.
struct StartedWindow {
    ScratchDir dir;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();

    StartedWindow() {
        form->FormCreate();
        ModalScript::boxes().clear();
    }

    // Fills the editing panel: name, linkman, contact, position, channel,
    // type, enterprise, industry, level, remark.
    void fill(const QStringList& texts) {
        TForm1& f = *form;
        QWidget* controls[] = {f.LabeledEdit_name,         f.LabeledEdit_linkman,
                               f.LabeledEdit_Contact,      f.ComboBox_Position,
                               f.ComboBox_Customerchannel, f.ComboBox_type,
                               f.ComboBox_enterprise,      f.ComboBox_industry,
                               f.ComboBox_Level,           f.Memo_BeiZhu};
        for (int i = 0; i < 10 && i < texts.size(); ++i) f.setControlText(controls[i], texts[i]);
    }

    // Adds a customer through 添加 with the given name (other fields as shown).
    void add(const QString& name, const QString& type = QStringLiteral("未成交")) {
        form->setControlText(form->LabeledEdit_name, name);
        form->setControlText(form->ComboBox_type, type);
        form->Button1Click();
    }

    // One row of MyTable, every column as text, by key.
    QStringList row(const QString& key) {
        Statement s(form->FDConnection1, QStringLiteral("SELECT * FROM MyTable WHERE 序号=?"));
        s.bindTexts({key});
        QStringList texts;
        if (s.step())
            for (int c = 0; c < s.columnCount(); ++c) texts << s.text(c);
        return texts;
    }

    int count() {
        return form->FDConnection1.execSQLScalar(QStringLiteral("SELECT count(*) FROM MyTable"))
            .value_or("-1")
            .toInt();
    }

    // The names of the listed rows, in the list's order.
    QStringList listedNames() {
        QStringList names;
        for (int r = 0; r < form->FDQuery1->recordCount(); ++r) names << form->FDQuery1->text(r, 1);
        return names;
    }
};

}  // namespace corvane::test
