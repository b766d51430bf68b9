#pragma once

#include "platform/db/DataSource.h"

#include <QDialog>

class QPushButton;
class TDatos;

namespace db {
class EditableDataSet;
} // namespace db

namespace ui {
class DBGrid;
class DBNavigator;
} // namespace ui

// The frame the installer and manager catalogues share: the navigator bar
// with "&Aceptar" and "&Cancelar", the grid under it, and the closing rule
// (whatever closes the window posts the pending change first; a refused post
// keeps the window open on the record).
class VentanaCatalogo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAncho = 843;
    static constexpr int kAlto = 414;

    // The ID of the current record of the catalogue; 0 on an empty list.
    int IdSeleccionado() const;

    // Posts a pending change of the current record; never cancels it.
    void FormClose();

    void done(int result) override;

    ui::DBNavigator *DBNavigator1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // &Aceptar
    QPushButton *BitBtn2 = nullptr; // &Cancelar
    ui::DBGrid *DBGrid1 = nullptr;

protected:
    VentanaCatalogo(db::EditableDataSet &catalogo, const QString &sourceName, const QString &caption,
                    QWidget *parent);

    // The grid takes the space from under the bar down to this height, and
    // its columns share its width in these proportions.
    void colocarRejilla(int bottom, const QList<std::pair<QString, QString>> &columns, const QList<int> &weights);

    void showEvent(QShowEvent *event) override;

    db::EditableDataSet &catalogo_;
    db::DataSource fuente_;
};
