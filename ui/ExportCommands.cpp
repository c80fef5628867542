#include "Unit1.h"

namespace corvane {

void TForm1::Excel1Click() {}

bool TForm1::ExportDBGrid(QTableView* /*DBGrid*/, const QString& /*SheetName*/) { return true; }

}  // namespace corvane
