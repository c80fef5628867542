// The listings, the row navigation and the loading of a record from the grid.
#include "CustomerList.h"
#include "Query.h"
#include "Unit1.h"

namespace corvane {

void TForm1::listCustomers(const QString& sql, const QStringList& values) {
    setPanelText(0, countText(openCustomerList(*FDQuery1, sql, values)));
}

void TForm1::Button_SearchClick() {
    listCustomers(customerlist::kSearch,
                  customerlist::searchValues(controlText(ComboBox_SearchKey)));
}

void TForm1::Button_RefreshClick() {
    listCustomers(customerlist::kAllRecords);
    // The editing panel goes back to its empty boxes and placeholder words;
    // the loaded record (Edit_ID, edit time) and the search text stay.
    setControlText(LabeledEdit_name, QString());
    setControlText(LabeledEdit_Contact, QString());
    setControlText(ComboBox_Customerchannel, QStringLiteral("客户渠道"));
    setControlText(ComboBox_type, QStringLiteral("客户类型"));
    setControlText(ComboBox_enterprise, QStringLiteral("企业类别"));
    setControlText(ComboBox_industry, QStringLiteral("行业类别"));
    setControlText(Memo_BeiZhu, QString());
    setControlText(ComboBox_Position, QStringLiteral("职位"));
    setControlText(ComboBox_Level, QStringLiteral("客户级别"));
    setControlText(LabeledEdit_linkman, QString());
}

void TForm1::N17Click() { listCustomers(customerlist::kStatusFollowingUp); }

void TForm1::N18Click() { listCustomers(customerlist::kStatusNotClosed); }

void TForm1::N19Click() { listCustomers(customerlist::kStatusClosed); }

void TForm1::N1Click() { FDQuery1->first(); }

void TForm1::N2Click() { FDQuery1->next(); }

void TForm1::N3Click() { FDQuery1->last(); }

void TForm1::DBGrid1CellClick(int /*column*/) {
    // All fields are read before any control changes, so a list without them
    // leaves the panel as it was.
    const std::pair<const char16_t*, QWidget*> fields[] = {
        {u"序号", Edit_ID},
        {u"客户名称", LabeledEdit_name},
        {u"联系人", LabeledEdit_linkman},
        {u"联系方式", LabeledEdit_Contact},
        {u"客户渠道", ComboBox_Customerchannel},
        {u"类型", ComboBox_type},
        {u"企业类别", ComboBox_enterprise},
        {u"行业类别", ComboBox_industry},
        {u"备注", Memo_BeiZhu},
        {u"职位", ComboBox_Position},
        {u"编辑时间", LabeledEdit_EditTime},
        {u"级别", ComboBox_Level},
    };
    QStringList texts;
    for (const auto& field : fields) texts << FDQuery1->fieldText(QString::fromUtf16(field.first));
    for (qsizetype i = 0; i < texts.size(); ++i) setControlText(fields[i].second, texts[i]);
}

}  // namespace corvane
