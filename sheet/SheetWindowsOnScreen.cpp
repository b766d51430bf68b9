/*
 * Connects the SheetWindows interface to the real windows, reducing the confirmation to yes or no.
 */
#include "sheet/SheetWindowsOnScreen.h"

#include "data/UDatos.h"
#include "platform/ui/Application.h"
#include "sheet/Uconfirmacion.h"
#include "sheet/Uemailenviar.h"
#include "sheet/Uerror.h"

bool SheetWindowsOnScreen::confirmSending()
{
    auto *window = ui::windowByName<TFconfirmacion>(QStringLiteral("Fconfirmacion"));
    window->bindData(&datos_.Sinstalacion);
    // No, Esc and the close box all count as a refusal.
    return ui::showModal(window) == TFconfirmacion::Si;
}

// The leading :: picks the free function; without it this method would call itself endlessly.
void SheetWindowsOnScreen::showFailure(const QString &message) { ::showFailure(message); }

void SheetWindowsOnScreen::sendSheet(TDatos &datos, const QString &impresos)
{
    TFemailenviar::sendSheet(datos, impresos);
}
