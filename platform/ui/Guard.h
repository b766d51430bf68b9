#pragma once

#include <QString>

#include <exception>

namespace db {
class ConnectionLostError;
}
#include <functional>

namespace ui {

// The one guard around every handler: runs it, and shows an error that
// escapes it in the error box instead of letting it cross Qt's event loop.
// platform::Abort passes in silence. Returns false when the handler failed.
bool guard(const std::function<void()> &handler) noexcept;

// The text the error box shows for an exception.
QString errorText(const std::exception &error);

// Who settles a lost connection to the database that reaches the guard (the
// program's main window: it offers to connect again or to end); without one,
// the error box tells it like any other error.
using ConnectionLostHandler = std::function<void(const db::ConnectionLostError &)>;
void setConnectionLostHandler(ConnectionLostHandler handler);

} // namespace ui
