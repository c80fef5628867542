/*
 * Writes missing search terms and sort keys into customer records, batch by batch in key order.
 * Each step reads its rows, computes the values here and updates them in one transaction, then
 * returns the key from which the caller goes on. The full run repeats this until a batch comes
 * back short.
 */
#include "TeamSearchFill.h"

#include <QStringList>
#include <QVariantList>
#include <algorithm>

#include "TeamConnection.h"
#include "TeamCustomer.h"
#include "TeamSearchColumns.h"
#include "WorkProgress.h"

namespace corvane::team {

TeamSearchFillStep fillSearchColumns(TeamConnection& connection, qint64 afterKey, int batch) {
    TeamSearchFillStep step;
    // Keeps the caller's place when no row is found.
    step.lastKey = afterKey;
    // A record whose texts are too long for terms keeps none: the next step
    // goes on after it.
    const TeamResult rows = connection.exec(
        QStringLiteral("SELECT %1 FROM corvane.MyTable WHERE 序号 > $1 AND (客户名称排序 IS NULL "
                       "OR 联系人排序 IS NULL OR 检索词 IS NULL) ORDER BY 序号 LIMIT $2")
            .arg(customerSelectList()),
        {afterKey, batch});
    TeamTransaction transaction(connection);
    for (int row = 0; row < rows.rowCount(); ++row) {
        const TeamCustomer customer = customerFromRow(rows, row);
        step.lastKey = customer.key;
        const TeamSearchValues values = searchValuesOf(customer.fields);
        // Only the version read: a colleague's edit since wrote its own.
        const TeamResult written = connection.exec(
            QStringLiteral("UPDATE corvane.MyTable SET 检索词 = $3::tsvector, 客户名称排序 = "
                           "$4::bytea, 联系人排序 = $5::bytea WHERE 序号 = $1 AND 行版本 = $2 AND "
                           "(检索词 IS DISTINCT FROM $3::tsvector OR 客户名称排序 IS DISTINCT "
                           "FROM $4::bytea OR 联系人排序 IS DISTINCT FROM $5::bytea)"),
            {customer.key, customer.rowVersion, values.terms, values.nameSortKey,
             values.contactSortKey});
        // Adds 0 when the row version has moved on or the columns already hold these values, as
        // for an overlong record that has its sort keys.
        step.written += int(written.affectedRows());
    }
    transaction.commit();
    // When exactly 500 records are left, the full batch does not count as the end; one more, empty
    // step does.
    step.finished = rows.rowCount() < batch;
    return step;
}

qint64 countMissingSearchColumns(TeamConnection& connection) {
    return connection
        .scalar(QStringLiteral("SELECT count(*) FROM corvane.MyTable WHERE 检索词 IS NULL"))
        .toLongLong();
}

bool fillAllSearchColumns(TeamConnection& connection, qint64 missing, WorkProgress& progress) {
    qint64 written = 0;
    TeamSearchFillStep step;
    progress.setPermille(0);
    while (!step.finished) {
        if (progress.cancelled()) return false;
        step = fillSearchColumns(connection, step.lastKey);
        written += step.written;
        // With 2000 missing, 500 written give 250. The cap and the divisor of at least 1 cover a
        // `missing` that is 0 or smaller than what gets written.
        progress.setPermille(
            int(std::min<qint64>(999, 1000 * written / std::max<qint64>(1, missing))));
    }
    return true;
}

}  // namespace corvane::team
