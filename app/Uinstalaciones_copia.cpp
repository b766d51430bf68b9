// The copy of an installation (header button SpeedButton7).
#include "app/Uinstalaciones.h"

#include "data/UDatos.h"
#include "platform/ui/MessageBoxes.h"

void TFinstalacion::SpeedButton7Click()
{
    if (!datos_ || !ui::askYesNo(QStringLiteral("¿Desea copiar la instalación actual a una nueva?"),
                                 QStringLiteral("Confirmación")))
        return;
    TDatos &datos = *datos_;
    // What the user typed is posted first, so the copy carries it; a refused
    // post is reported and nothing is copied.
    datos.GrabarPendientes();
    // The procedure copies the stored installation in the open transaction;
    // the list is read again to hold the copy, then placed on it. Whatever
    // fails on the way, the user is told only that the copy was not made.
    try {
        datos.SPcopiar.setParam(QStringLiteral("VIEJA"), datos.DSinstalacion.fieldByName(QStringLiteral("ID")).value());
        datos.SPcopiar.execProc();
        datos.DSinstalacion.close();
        datos.DSinstalacion.open();
        datos.DSinstalacion.locate(QStringLiteral("ID"), datos.SPcopiar.param(QStringLiteral("NUEVA")));
    } catch (const std::exception &) {
        ui::showMessage(QStringLiteral("No se ha podido realizar la copia"));
    }
}
