#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace db {
class DataSource;
}
namespace ui {
class DBText;
}

// "Confirmación": asks whether the sheet of the current installation goes
// by e-mail to its manager, showing its expediente and the manager's name.
// Created on first use and kept for the rest of the run.
class TFconfirmacion : public QDialog {
    Q_OBJECT
public:
    // The answers, as the window's result: "&Si", "&No" (and Esc), the
    // close box.
    enum Respuesta { Cancelar = QDialog::Rejected, Si = 6, No = 7 };

    explicit TFconfirmacion(QWidget *parent = nullptr);

    // The two data-bound labels follow Datos.Sinstalacion.
    void bindData(db::DataSource *sinstalacion);

    QLabel *Label1 = nullptr;
    ui::DBText *DBText1 = nullptr; // EXPEDIENTE
    QLabel *Label2 = nullptr;
    ui::DBText *DBText2 = nullptr; // Ngestor
    QPushButton *BitBtn1 = nullptr; // &Si
    QPushButton *BitBtn2 = nullptr; // &No

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
