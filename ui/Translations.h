#pragma once

class QApplication;

namespace corvane {

// Qt's own simplified-Chinese texts (standard buttons of message boxes, the
// file dialog), so that they speak the language of the rest of the program.
// Returns false when the translation file is not installed.
bool installChineseTranslations(QApplication& app);

}  // namespace corvane
