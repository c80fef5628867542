/*
 * Hands out the spreadsheet object: a factory kept in a function-local static is used when one is
 * set, otherwise a WorkbookWriter is made, and a null result becomes an Error.
 */
#include "SpreadsheetApp.h"

#include "Error.h"
#include "WorkbookWriter.h"

namespace corvane {

namespace {

SpreadsheetFactory& factoryOverride() {
    static SpreadsheetFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<SpreadsheetApp> createSpreadsheetApp() {
    std::unique_ptr<SpreadsheetApp> app;
    if (factoryOverride())
        app = factoryOverride()();
    else
        app = std::make_unique<WorkbookWriter>();
    if (!app) throw Error(QStringLiteral("无法创建电子表格程序对象"));
    return app;
}

void setSpreadsheetFactoryForTesting(SpreadsheetFactory factory) {
    factoryOverride() = std::move(factory);
}

}  // namespace corvane
