#pragma once

class QApplication;

namespace corvane {

// Combo boxes of every window change their choice by the mouse wheel only
// while they have the keyboard focus: elsewhere the wheel scrolls what holds
// them (a list of column mappings, a form), and it never gives them the focus.
void installComboWheelRule(QApplication& app);

}  // namespace corvane
