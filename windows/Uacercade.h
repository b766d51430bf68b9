#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDatos;

namespace ui {
class DBEdit;
} // namespace ui

// "Acerca de Voltanera I.E.E.": the about box. It reads the database's
// version from PARAMETROS with its own query when it is created, and
// destroys itself on closing, so every opening shows what is stored then.
class TFacercade : public QDialog {
    Q_OBJECT
public:
    explicit TFacercade(TDatos &datos, QWidget *parent = nullptr);
    ~TFacercade() override;

    // Opens Qver; a failure shows the error box and leaves the boxes empty.
    void FormCreate();
    // The window is freed once closed.
    void FormClose();

    db::Query Qver;
    db::DataSource Sver{QStringLiteral("Sver"), &Qver, this};

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr; // the title
    ui::DBEdit *DBEdit1 = nullptr; // VERSION
    ui::DBEdit *DBEdit2 = nullptr; // REVISION
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // &Cerrar

    // The utility's logo as this program draws it.
    static QPixmap logo(const QSize &size);

protected:
    void closeEvent(QCloseEvent *event) override;
};
