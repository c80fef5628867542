#pragma once

// Every value of every row of the customer, follow-up and recycle-bin
// tables, NULL told apart from empty, as one checksum per table: the same in
// a file, in a backup and on the server when they hold the same data.
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QList>
#include <QString>

#include "Connection.h"
#include "TeamConnection.h"

namespace corvane::test {

// The tables and the columns compared, with the key that orders them.
struct Compared {
    QString table, columns, order;
};
inline const QList<Compared> kCompared = {
    {QStringLiteral("MyTable"),
     QStringLiteral("序号, 客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, 行业类别, "
                    "编辑时间, 级别, 备注"),
     QStringLiteral("序号")},
    {QStringLiteral("MyTable_FollowUp"),
     QStringLiteral("序号, 客户序号, 跟进时间, 方式, 内容, 下次跟进"), QStringLiteral("序号")},
    {QStringLiteral("MyTable_RecycleBin"),
     QStringLiteral("回收序号, 序号, 客户名称, 联系人, 联系方式, 职位, 客户渠道, 类型, 企业类别, "
                    "行业类别, 编辑时间, 级别, 备注, 删除时间"),
     QStringLiteral("回收序号")},
    {QStringLiteral("MyTable_RecycleBin_FollowUp"),
     QStringLiteral("回收序号, 序号, 客户序号, 跟进时间, 方式, 内容, 下次跟进"),
     QStringLiteral("回收序号, 序号")},
};

class Checksum {
public:
    void value(bool isNull, const QByteArray& text) {
        hash_.addData(isNull ? QByteArrayView("\x1fN") : QByteArrayView("\x1fV"));
        if (!isNull) hash_.addData(text);
    }
    void endRow() {
        hash_.addData(QByteArrayView("\x1e"));
        ++rows_;
    }
    QString result() {
        return QString::number(rows_) + u' ' + QString::fromLatin1(hash_.result().toHex());
    }

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    qint64 rows_ = 0;
};

// Of a file open on `db` (a backup's handle, say).
inline QString fileChecksum(sqlite3* db, const Compared& c, const QString& where = QString()) {
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY %4")
                               .arg(c.columns, c.table, where, c.order)
                               .toUtf8();
    sqlite3_stmt* row = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &row, nullptr) != SQLITE_OK)
        return QStringLiteral("no table: ") + QString::fromUtf8(sqlite3_errmsg(db));
    Checksum sum;
    while (sqlite3_step(row) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(row); ++column) {
            const bool isNull = sqlite3_column_type(row, column) == SQLITE_NULL;
            sum.value(
                isNull,
                isNull ? QByteArray()
                       : QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                                    sqlite3_column_bytes(row, column)));
        }
        sum.endRow();
    }
    sqlite3_finalize(row);
    return sum.result();
}

inline QString fileChecksum(Connection& file, const Compared& c, const QString& where = QString()) {
    return fileChecksum(file.handle(), c, where);
}

inline QString serverChecksum(team::TeamConnection& server, const Compared& c) {
    const team::TeamResult rows = server.exec(
        QStringLiteral("SELECT %1 FROM corvane.%2 ORDER BY %3").arg(c.columns, c.table, c.order));
    Checksum sum;
    for (int row = 0; row < rows.rowCount(); ++row) {
        for (int column = 0; column < rows.columnCount(); ++column)
            sum.value(rows.isNull(row, column), rows.bytes(row, column));
        sum.endRow();
    }
    return sum.result();
}

// Every table's checksum, in kCompared's order.
inline QStringList fileChecksums(sqlite3* db) {
    QStringList sums;
    for (const Compared& c : kCompared) sums << fileChecksum(db, c);
    return sums;
}
inline QStringList serverChecksums(team::TeamConnection& server) {
    QStringList sums;
    for (const Compared& c : kCompared) sums << serverChecksum(server, c);
    return sums;
}

}  // namespace corvane::test
