/*
 * Updates the kept sort keys behind a progress dialog, and only when that is long work.
 */
#include "SortKeyPreparation.h"

#include <QString>

#include "ProgressReporter.h"
#include "SortKeyTable.h"

namespace corvane {

void prepareSortKeys(QWidget* parent, Connection& connection, const QString& column) {
    // The column is tested first, so status() is not asked about columns without kept keys.
    if (!sortkeys::isKept(column) || !sortkeys::status(connection).needsLongWork()) return;
    ProgressReporter progress(parent, QStringLiteral("排序"),
                              QStringLiteral("正在整理客户名称和联系人的排序…"));
    sortkeys::bringUpToDate(
        connection, [&](qint64 done, qint64 total) { return progress.advance(done, total); });
}

}  // namespace corvane
