// The listings, the row navigation and the loading of a record from the grid.
#include "CustomerFilter.h"
#include "CustomerList.h"
#include "MainWindow.h"
#include "Query.h"

namespace corvane {

void MainWindow::listCustomers(const QString& sql, const QStringList& values,
                               const QString& listingName) {
    setPanelText(0, countText(openCustomerList(*customerList_, sql, values)));
    // Panel 1 names what the grid lists (the filter box says what it filters).
    setPanelText(1, listingName);
    customerFilter_->setListingName(listingName);
}

void MainWindow::searchCustomers() {
    customerFilter_->resetSort();
    const QString text = controlText(searchBox_);
    listCustomers(customerlist::kSearch, customerlist::searchValues(text),
                  QStringLiteral("查询: ") + text);
}

void MainWindow::refreshList() {
    listCustomers(customerlist::kAllRecords, {}, QStringLiteral("全部客户"));
    // The editing panel goes back to its empty boxes and placeholder words,
    // and no record is loaded any more: 编辑 must not write those words over
    // the record loaded before. The search text stays.
    setLoadedRecord(QString(), QString());
    setControlText(customerNameEdit_, QString());
    setControlText(contactDetailsEdit_, QString());
    setControlText(channelBox_, QStringLiteral("客户渠道"));
    setControlText(statusBox_, QStringLiteral("客户类型"));
    setControlText(enterpriseTypeBox_, QStringLiteral("企业类别"));
    setControlText(industryBox_, QStringLiteral("行业类别"));
    setControlText(remarksEdit_, QString());
    setControlText(positionBox_, QStringLiteral("职位"));
    setControlText(levelBox_, QStringLiteral("客户级别"));
    setControlText(contactPersonEdit_, QString());
}

void MainWindow::listFollowingUp() {
    customerFilter_->resetSort();
    listCustomers(customerlist::kStatusFollowingUp, {}, QStringLiteral("跟进中"));
}

void MainWindow::listNotClosed() {
    customerFilter_->resetSort();
    listCustomers(customerlist::kStatusNotClosed, {}, QStringLiteral("未成交"));
}

void MainWindow::listClosed() {
    customerFilter_->resetSort();
    listCustomers(customerlist::kStatusClosed, {}, QStringLiteral("已成交"));
}

void MainWindow::goToFirstRow() { customerList_->first(); }

void MainWindow::goToNextRow() { customerList_->next(); }

void MainWindow::goToLastRow() { customerList_->last(); }

void MainWindow::loadClickedRecord(int /*column*/) {
    // All fields are read before any control changes, so a list without them
    // leaves the panel as it was.
    const std::pair<const char16_t*, QWidget*> fields[] = {
        {u"序号", recordIdEdit_},          {u"客户名称", customerNameEdit_},
        {u"联系人", contactPersonEdit_},   {u"联系方式", contactDetailsEdit_},
        {u"客户渠道", channelBox_},        {u"类型", statusBox_},
        {u"企业类别", enterpriseTypeBox_}, {u"行业类别", industryBox_},
        {u"备注", remarksEdit_},           {u"职位", positionBox_},
        {u"编辑时间", editTimeEdit_},      {u"级别", levelBox_},
    };
    QStringList texts;
    for (const auto& field : fields)
        texts << customerList_->fieldText(QString::fromUtf16(field.first));
    for (qsizetype i = 0; i < texts.size(); ++i) setControlText(fields[i].second, texts[i]);
}

}  // namespace corvane
