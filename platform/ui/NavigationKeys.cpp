/*
 * Tests a bare key code against a fixed list; modifiers are not seen, so Shift+Left counts like
 * Left.
 */
#include "platform/ui/NavigationKeys.h"

#include <Qt>

namespace ui {

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

} // namespace ui
