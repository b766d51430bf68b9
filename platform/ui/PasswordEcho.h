#pragma once

class QLineEdit;

namespace ui {

// A password edit that shows "*" for every character, whatever the style
// would draw (Qt's styles draw "●"). The edit keeps the application's style
// for everything else.
void echoAsterisks(QLineEdit &edit);

} // namespace ui
