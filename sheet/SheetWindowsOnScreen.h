#pragma once

#include "data/SheetWindows.h"

// The sheet routine's windows as the user sees them: Fconfirmacion (found by
// name, created once, bound to Datos.Sinstalacion), a new Ferror for each
// failure, a new Femailenviar for each sending.
class SheetWindowsOnScreen : public SheetWindows {
public:
    explicit SheetWindowsOnScreen(TDatos &datos) : datos_(datos) {}

    bool confirmSending() override;
    void showFailure(const QString &message) override;
    void sendSheet(TDatos &datos, const QString &impresos) override;

private:
    TDatos &datos_;
};
