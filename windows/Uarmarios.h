#pragma once

#include "windows/VentanaDetalle.h"

class TDatos;

namespace ui {
class DBEdit;
class DBLookupComboBox;
} // namespace ui

// The cabinet window "Farmarios": one metering cabinet of the current
// installation, bound to the data module's Sarmarios, the same record the
// main window's cabinet grid shows.
class TFarmarios : public VentanaDetalle {
    Q_OBJECT
public:
    explicit TFarmarios(TDatos &datos, QWidget *parent = nullptr);
    ~TFarmarios() override;

    ui::DBLookupComboBox *DBLookupComboBox1 = nullptr;
    ui::DBEdit *DBEdit1 = nullptr;
    ui::DBEdit *DBEdit2 = nullptr;
    ui::DBEdit *DBEdit3 = nullptr;
    ui::DBLookupComboBox *DBLookupComboBox2 = nullptr;
    ui::DBLookupComboBox *DBLookupComboBox3 = nullptr;
};
