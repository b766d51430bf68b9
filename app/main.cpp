#include "app/Arranque.h"
#include "platform/identity/CommandLine.h"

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
~/.config/Brantec/VoltaneraIEE.conf; si no, /etc/xdg/Brantec/VoltaneraIEE.conf.
Valores de su sección [General]:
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
    // Before the application object, which needs a display.
    if (const auto status = identity::handleCommandLine(argc, argv, {"VoltaneraIEE", kHelp}))
        return *status;
    return ejecutarVoltaneraIEE(argc, argv);
}
