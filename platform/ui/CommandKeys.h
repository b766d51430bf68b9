#pragma once

#include <QKeyCombination>

#include <functional>

class QWidget;

namespace ui {

// Keys that run a window's commands wherever its keyboard focus is. They are
// taken before the focused control sees them: an edit would otherwise keep
// Ctrl+E or Ctrl+Home for itself, and the command could not be reached from
// the field where the user types. A key pressed in another window (a box in
// front) does nothing here.
void addWindowKey(QWidget *window, QKeyCombination key, std::function<void()> command);

// Keys answered by whoever can tell from the focus what they mean (the record
// navigators: the one nearest the focus). The handler returns whether it took
// the key; it is asked after the window's own keys.
using FocusKeyHandler = std::function<bool(QWidget *focus, QKeyCombination key)>;
void addFocusKeyHandler(FocusKeyHandler handler);

} // namespace ui
