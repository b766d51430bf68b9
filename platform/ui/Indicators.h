#pragma once

namespace ui {

// Check boxes and radio buttons drawn in the colours of what they stand on:
// the box or circle outlined in the text colour of that background and
// filled with the background itself, the tick or the dot in the text colour.
// The styles fill them with the palette's field colour instead, which under
// a dark theme makes an empty box on the program's fixed light backgrounds
// a solid dark square (read as ticked), and their grey outlines are lost on
// a dark or coloured ground. Wraps the application's style (the desktop's)
// once; the program's application object does it.
void drawClearIndicators();

} // namespace ui
