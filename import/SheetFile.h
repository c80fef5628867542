#pragma once

#include "SheetReader.h"

namespace corvane {

// The reader of openSheet() in this process: the reading program's own, and
// for no file the user chose in the program itself.
std::unique_ptr<SheetReader> openSheetInProcess(const QString& path);

}  // namespace corvane
