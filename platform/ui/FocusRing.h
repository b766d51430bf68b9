#pragma once

#include <QColor>
#include <QImage>

class QWidget;

namespace ui {

// A focus indicator on every control, lists included: a ring 3 pixels wide
// drawn over the control's edge (around a check box or radio button),
// standing out from the pixels it covers (at least 3:1), so that where the keyboard is
// can be seen at a glance under any palette. The styles' own indicators (a
// dotted line, a one-pixel frame in the highlight colour) are not enough on
// a list or under a dark theme. Installed once; the program's application
// object does it.
void showFocusRing();

// The ring's width, and how it looks over what it covers (the picture of
// the ring's rectangle without it): all in the theme's highlight where that
// stands out from nearly every pixel under it by 3:1, else each pixel black
// or white, whichever stands out from the pixel under it (4.5:1 at least).
constexpr int kFocusRingWidth = 3;
QImage focusRingLook(const QImage &covered, const QColor &highlight);

} // namespace ui
