/*
 * Lists, reads, restores and deletes the records in the team server's recycle bin. They are
 * addressed by 回收序号, the bin's own key, which is not the customer's 序号. restore() moves records
 * back into the customer table slice by slice inside one transaction that is committed after the
 * last slice, so a failure midway restores nothing. The other methods need a single statement each
 * and open no transaction.
 */
#include "TeamRecycleBin.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>
#include <algorithm>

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

// restore() inserts into these columns from a list of the same four with the prefix b., matched by
// position, so both lists must keep the same order.
const QString kFollowUpFields = QStringLiteral("跟进时间, 方式, 内容, 下次跟进");

}  // namespace

QList<qint64> TeamRecycleBin::keysNewestFirst() {
    // Newest means the highest 回收序号; 删除时间 plays no part in the order.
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
        // Column 0 only serves the lookup and is left out, so a row's texts are 删除时间, 序号 and then
        // the customer's fields.
        QStringList texts;
        for (int column = 1; column < result.columnCount(); ++column)
            texts << result.text(row, column);
        byKey.insert(result.text(row, 0).toLongLong(), texts);
    }
    QList<QStringList> rows;
    // A key no longer in the bin gives an empty list, which keeps the rows in step with binKeys.
    for (const qint64 key : binKeys) rows << byKey.value(key);
    return rows;
}

// Keys no longer in the bin are passed over and not counted. `renumbered` is the part of
// `restored` that came back under a new 序号.
recyclebin::RestoreResult TeamRecycleBin::restore(const QList<qint64>& binKeys) {
    recyclebin::RestoreResult result;
    const QStringList& fields = customerFieldNames();
    const QString fieldList = fields.join(QStringLiteral(", "));
    // Must be open before the SELECT below, since its row locks last only until the transaction
    // ends.
    TeamTransaction transaction(connection_);
    // Locked, so that a colleague restoring the same records waits for us
    // and then finds them gone.
    const TeamResult binned = connection_.exec(
        QStringLiteral("SELECT 回收序号, 序号, %1 FROM corvane.MyTable_RecycleBin WHERE 回收序号 = "
                       "ANY($1::bigint[]) ORDER BY 回收序号 FOR UPDATE")
            .arg(fieldList),
        {keyArray(binKeys)});
    // The records with their search columns, computed here as with every
    // write, go back in one statement per slice: a bin emptied of a whole
    // list is thousands of records.
    constexpr int kSlice = 2000;
    // 4500 records make slices starting at 0, 2000 and 4000, the last with 500. Later slices see
    // the customers inserted by earlier ones, so a 序号 given back in one slice counts as taken in
    // the next.
    for (int first = 0; first < binned.rowCount(); first += kSlice) {
        QJsonArray records;
        for (int row = first; row < std::min(binned.rowCount(), first + kSlice); ++row) {
            QJsonObject record;
            record.insert(QStringLiteral("回收序号"), binned.text(row, 0).toLongLong());
            // A member left out of the JSON object arrives in the statement as NULL. A record
            // without a 序号 is then given a new one.
            if (!binned.isNull(row, 1))
                record.insert(QStringLiteral("序号"), binned.text(row, 1).toLongLong());
            QStringList texts;
            // The fields start at column 2, after the two keys. Every field goes into `texts`,
            // because the search values are computed from the full list by position, but a null
            // one stays out of the record so that it is restored as NULL and not as an empty text.
            for (qsizetype f = 0; f < fields.size(); ++f) {
                texts << binned.text(row, int(f) + 2);
                if (!binned.isNull(row, int(f) + 2)) record.insert(fields[f], texts.last());
            }
            const TeamSearchValues search = searchValuesOf(texts);
            if (!search.terms.isNull())
                record.insert(QStringLiteral("检索词"), search.terms.toString());
            // The server converts these texts to bytea itself, so the sort keys must already be in
            // a text form that bytea accepts.
            record.insert(QStringLiteral("客户名称排序"), QString::fromLatin1(search.nameSortKey));
            record.insert(QStringLiteral("联系人排序"), QString::fromLatin1(search.contactSortKey));
            records.append(record);
        }
        // jsonb_to_recordset needs a type for each column it returns. The statement's WITH parts
        // do not see each other's changes, so the new 序号 reaches the follow-ups through `placed`.
        // If two binned records both held 7 and it is free, the one with the lower 回收序号 gets 7 and
        // the other a number from the sequence.
        QStringList columns;
        for (const QString& field : fields) columns << field + QStringLiteral(" text");
        // Each record under its own 序号 when nobody took it since, a new
        // one otherwise (oldest deletion first); its follow-ups come back
        // under the customer's 序号, each with its own where that is free.
        const TeamResult counts = connection_.exec(
            QStringLiteral(
                "WITH incoming AS (SELECT i.*, CASE WHEN i.序号 IS NOT NULL AND NOT EXISTS "
                "(SELECT 1 FROM corvane.MyTable m WHERE m.序号 = i.序号) AND row_number() OVER "
                "(PARTITION BY i.序号 ORDER BY i.回收序号) = 1 THEN i.序号 END AS 原序号 FROM "
                "jsonb_to_recordset($1::jsonb) AS i(回收序号 bigint, 序号 bigint, %2, 检索词 "
                "tsvector, 客户名称排序 bytea, 联系人排序 bytea)), "
                "placed AS (SELECT incoming.*, coalesce(原序号, nextval(pg_get_serial_sequence("
                "'corvane.mytable', '序号'))) AS 新序号 FROM incoming ORDER BY 回收序号), "
                "customers AS (INSERT INTO corvane.MyTable(序号, %1, 检索词, 客户名称排序, "
                "联系人排序) SELECT 新序号, %1, 检索词, 客户名称排序, 联系人排序 FROM placed), "
                "followups AS (INSERT INTO corvane.MyTable_FollowUp(序号, 客户序号, %3) SELECT "
                "CASE WHEN EXISTS(SELECT 1 FROM corvane.MyTable_FollowUp f WHERE f.序号 = b.序号) "
                "THEN nextval(pg_get_serial_sequence('corvane.mytable_followup', '序号')) ELSE "
                "b.序号 END, p.新序号, %4 FROM corvane.MyTable_RecycleBin_FollowUp b JOIN placed "
                "p USING (回收序号) ORDER BY b.序号), "
                "emptied AS (DELETE FROM corvane.MyTable_RecycleBin WHERE 回收序号 IN (SELECT "
                "回收序号 FROM placed)) "
                "SELECT count(*), count(*) FILTER (WHERE 原序号 IS NULL) FROM placed")
                .arg(fieldList, columns.join(QStringLiteral(", ")), kFollowUpFields,
                     QStringLiteral("b.跟进时间, b.方式, b.内容, b.下次跟进")),
            {QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact))});
        // A record without a number of its own to return to counts as renumbered, whether its 序号
        // was taken or was never stored.
        result.restored += counts.text(0, 0).toInt();
        result.renumbered += counts.text(0, 1).toInt();
    }
    transaction.commit();
    return result;
}

// Keys that are not in the bin are ignored, and an empty list deletes nothing.
void TeamRecycleBin::purge(const QList<qint64>& binKeys) {
    connection_.exec(
        QStringLiteral("DELETE FROM corvane.MyTable_RecycleBin WHERE 回收序号 = ANY($1::bigint[])"),
        {keyArray(binKeys)});
}

// Not bound to any keys read before, so records that a colleague has binned since the list was
// shown go too.
void TeamRecycleBin::empty() {
    connection_.exec(QStringLiteral("DELETE FROM corvane.MyTable_RecycleBin"));
}

}  // namespace corvane::team
