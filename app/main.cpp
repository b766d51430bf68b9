/*
 * Decides what a start of the program is for, in three steps. A call to show a failure puts up one
 * message box and ends; options such as --help are answered without a window; anything else goes
 * on to ejecutarVoltaneraIEE, whose result becomes the exit status.
 */
#include "app/Arranque.h"
#include "platform/identity/CommandLine.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBoxes.h"

#include <string_view>

namespace {

constexpr const char *kHelp = R"(
Rellena, guarda, imprime y envía por correo electrónico los impresos de las
Instalaciones Eléctricas de Enlace. Sin argumentos abre el diálogo
«Database Login» y, una vez conectado, la ventana principal.

Opciones:
  -h, --help     muestra esta ayuda y termina
      --version  muestra la versión y termina

La configuración se lee al arrancar y el programa nunca la escribe: el archivo
que nombra la variable VOLTANERAIEE_CONFIG; si no, el del usuario,
~/.config/Brantec/VoltaneraIEE.conf, sobre el del administrador,
/etc/xdg/Brantec/VoltaneraIEE.conf: cada valor que falta en el del usuario se
toma del administrador. Valores de su sección [General]:
  Basededatos   la base de datos: un archivo local o servidor:/ruta/archivo.fdb
  Usuario       el usuario que ofrece el diálogo de conexión
  Impresos      la carpeta donde se escriben los boletines en PDF
  Directory     la carpeta del programa, con los informes VoltaneraIEE.rav y
                Listado.rav
  ClaveCifrado  la clave que cifra la contraseña SMTP guardada en la base de datos
)";

} // namespace

int main(int argc, char **argv)
{
    // The launcher's own failures (a home it cannot write, a preset it may
    // not read): started from the menu, nobody reads its standard error.
    if (argc == 3 && std::string_view(argv[1]) == "--show-failure") {
        // The message box needs an application object, so this path makes its own and returns
        // before the ordinary start could create a second one. The text arrives in the locale's
        // encoding.
        ui::Application application(argc, argv);
        ui::showErrorBox(QString::fromLocal8Bit(argv[2]));
        return 1;
    }
    // Before the application object, which needs a display.
    if (const auto status = identity::handleCommandLine(argc, argv, {"VoltaneraIEE", kHelp}))
        return *status;
    // Reached only when handleCommandLine returned no status, that is, when no option has settled
    // the run.
    return ejecutarVoltaneraIEE(argc, argv);
}
