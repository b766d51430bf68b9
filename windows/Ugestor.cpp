/*
 * Sets up the managers' catalogue window on the shared catalogue base: the constructor fills the
 * grid down to 4 pixels above the bottom edge and sets the Tab order.
 */
#include "windows/Ugestor.h"

#include "data/UDatos.h"
#include "platform/ui/DBGrid.h"

#include <QPushButton>

TFgestor::TFgestor(TDatos &datos, QWidget *parent)
    : VentanaCatalogo(datos.DSgestores, QStringLiteral("Sgestor"), QStringLiteral("Gestores de Voltanera"), parent),
      Sgestor(fuente_)
{
    setObjectName(QStringLiteral("Fgestor"));
    colocarRejilla(kAlto - 4,
                   {{QStringLiteral("NOMBRE"), QStringLiteral("Apellidos y Nombre del gestor")},
                    {QStringLiteral("EMAIL"), QStringLiteral("Correo electrónico")},
                    {QStringLiteral("TELEFONO"), QStringLiteral("Teléfono")}},
                   {4, 3, 1});
    setTabOrder(BitBtn1, BitBtn2);
    // Continues from where the first pair ended, giving BitBtn1, BitBtn2, DBGrid1.
    setTabOrder(BitBtn2, DBGrid1);
}

TFgestor::~TFgestor() = default;
