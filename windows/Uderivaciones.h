#pragma once

#include "windows/VentanaDetalle.h"

class TDatos;

namespace ui {
class DBEdit;
class DBLookupComboBox;
class DBMemo;
} // namespace ui

// The derivation window "Fderivaciones": one individual derivation of the
// current installation, bound to the data module's Sderivaciones, the same
// record the main window's derivation grid shows.
class TFderivaciones : public VentanaDetalle {
    Q_OBJECT
public:
    explicit TFderivaciones(TDatos &datos, QWidget *parent = nullptr);
    ~TFderivaciones() override;

    // Handler (key press in the remarks): each typed character becomes its
    // capital.
    void DBMemo1KeyPress(QChar &key);

    ui::DBEdit *DBEdit1 = nullptr;
    ui::DBEdit *DBEdit2 = nullptr;
    ui::DBEdit *DBEdit3 = nullptr;
    ui::DBEdit *DBEdit4 = nullptr;
    ui::DBEdit *DBEdit5 = nullptr;
    ui::DBLookupComboBox *DBLookupComboBox1 = nullptr;
    ui::DBEdit *DBEdit6 = nullptr;
    ui::DBEdit *DBEdit7 = nullptr;
    ui::DBEdit *DBEdit8 = nullptr;
    ui::DBMemo *DBMemo1 = nullptr;
};
