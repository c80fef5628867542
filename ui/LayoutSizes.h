#pragma once

#include <QFont>

class QComboBox;
class QGroupBox;
class QString;
class QWidget;

namespace corvane {

// Sizes of the main window's controls, at 96 dpi.
namespace layout {

inline constexpr int kBoxWidth = 121;
inline constexpr int kBoxHeight = 21;
inline constexpr int kFrameMargin = 4;

// Tahoma as laid out; Chinese text falls back to a CJK face that has it.
QFont windowFont(int pointSize);

// The box, its edit part and its list all carry the field's name.
void nameComboBox(QComboBox* combo, const QString& name);

// A frame of the window, found by its object name.
QGroupBox* addFrame(QWidget* parent, const char* name);

// The right edge of the controls a frame places itself, plus a margin: the
// frame's narrowest width in which no control is cut.
int rightEdgeOfControls(const QWidget* frame);

}  // namespace layout

}  // namespace corvane
