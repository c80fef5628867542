#pragma once

class QWidget;

namespace corvane {

// Qt's edit boxes keep only the first 32,767 characters of what is typed or
// pasted, without a word. The store keeps texts whole, so every edit box
// under `root` (the edit parts of drop-down boxes included) takes any length.
void liftTextLengthLimits(QWidget* root);

}  // namespace corvane
