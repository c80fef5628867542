#include "ListExport.h"

#include <vector>

#include "CustomerRecords.h"
#include "Query.h"
#include "SpreadsheetApp.h"

namespace corvane {

bool writeListToWorkbook(Query& list, SpreadsheetApp& workbook, const QString& path,
                         const ExportProgress& progress) {
    // The columns the user sees: a team server's row version is its own
    // bookkeeping, not part of the customer.
    std::vector<int> shown;
    for (int c = 0; c < list.fieldCount(); ++c)
        if (list.fieldName(c) != QString::fromUtf16(kRowVersionColumn)) shown.push_back(c);
    const int fields = int(shown.size());
    const qint64 records = list.recordCount();
    // Two halves: the cells, then the save.
    const qint64 total = 2 * records;
    for (int c = 0; c < fields; ++c) workbook.setCell(1, c + 1, list.displayLabel(shown[c]));
    for (int r = 0; r < records; ++r) {
        for (int c = 0; c < fields; ++c) workbook.setCell(r + 2, c + 1, list.text(r, shown[c]));
        if (progress && (r & 0xff) == 0 && !progress(r, total)) return false;
    }
    if (progress) {
        const qint64 cells = qMax<qint64>(1, (records + 1) * fields);
        workbook.setSaveProgress(
            [&](qint64 done, qint64) { return progress(records + done * records / cells, total); });
    }
    try {
        workbook.saveAs(path);
    } catch (const SaveCancelled&) {
        workbook.setSaveProgress({});
        return false;
    }
    workbook.setSaveProgress({});
    list.last();
    return true;
}

}  // namespace corvane
