/*
 * Raises the length cap on line edits that already exist below the given widget.
 */
#include "TextLengthLimits.h"

#include <QLineEdit>
#include <QWidget>
#include <limits>

namespace corvane {

void liftTextLengthLimits(QWidget* root) {
    for (QLineEdit* edit : root->findChildren<QLineEdit*>())
        edit->setMaxLength(std::numeric_limits<int>::max());
}

}  // namespace corvane
