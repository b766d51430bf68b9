#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace ui {

// The one guard around every handler: runs it, and shows an error that
// escapes it in the error box instead of letting it cross Qt's event loop.
// platform::Abort passes in silence. Returns false when the handler failed.
bool guard(const std::function<void()> &handler) noexcept;

// The text the error box shows for an exception.
QString errorText(const std::exception &error);

} // namespace ui
