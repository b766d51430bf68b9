#pragma once

namespace ui {

// While the data layer runs a call that may wait for another workstation
// (a write held up by its unsaved change of the same record, at most the
// transaction's lock timeout), the mouse pointer shows the busy cursor over
// every window of the program.
void showBusyPointerWhileWaiting();

} // namespace ui
