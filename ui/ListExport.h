#pragma once

#include <QString>
#include <functional>

namespace corvane {

class Query;
class SpreadsheetApp;

// Steps done and steps in all; returning false stops the export.
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

// Writes the records of `list` into the open workbook of `workbook`, the
// column names as the first row, then one row per record in the list's
// order, and saves the workbook as `path`. The list's current row is not
// walked through (that would repaint a grid once per record): the texts come
// from its page cache, and the last record becomes current at the end, as
// after a walk. The progress runs over the cells and then over the save.
// Returns false when the progress stopped it: nothing is saved then.
bool writeListToWorkbook(Query& list, SpreadsheetApp& workbook, const QString& path,
                         const ExportProgress& progress = {});

}  // namespace corvane
