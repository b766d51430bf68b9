#pragma once

#include <QString>

class TDatos;

// The windows the sheet routine opens, which the data module cannot build
// itself (it knows no widget): the confirmation `Fconfirmacion`, the error
// window `Ferror` and the e-mail window `Femailenviar`. The program gives the
// data module the real ones (sheet/); each call returns once its modal
// window has closed.
class SheetWindows {
public:
    virtual ~SheetWindows() = default;

    // Fconfirmacion, created on first use and kept: true only for "&Si".
    virtual bool confirmSending() = 0;
    // A new Ferror showing the failure's message.
    virtual void showFailure(const QString &message) = 0;
    // A new Femailenviar, which sends the sheet PDF from the folder impresos.
    virtual void sendSheet(TDatos &datos, const QString &impresos) = 0;
};
