#include "TeamRecycleBin.h"

#include <QHash>
#include <QVariantList>

#include "TeamConnection.h"
#include "TeamCustomer.h"
#include "TeamSearchColumns.h"

namespace corvane::team {

namespace {

QString keyArray(const QList<qint64>& keys) {
    QStringList texts;
    for (const qint64 key : keys) texts << QString::number(key);
    return u'{' + texts.join(u',') + u'}';
}

QString markers(int first, qsizetype count) {
    QStringList list;
    for (qsizetype i = 0; i < count; ++i) list << QStringLiteral("$%1").arg(first + i);
    return list.join(QStringLiteral(", "));
}

const QString kFollowUpFields = QStringLiteral("跟进时间, 方式, 内容, 下次跟进");

}  // namespace

QList<qint64> TeamRecycleBin::keysNewestFirst() {
    const TeamResult result = connection_.exec(
        QStringLiteral("SELECT 回收序号 FROM corvane.MyTable_RecycleBin ORDER BY 回收序号 DESC"));
    QList<qint64> keys;
    keys.reserve(result.rowCount());
    for (int row = 0; row < result.rowCount(); ++row) keys << result.text(row, 0).toLongLong();
    return keys;
}

QList<QStringList> TeamRecycleBin::rows(const QList<qint64>& binKeys) {
    const TeamResult result = connection_.exec(
        QStringLiteral("SELECT 回收序号, 删除时间, 序号, %1 FROM corvane.MyTable_RecycleBin WHERE "
                       "回收序号 = ANY($1::bigint[])")
            .arg(customerFieldNames().join(QStringLiteral(", "))),
        {keyArray(binKeys)});
    QHash<qint64, QStringList> byKey;
    for (int row = 0; row < result.rowCount(); ++row) {
        QStringList texts;
        for (int column = 1; column < result.columnCount(); ++column)
            texts << result.text(row, column);
        byKey.insert(result.text(row, 0).toLongLong(), texts);
    }
    QList<QStringList> rows;
    for (const qint64 key : binKeys) rows << byKey.value(key);
    return rows;
}

recyclebin::RestoreResult TeamRecycleBin::restore(const QList<qint64>& binKeys) {
    recyclebin::RestoreResult result;
    const QStringList& fields = customerFieldNames();
    const QString fieldList = fields.join(QStringLiteral(", "));
    const QString searchList = searchColumnNames().join(QStringLiteral(", "));
    TeamTransaction transaction(connection_);
    const TeamResult binned = connection_.exec(
        QStringLiteral("SELECT 回收序号, 序号, %1 FROM corvane.MyTable_RecycleBin WHERE 回收序号 = "
                       "ANY($1::bigint[]) ORDER BY 回收序号 FOR UPDATE")
            .arg(fieldList),
        {keyArray(binKeys)});
    for (int row = 0; row < binned.rowCount(); ++row) {
        const qint64 binKey = binned.text(row, 0).toLongLong();
        const qint64 ownKey = binned.text(row, 1).toLongLong();
        QStringList texts;
        QVariantList values;
        for (qsizetype f = 0; f < fields.size(); ++f) {
            texts << binned.text(row, int(f) + 2);
            values << (binned.isNull(row, int(f) + 2) ? QVariant() : QVariant(texts.last()));
        }
        const TeamSearchValues search = searchValuesOf(texts);
        values << search.terms << search.nameSortKey << search.contactSortKey;
        // Its own 序号 when nobody took it since, a new one otherwise.
        const bool free = !binned.isNull(row, 1) &&
                          connection_.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM "
                                                            "corvane.MyTable WHERE 序号 = $1)"),
                                             {ownKey}) == QStringLiteral("f");
        const qsizetype n = fields.size();
        QString insert =
            QStringLiteral(
                "INSERT INTO corvane.MyTable(%1%2, %3) VALUES (%4%5, $%6::tsvector, "
                "$%7::bytea, $%8::bytea) RETURNING 序号")
                .arg(free ? QStringLiteral("序号, ") : QString(), fieldList, searchList,
                     free ? QStringLiteral("$%1, ").arg(n + 4) : QString(), markers(1, n))
                .arg(n + 1)
                .arg(n + 2)
                .arg(n + 3);
        if (free) values << ownKey;
        const qint64 newKey = connection_.exec(insert, values).text(0, 0).toLongLong();
        if (!free) ++result.renumbered;
        // The follow-ups come back under the customer's 序号, each with its
        // own where that is still free.
        connection_.exec(
            QStringLiteral(
                "INSERT INTO corvane.MyTable_FollowUp(序号, 客户序号, %1) SELECT CASE WHEN "
                "EXISTS(SELECT 1 FROM corvane.MyTable_FollowUp f WHERE f.序号 = b.序号) THEN "
                "nextval(pg_get_serial_sequence('corvane.mytable_followup', '序号')) ELSE b.序号 "
                "END, $2, %1 FROM corvane.MyTable_RecycleBin_FollowUp b WHERE b.回收序号 = $1 "
                "ORDER BY b.序号")
                .arg(kFollowUpFields),
            {binKey, newKey});
        connection_.exec(
            QStringLiteral("DELETE FROM corvane.MyTable_RecycleBin WHERE 回收序号 = $1"), {binKey});
        ++result.restored;
    }
    transaction.commit();
    return result;
}

void TeamRecycleBin::purge(const QList<qint64>& binKeys) {
    connection_.exec(
        QStringLiteral("DELETE FROM corvane.MyTable_RecycleBin WHERE 回收序号 = ANY($1::bigint[])"),
        {keyArray(binKeys)});
}

void TeamRecycleBin::empty() {
    connection_.exec(QStringLiteral("DELETE FROM corvane.MyTable_RecycleBin"));
}

}  // namespace corvane::team
