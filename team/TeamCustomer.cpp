#include "TeamCustomer.h"

#include "TeamConnection.h"

namespace corvane::team {

const QStringList& customerFieldNames() {
    static const QStringList names = {
        QStringLiteral("客户名称"), QStringLiteral("联系人"),   QStringLiteral("联系方式"),
        QStringLiteral("职位"),     QStringLiteral("客户渠道"), QStringLiteral("类型"),
        QStringLiteral("企业类别"), QStringLiteral("行业类别"), QStringLiteral("编辑时间"),
        QStringLiteral("级别"),     QStringLiteral("备注"),
    };
    return names;
}

QString customerSelectList() {
    return QStringLiteral("序号, ") + customerFieldNames().join(QStringLiteral(", ")) +
           QStringLiteral(", 行版本");
}

TeamCustomer customerFromRow(const TeamResult& result, int row) {
    TeamCustomer customer;
    const int fieldCount = int(customerFieldNames().size());
    customer.key = result.text(row, 0).toLongLong();
    for (int field = 0; field < fieldCount; ++field)
        customer.fields.append(result.text(row, field + 1));
    customer.rowVersion = result.text(row, fieldCount + 1).toLongLong();
    return customer;
}

}  // namespace corvane::team
