// The first page of the main window: the installation's data.
#include "app/Uinstalaciones.h"

void TFinstalacion::crearPaginaDatos(QWidget *) {}
