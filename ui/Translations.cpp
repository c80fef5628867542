/*
 * Loads Qt's own message catalogue and installs it; the translator is a child of the application,
 * because Qt keeps only a pointer to it.
 */
#include "Translations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace corvane {

bool installChineseTranslations(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

}  // namespace corvane
