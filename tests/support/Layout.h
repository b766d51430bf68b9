#pragma once

#include <QStringList>

class QWidget;

namespace testing {

// What a person sees as a fault in a window laid out by hand, found from
// the widgets' geometry: two visible controls side by side that overlap, a
// control that leaves its parent, a control of a group box on the group's
// title or frame line, and a group title wider than its group. Each fault
// is one line naming the widgets ("Label1 overlaps BitBtn1"); none, empty.
// Controls are looked into (their own parts are theirs to place) only when
// they are plain containers: a window, a QWidget, a QFrame or a group box.
QStringList layoutFaults(QWidget *window);

} // namespace testing
