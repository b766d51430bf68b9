#pragma once

#include "windows/VentanaCatalogo.h"

// "Gestores de Voltanera": the catalogue of the utility's managers, the
// recipients of the sheets. Works on the data module's DSgestores; kept,
// hidden, between openings.
class TFgestor : public VentanaCatalogo {
    Q_OBJECT
public:
    explicit TFgestor(TDatos &datos, QWidget *parent = nullptr);
    ~TFgestor() override;

    db::DataSource &Sgestor; // the window's own source on DSgestores
};
