#pragma once

#include <QPixmap>

namespace uninstaller {

// The waste bin beside the button's caption, drawn rather than shipped.
QPixmap binPicture(int size = 32);

} // namespace uninstaller
