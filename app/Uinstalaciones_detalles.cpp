// The cabinet and derivation pages of the main window.
#include "app/Uinstalaciones.h"

void TFinstalacion::crearPaginaArmarios(QWidget *) {}

void TFinstalacion::crearPaginaDerivaciones(QWidget *) {}
