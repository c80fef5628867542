#pragma once

#include <QString>
#include <QStringList>

namespace corvane::team {

class TeamResult;

// One customer record as the server holds it.
struct TeamCustomer {
    qint64 key = 0;         // 序号
    qint64 rowVersion = 0;  // 行版本: goes up with every change
    // The columns in the file's order (customerFieldNames()), one text each.
    QStringList fields;
};

// 客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, 编辑时间,
// 级别, 备注: the columns a colleague writes.
const QStringList& customerFieldNames();

// "序号, <the fields>, 行版本": what statements read back into a TeamCustomer.
QString customerSelectList();

// The record in `row` of a result read with customerSelectList().
TeamCustomer customerFromRow(const TeamResult& result, int row);

}  // namespace corvane::team
