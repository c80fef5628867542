#pragma once

#include <QString>

class QWidget;

namespace corvane {

// Edit box: its text; drop-down box: the text of its edit part; memo: its
// lines joined by "\r\n"; label: its text.
QString controlText(const QWidget* control);
// Sets the same texts; a drop-down box keeps its item list.
void setControlText(QWidget* control, const QString& text);

}  // namespace corvane
