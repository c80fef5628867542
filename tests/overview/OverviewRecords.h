#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace corvane::test {

// The moment the overview's tests count from.
inline const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 30, 0));

// A customer in the column order of the insert statement, with the given
// 类型, 客户渠道, 行业类别, 级别 and 编辑时间: the fields the overview counts.
inline QStringList record(const QString& type, const QString& channel = QStringLiteral("电话营销"),
                          const QString& industry = QStringLiteral("互联网"),
                          const QString& level = QStringLiteral("★★"),
                          const QString& editTime = QStringLiteral("2024-01-02 03:04:05")) {
    return {QStringLiteral("客户"),
            QStringLiteral("联系人"),
            QStringLiteral("13800000000"),
            QStringLiteral("职位"),
            channel,
            type,
            QStringLiteral("企业类别"),
            industry,
            editTime,
            level,
            QString()};
}

}  // namespace corvane::test
