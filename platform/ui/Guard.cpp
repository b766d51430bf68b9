#include "platform/ui/Guard.h"

#include "platform/Error.h"
#include "platform/ui/MessageBoxes.h"

namespace ui {

QString errorText(const std::exception &error)
{
    if (const auto *known = dynamic_cast<const platform::Error *>(&error))
        return known->message();
    return QString::fromLocal8Bit(error.what());
}

bool guard(const std::function<void()> &handler) noexcept
{
    try {
        handler();
        return true;
    } catch (const platform::Abort &) {
        return false;
    } catch (const std::exception &error) {
        try {
            showErrorBox(errorText(error));
        } catch (...) {
            // Nothing sensible is left to do if even the box fails.
        }
        return false;
    } catch (...) {
        try {
            showErrorBox(QStringLiteral("Error inesperado"));
        } catch (...) {
        }
        return false;
    }
}

} // namespace ui
