// The attachments page of the main window.
#include "app/Uinstalaciones.h"

#include "data/UDatos.h"
#include "platform/ui/CommandKeys.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/WindowKit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// INSTALACION_ADJUNTOS.DIRECCION holds at most this many characters: a
// longer path is refused rather than stored cut short.
constexpr int kLongitudDireccion = 250;
const QString kRutaLarga = QStringLiteral("La ruta del archivo elegido tiene más de 250 caracteres y no se puede "
                                          "adjuntar.\n\rMuévalo a una carpeta de ruta más corta y vuelva a adjuntarlo");

QToolButton *botonConTexto(QWidget *parent, const QString &name, const QString &text, const QIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

void TFinstalacion::crearPaginaAdjuntos(QWidget *TabSheet4)
{
    auto *strip = new QWidget(TabSheet4);
    strip->setObjectName(QStringLiteral("Panel5"));
    auto *bar = new QHBoxLayout(strip);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(8);

    auto *DBNavigator4 = new ui::DBNavigator(strip);
    DBNavigator4->setObjectName(QStringLiteral("DBNavigator4"));
    bar->addWidget(DBNavigator4);

    QToolButton *SpeedButton4 = botonConTexto(strip, QStringLiteral("SpeedButton4"), QStringLiteral("Adjun&tar"),
                                              ui::icons::themed(ui::icons::kAttach));
    SpeedButton4->setFont(ui::arial(10));
    ui::connectGuarded(SpeedButton4, &QToolButton::clicked, this, &TFinstalacion::SpeedButton4Click);
    bar->addWidget(SpeedButton4);

    QToolButton *SpeedButton5 = botonConTexto(strip, QStringLiteral("SpeedButton5"), QStringLiteral("Borrar todos"),
                                              ui::icons::themed(ui::icons::kDelete));
    ui::connectGuarded(SpeedButton5, &QToolButton::clicked, this, &TFinstalacion::SpeedButton5Click);
    // Its key deletes only where the list it empties is in sight: it asks no
    // question.
    ui::addWindowKey(this, Qt::CTRL | Qt::SHIFT | Qt::Key_Delete, [SpeedButton5] {
        if (SpeedButton5->isVisible())
            SpeedButton5->click();
    });
    bar->addWidget(SpeedButton5);
    bar->addStretch(1);

    auto *DBGrid3 = new ui::DBGrid(TabSheet4);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid3->setFont(ui::arial(8));
    DBGrid3->addColumn(QStringLiteral("DIRECCION"), QStringLiteral("Dirección"), 479, Qt::AlignLeft);
    DBGrid3->addColumn(QStringLiteral("NOTA"), QStringLiteral("Descripción"), 395, Qt::AlignLeft);

    auto *layout = new QVBoxLayout(TabSheet4);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(DBGrid3, 1);

    alEnlazar([DBNavigator4, DBGrid3](TDatos &datos) {
        DBNavigator4->setDataSource(&datos.Sadjuntos);
        DBGrid3->setDataSource(&datos.Sadjuntos);
    });
}

// "Adjun&tar": the chosen file or folder becomes a new attachment row. The
// insert rules (an installation that exists and is not sent) run only once
// something has been chosen.
void TFinstalacion::SpeedButton4Click()
{
    if (!datos_ || !StBrowser1->execute())
        return;
    const QString path = StBrowser1->selectedPath();
    if (path.length() > kLongitudDireccion) {
        ui::showMessage(kRutaLarga);
        return;
    }
    db::DataSet &adjuntos = datos_->DSadjuntos;
    // A path with a character the database cannot hold would name no file
    // once stored: refused before any row is begun.
    adjuntos.fieldByName(QStringLiteral("DIRECCION")).checkStorable(path);
    adjuntos.insert();
    adjuntos.fieldByName(QStringLiteral("DIRECCION")).setValue(path);
    adjuntos.post();
}

// "Borrar todos": no question, and no sent lock (the lock covers adding and
// editing only).
void TFinstalacion::SpeedButton5Click()
{
    if (!datos_)
        return;
    db::DataSet &adjuntos = datos_->DSadjuntos;
    adjuntos.first();
    while (!adjuntos.eof())
        adjuntos.deleteRecord();
}
