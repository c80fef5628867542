#pragma once

#include <QString>

namespace corvane::customerchanges {

// The statements that change the customer table, used exactly as they stand.
// Values are bound by position in the order of their markers.

// 客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注
inline const QString kInsert = QStringLiteral(
    "INSERT INTO MyTable(客户名称,联系人, 联系方式,职位,客户渠道,类型,企业类别,行业类别,编辑时间,"
    "级别,备注) VALUES(:客户名称,:联系人, :联系方式,:职位, :客户渠道, :类型, :企业类别, "
    ":行业类别,:编辑时间, :级别, :备注)");

// 职位, 客户名称, 联系人, 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注, 联系方式, 序号
inline const QString kUpdate = QStringLiteral(
    "UPDATE MyTable SET 职位=:职位,客户名称=:客户名称,联系人=:联系人,客户渠道=:客户渠道,"
    "类型=:类型,企业类别=:企业类别,行业类别=:行业类别,编辑时间=:编辑时间,级别=:级别,备注=:备注,"
    "联系方式=:联系方式 WHERE 序号=:序号");

// Followed directly by the listed record's integer key, never by typed text.
inline const QString kDeleteOnePrefix = QStringLiteral("DELETE FROM MyTable WHERE 序号=");

inline const QString kDeleteAll = QStringLiteral("DELETE FROM MyTable WHERE 序号 not null");

}  // namespace corvane::customerchanges
