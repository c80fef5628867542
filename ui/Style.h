#pragma once

#include <QString>

class QApplication;

namespace corvane {

// The application's look: a style sheet carried in the resources as
// ":/styles/<name>.qss". When there is none by that name, the error box says
// "Style '<name>' not found" and false is returned; the look stays as it was.
bool trySetStyle(QApplication& app, const QString& name);

// The look the program starts with.
inline constexpr char16_t kApplicationStyle[] = u"Sapphire Kamri";

}  // namespace corvane
