#pragma once

namespace corvane {

// On this desktop Qt names a drop-down box after its current text, so that
// assistive technology cannot tell the boxes of the editing panel apart. Once
// installed, a drop-down box that has an accessible name is known by that
// name (others keep their text as name); its text is its value. Installing
// twice does nothing.
void installAccessibleComboBoxNames();

}  // namespace corvane
