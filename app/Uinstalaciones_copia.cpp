// The copy of an installation (header button SpeedButton7).
#include "app/Uinstalaciones.h"

void TFinstalacion::SpeedButton7Click() {}
