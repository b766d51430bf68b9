// The attachments page of the main window.
#include "app/Uinstalaciones.h"

void TFinstalacion::crearPaginaAdjuntos(QWidget *) {}
