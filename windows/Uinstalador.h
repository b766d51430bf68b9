#pragma once

#include "windows/VentanaCatalogo.h"

class QCheckBox;
class QGroupBox;

namespace ui {
class DBCheckBox;
class DBEdit;
} // namespace ui

// "Instalador Autorizado": the catalogue of authorised installers, each with
// a fiscal address and the mail account the sheets are sent from. Works on
// the data module's DSinstalador; kept, hidden, between openings.
class TFinstalador : public VentanaCatalogo {
    Q_OBJECT
public:
    explicit TFinstalador(TDatos &datos, QWidget *parent = nullptr);
    ~TFinstalador() override;

    db::DataSource &Sinstalador; // the window's own source on DSinstalador

    QGroupBox *GroupBox1 = nullptr; // Dirección fiscál
    ui::DBEdit *DBEdit1 = nullptr;
    ui::DBEdit *DBEdit2 = nullptr;
    ui::DBEdit *DBEdit3 = nullptr;
    ui::DBEdit *DBEdit4 = nullptr;
    QGroupBox *GroupBox2 = nullptr; // Correo electrónico
    ui::DBEdit *DBEdit5 = nullptr;
    ui::DBEdit *DBEdit6 = nullptr;
    ui::DBCheckBox *DBCheckBox1 = nullptr;
    QGroupBox *GroupBox3 = nullptr; // user and password
    ui::DBEdit *DBEdit7 = nullptr;
    ui::DBEdit *DBEdit8 = nullptr;
};
