// Desinstalar: removes VoltaneraIEE from the machine (shortcuts, program
// folder, configuration and uninstall record) with one click.
#include "platform/identity/CommandLine.h"
#include "platform/identity/ProgramIdentity.h"
#include "uninstaller/Umain.h"

#include <QApplication>

namespace {

constexpr const char *kHelp = R"(
Quita Voltanera IEE de este usuario con un clic en «Desinstalar»: lo que
escribió la instalación del usuario (los accesos directos, la carpeta del
programa, que va a la papelera, la configuración y el registro de
desinstalación). Los registros del usuario, la base de datos y los impresos,
se conservan.

Opciones:
  -h, --help     muestra esta ayuda y termina
      --version  muestra la versión y termina

Lee la carpeta del programa (Directory) de la configuración de VoltaneraIEE:
el archivo que nombra la variable VOLTANERAIEE_CONFIG; si no,
~/.config/Brantec/VoltaneraIEE.conf; si no, /etc/xdg/Brantec/VoltaneraIEE.conf.
)";

} // namespace

int main(int argc, char **argv)
{
    // Before the application object, which needs a display.
    if (const auto status = identity::handleCommandLine(argc, argv, {"Desinstalar", kHelp}))
        return *status;
    // No application title: the message boxes carry the program's name.
    QApplication application(argc, argv);
    identity::useProgramIdentity(identity::kUninstallerDesktopId);
    TFmain Fmain;
    Fmain.show();
    return QApplication::exec();
}
