/*
 * Runs a handler and turns whatever exception leaves it into a false result, telling the user in
 * the error box unless it is platform::Abort. A lost connection goes to the registered handler,
 * kept in one function-local static, or to the box while none is set. The telling is noexcept too,
 * so a second failure ends here.
 */
#include "platform/ui/Guard.h"

#include "platform/Error.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/MessageBoxes.h"

namespace ui {

QString errorText(const std::exception &error)
{
    // Only platform::Error carries a ready QString; other exceptions give bytes, read in the local
    // encoding.
    if (const auto *known = dynamic_cast<const platform::Error *>(&error))
        return known->message();
    return QString::fromLocal8Bit(error.what());
}

namespace {

ConnectionLostHandler &connectionLostHandler()
{
    static ConnectionLostHandler instance;
    return instance;
}

// Shows the box; nothing sensible is left to do if even the box fails.
void showErrorSafely(const QString &text) noexcept
{
    try {
        showErrorBox(text);
    } catch (...) {
    }
}

void tellConnectionLost(const db::ConnectionLostError &lost) noexcept
{
    // Calling an empty std::function would throw, so this is tested first.
    if (!connectionLostHandler()) {
        showErrorSafely(lost.message());
        return;
    }
    try {
        connectionLostHandler()(lost);
    } catch (const platform::Abort &) {
    } catch (const std::exception &error) {
        showErrorSafely(errorText(error));
    } catch (...) {
        showErrorSafely(QStringLiteral("Error inesperado"));
    }
}

} // namespace

void setConnectionLostHandler(ConnectionLostHandler handler) { connectionLostHandler() = std::move(handler); }

bool guard(const std::function<void()> &handler) noexcept
{
    // The first matching clause wins, so the particular types stand before std::exception.
    try {
        handler();
        return true;
    } catch (const platform::Abort &) {
        return false;
    } catch (const db::ConnectionLostError &lost) {
        tellConnectionLost(lost);
        return false;
    } catch (const std::exception &error) {
        showErrorSafely(errorText(error));
        return false;
    } catch (...) {
        showErrorSafely(QStringLiteral("Error inesperado"));
        return false;
    }
}

} // namespace ui
