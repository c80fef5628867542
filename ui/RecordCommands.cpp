// 添加, 编辑, 删除选中信息 and 删除数据库所有信息: one statement each, then the
// customer list is refreshed.
#include <QDateTime>

#include "CustomerChanges.h"
#include "CustomerList.h"
#include "Dialogs.h"
#include "Query.h"
#include "Unit1.h"

namespace corvane {

namespace {

QString editTime() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

void TForm1::refreshAfterChange() {
    // The change is stored. A list that was never opened (after a first start)
    // is opened now instead of reporting the closed list.
    if (FDQuery1->isOpen())
        FDQuery1->refresh();
    else
        listCustomers(customerlist::kAllRecords);
}

void TForm1::Button1Click() {
    const QStringList values{
        controlText(LabeledEdit_name),
        controlText(LabeledEdit_linkman),
        controlText(LabeledEdit_Contact),
        controlText(ComboBox_Position),
        controlText(ComboBox_Customerchannel),
        controlText(ComboBox_type),
        controlText(ComboBox_enterprise),
        controlText(ComboBox_industry),
        editTime(),
        controlText(ComboBox_Level),
        controlText(Memo_BeiZhu),
    };
    FDConnection1.execSQL(customerchanges::kInsert, values);
    refreshAfterChange();
}

void TForm1::Button2Click() {
    const QStringList values{
        controlText(ComboBox_Position),   controlText(LabeledEdit_name),
        controlText(LabeledEdit_linkman), controlText(ComboBox_Customerchannel),
        controlText(ComboBox_type),       controlText(ComboBox_enterprise),
        controlText(ComboBox_industry),   editTime(),
        controlText(ComboBox_Level),      controlText(Memo_BeiZhu),
        controlText(LabeledEdit_Contact), controlText(Edit_ID),
    };
    FDConnection1.execSQL(customerchanges::kUpdate, values);
    refreshAfterChange();
}

void TForm1::N4Click() {
    const QString key = FDQuery1->fieldText(QStringLiteral("序号"));
    FDConnection1.execSQL(customerchanges::kDeleteOnePrefix + key);
    refreshAfterChange();
}

void TForm1::N14Click() {
    const QMessageBox::StandardButton answer =
        messageBox(this, QStringLiteral("你确定要删除所有数据吗？"), QStringLiteral("信息提示"),
                   BoxIcon::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok) return;
    FDConnection1.execSQL(customerchanges::kDeleteAll);
    refreshAfterChange();
}

}  // namespace corvane
