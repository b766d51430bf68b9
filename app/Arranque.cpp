#include "app/Arranque.h"

#include "app/Uinstalaciones.h"
#include "data/UDatos.h"
#include "platform/config/MachineSettings.h"
#include "platform/db/LockFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/BusyPointer.h"
#include "platform/ui/Guard.h"
#include "platform/ui/LoginDialog.h"
#include "platform/ui/OrderlyExit.h"
#include "platform/ui/ServerWait.h"

#include <QApplication>

int ejecutarVoltaneraIEE(int &argc, char **argv)
{
    ui::Application application(argc, argv);
    return ejecutarVoltaneraIEE();
}

int ejecutarVoltaneraIEE()
{
    // The main window first: its creation reads the settings, and the data
    // module's first move already writes into its sent box.
    TFinstalacion Finstalacion;
    Finstalacion.setObjectName(QStringLiteral("Finstalacion"));
    ui::guard([&] { Finstalacion.FormCreate(); });

    TDatos Datos(Finstalacion.settings(), Finstalacion, ui::loginPrompt(), config::readPasswordKey());
    bool conectado = false;
    ui::guard([&] { conectado = Datos.DataModuleCreate(); });
    if (!conectado)
        return 0;

    Finstalacion.bindData(Datos);
    Finstalacion.show();
    Finstalacion.focusExpediente();
    ui::showBusyPointerWhileWaiting();
    // A local file never stops answering: its calls stay on this thread,
    // where a hand-over would only cost time.
    if (!db::isLocalDatabase(Finstalacion.settings().Basededatos))
        ui::waitForTheServerWithoutFreezing();
    // A signal or the desktop session's end closes the main window as the
    // user closes it, and the run ends below as always.
    ui::OrderlyExit orderlyExit(Finstalacion);
    const int resultado = QApplication::exec();
    orderlyExit.stop();
    Datos.DataModuleDestroy();
    return resultado;
}
