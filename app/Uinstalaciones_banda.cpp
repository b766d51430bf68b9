// The green band and the location group of the main window.
#include "app/Uinstalaciones.h"
#include "app/Uinstalaciones_campos.h"

#include "data/UDatos.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/Guard.h"
#include "windows/Ugestor.h"
#include "windows/Uinstalador.h"
#include "windows/Ventanas.h"

#include <QApplication>
#include <QStyle>
#include <QToolButton>

using campos::colocar;
using campos::unidad;
using ui::DBEdit;
using ui::DBLookupComboBox;

namespace {

const QString kSupr = QStringLiteral("Tecla \"Supr\" para borrar en edición");

} // namespace

void TFinstalacion::crearBanda(QWidget *Panel2)
{
    campos::pintar(Panel2, campos::kVerde);
    const auto conSupr = [this](DBLookupComboBox *list) {
        list->onKeyDown = [this, list](QKeyEvent *e, bool &h) { DBLookupComboBox1KeyDown(list, e, h); };
    };
    const auto botonCatalogo = [this, Panel2](const char *name, const QString &hint, QWidget *list) {
        QToolButton *button = botonIcono(QLatin1String(name), hint,
                                         QApplication::style()->standardIcon(QStyle::SP_FileDialogNewFolder));
        button->setParent(Panel2);
        button->setIconSize(QSize(14, 14));
        button->setAutoRaise(false);
        button->setGeometry(list->geometry().right() + 3, list->y(), campos::kAlto, campos::kAlto);
        return button;
    };

    // First row: supply type and power.
    auto *DBLookupComboBox1 =
        colocar<DBLookupComboBox>(Panel2, "DBLookupComboBox1", QStringLiteral("Tipo de suministro:"), 8, 16, 430);
    conSupr(DBLookupComboBox1);
    auto *DBEdit3 = colocar<DBEdit>(Panel2, "DBEdit3", QStringLiteral("Potencia:"), 452, 16, 90);
    DBEdit3->onKeyPress = [this](QChar &k) { DBEdit3KeyPress(k); };
    unidad(DBEdit3, QStringLiteral("kW"));

    // Second row: installer and manager with their catalogue buttons, and
    // the delivery date at the right end.
    auto *DBLookupComboBox2 =
        colocar<DBLookupComboBox>(Panel2, "DBLookupComboBox2", QStringLiteral("Instalador autorizado:"), 8, 50, 330);
    conSupr(DBLookupComboBox2);
    QToolButton *SpeedButton1 =
        botonCatalogo("SpeedButton1", QStringLiteral("Edición y alta de instaldores"), DBLookupComboBox2);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { ui::guard([this] { SpeedButton1Click(); }); });

    auto *DBLookupComboBox14 =
        colocar<DBLookupComboBox>(Panel2, "DBLookupComboBox14", QStringLiteral("Gestor de Voltanera:"), 374, 50, 300);
    conSupr(DBLookupComboBox14);
    QToolButton *SpeedButton3 =
        botonCatalogo("SpeedButton3", QStringLiteral("Edición y alta de gestores"), DBLookupComboBox14);
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { ui::guard([this] { SpeedButton3Click(); }); });

    auto *DBEdit4 = colocar<DBEdit>(Panel2, "DBEdit4", QStringLiteral("Fecha entrega:"), 821, 50, 90);

    alEnlazar([=](TDatos &datos) {
        DBLookupComboBox1->bind(&datos.Sinstalacion, QStringLiteral("Ntiposuministro"));
        DBEdit3->bind(&datos.Sinstalacion, QStringLiteral("POTENCIA"));
        DBLookupComboBox2->bind(&datos.Sinstalacion, QStringLiteral("Ninstalador"));
        DBLookupComboBox14->bind(&datos.Sinstalacion, QStringLiteral("Ngestor"));
        DBEdit4->bind(&datos.Sinstalacion, QStringLiteral("FECHA"));
    });
}

void TFinstalacion::crearLocalizacion(QWidget *GroupBox1)
{
    campos::pintar(GroupBox1, campos::kVerde);
    GroupBox1->setFont(campos::arial(8, true));
    const auto lista = [this, GroupBox1](const char *name, const QString &caption, int x, int y, int width) {
        auto *list = colocar<DBLookupComboBox>(GroupBox1, name, caption, x, y, width);
        list->setToolTip(kSupr);
        list->onKeyDown = [this, list](QKeyEvent *e, bool &h) { DBLookupComboBox1KeyDown(list, e, h); };
        return list;
    };

    // First row, in tab order: street, portal, bis type, bis, stair, floor, door.
    auto *DBEdit5 = colocar<DBEdit>(GroupBox1, "DBEdit5", QStringLiteral("Calle / plaza:"), 8, 27, 360);
    auto *DBEdit6 = colocar<DBEdit>(GroupBox1, "DBEdit6", QStringLiteral("Portal:"), 376, 27, 70);
    auto *DBLookupComboBox17 = lista("DBLookupComboBox17", QStringLiteral("Tipo Bis:"), 454, 27, 150);
    auto *DBEdit8 = colocar<DBEdit>(GroupBox1, "DBEdit8", QStringLiteral("Bis:"), 612, 27, 70);
    auto *DBEdit9 = colocar<DBEdit>(GroupBox1, "DBEdit9", QStringLiteral("Escalera:"), 690, 27, 70);
    auto *DBEdit10 = colocar<DBEdit>(GroupBox1, "DBEdit10", QStringLiteral("Piso:"), 768, 27, 70);
    auto *DBEdit11 = colocar<DBEdit>(GroupBox1, "DBEdit11", QStringLiteral("Puerta:"), 846, 27, 65);

    // Second row: province code and name under one caption, municipality,
    // population entity, and the postcode at the right end.
    auto *DBEdit34 = colocar<DBEdit>(GroupBox1, "DBEdit34", QStringLiteral("Código: Provincia:"), 8, 63, 30);
    auto *DBLookupComboBox15 = lista("DBLookupComboBox15", QString(), 42, 63, 190);
    auto *DBLookupComboBox16 = lista("DBLookupComboBox16", QStringLiteral("Municipio:"), 240, 63, 270);
    DBLookupComboBox16->onEnter = [this] { DBLookupComboBox16Enter(); };
    auto *DBLookupComboBox18 = lista("DBLookupComboBox18", QStringLiteral("Entidad de población:"), 518, 63, 300);
    DBLookupComboBox18->onEnter = [this] { DBLookupComboBox18Enter(); };
    auto *DBEdit13 = colocar<DBEdit>(GroupBox1, "DBEdit13", QStringLiteral("Código postal:"), 841, 63, 70);
    // The one caption names both province controls for a screen reader.
    DBLookupComboBox15->setAccessibleName(QStringLiteral("Provincia:"));

    alEnlazar([=](TDatos &datos) {
        db::DataSource *s = &datos.Sinstalacion;
        DBEdit5->bind(s, QStringLiteral("LOCALIZA_CALLE"));
        DBEdit6->bind(s, QStringLiteral("LOCALIZA_PORTAL"));
        DBLookupComboBox17->bind(s, QStringLiteral("Ntipobis"));
        DBEdit8->bind(s, QStringLiteral("LOCALIZA_BIS"));
        DBEdit9->bind(s, QStringLiteral("LOCALIZA_ESCALERA"));
        DBEdit10->bind(s, QStringLiteral("LOCALIZA_PISO"));
        DBEdit11->bind(s, QStringLiteral("LOCALIZA_PUERTA"));
        DBEdit34->bind(s, QStringLiteral("LOCALIZA_CODIGO_PROVINCIA"));
        DBLookupComboBox15->bind(s, QStringLiteral("Nprovincia"));
        DBLookupComboBox16->bind(s, QStringLiteral("Nmunicipio"));
        DBLookupComboBox18->bind(s, QStringLiteral("Nentidadpoblacion"));
        DBEdit13->bind(s, QStringLiteral("LOCALIZA_CODIGO_POSTAL"));
    });
}

namespace {

// Opens a catalogue window (created once, kept for the run); on "&Aceptar"
// its current record becomes the installation's choice, unposted. The
// catalogue is reread whatever the answer, so the band's list offers what
// was added there; a refused edit of the installation (sent) skips that.
template <typename Ventana>
void elegirEnCatalogo(TDatos &datos, const char *nombre, const QString &columna, db::EditableDataSet &catalogo)
{
    auto *ventana = qobject_cast<Ventana *>(
        ui::windowByName(QLatin1String(nombre), [&datos] { return new Ventana(datos); }));
    if (!ventana)
        return;
    if (ui::showModal(ventana) == QDialog::Accepted) {
        if (!datos.DSinstalacion.editing())
            datos.DSinstalacion.edit();
        datos.DSinstalacion.fieldByName(columna).setValue(ventana->IdSeleccionado());
    }
    catalogo.close();
    catalogo.open();
}

} // namespace

void TFinstalacion::SpeedButton1Click()
{
    if (datos_)
        elegirEnCatalogo<TFinstalador>(*datos_, ventanas::kInstalador, QStringLiteral("INSTALADOR"),
                                       datos_->DSinstalador);
}

void TFinstalacion::SpeedButton3Click()
{
    if (datos_)
        elegirEnCatalogo<TFgestor>(*datos_, ventanas::kGestor, QStringLiteral("GESTOR"), datos_->DSgestores);
}

// Reads the whole list before it is dropped down.
void TFinstalacion::DBLookupComboBox16Enter()
{
    if (datos_ && datos_->Qmunicipios.active())
        datos_->Qmunicipios.last();
}

void TFinstalacion::DBLookupComboBox18Enter()
{
    if (datos_ && datos_->Qentidadespoblacion.active())
        datos_->Qentidadespoblacion.last();
}
