// The green band and the location group of the main window.
#include "app/Uinstalaciones.h"

void TFinstalacion::crearBanda(QWidget *) {}

void TFinstalacion::crearLocalizacion(QWidget *) {}
