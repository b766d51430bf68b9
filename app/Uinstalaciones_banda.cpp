// The green band and the location group of the main window.
#include "app/Uinstalaciones.h"
#include "app/Uinstalaciones_campos.h"

#include "data/UDatos.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandKeys.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/WindowKit.h"
#include "windows/Ugestor.h"
#include "windows/Uinstalador.h"
#include "windows/Ventanas.h"

#include <QApplication>
#include <QStyle>
#include <QToolButton>

using ui::place;
using ui::DBEdit;
using ui::DBLookupComboBox;

namespace {

const QString kSupr = QStringLiteral("Tecla \"Supr\" para borrar en edición");

} // namespace

void TFinstalacion::crearBanda(QWidget *Panel2)
{
    ui::paintArea(Panel2, ui::colours::kGreen);
    const ui::ControlLook look = campos::aspecto();
    ui::Bindings bindings;
    const auto conSupr = [this](DBLookupComboBox *list) {
        list->onKeyDown = [this, list](QKeyEvent *e, bool &h) { DBLookupComboBox1KeyDown(list, e, h); };
        return list;
    };
    const auto lista = [&](const ui::Captioned &row) {
        return conSupr(place<DBLookupComboBox>(Panel2, row, look, &bindings));
    };
    const auto botonCatalogo = [this, Panel2](const char *name, const QString &hint, QWidget *list) {
        QToolButton *button = botonIcono(QLatin1String(name), hint,
                                         QApplication::style()->standardIcon(QStyle::SP_FileDialogNewFolder));
        button->setParent(Panel2);
        button->setIconSize(QSize(14, 14));
        button->setAutoRaise(false);
        button->setGeometry(list->geometry().right() + 3, list->y(), ui::kControlHeight, ui::kControlHeight);
        return button;
    };

    // First row: supply type and power.
    lista({"DBLookupComboBox1", "Tipo de suministro:", 8, 16, 430, "Ntiposuministro"});
    auto *DBEdit3 = place<DBEdit>(Panel2, {"DBEdit3", "Potencia:", 452, 16, 90, "POTENCIA"}, look, &bindings);
    DBEdit3->onKeyPress = [this](QChar &k) { DBEdit3KeyPress(k); };
    ui::placeUnit(DBEdit3, QStringLiteral("kW"));

    // Second row: installer and manager with their catalogue buttons, and
    // the delivery date at the right end.
    auto *DBLookupComboBox2 = lista({"DBLookupComboBox2", "Instalador autorizado:", 8, 50, 330, "Ninstalador"});
    ui::connectGuarded(botonCatalogo("SpeedButton1", QStringLiteral("Edición y alta de instaldores"), DBLookupComboBox2),
                       &QToolButton::clicked, this, &TFinstalacion::SpeedButton1Click);
    auto *DBLookupComboBox14 = lista({"DBLookupComboBox14", "Gestor de Voltanera:", 374, 50, 300, "Ngestor"});
    ui::connectGuarded(botonCatalogo("SpeedButton3", QStringLiteral("Edición y alta de gestores"), DBLookupComboBox14),
                       &QToolButton::clicked, this, &TFinstalacion::SpeedButton3Click);
    place<DBEdit>(Panel2, {"DBEdit4", "Fecha entrega:", 821, 50, 90, "FECHA"}, look, &bindings);
    // The catalogue buttons stay out of the Tab chain, as the header's do;
    // their windows open by key from anywhere in the window.
    const std::pair<QKeyCombination, const char *> catalogueKeys[] = {{Qt::CTRL | Qt::Key_I, "SpeedButton1"},
                                                                      {Qt::CTRL | Qt::Key_G, "SpeedButton3"}};
    for (const auto &[key, name] : catalogueKeys) {
        auto *button = Panel2->findChild<QToolButton *>(QLatin1String(name));
        ui::addWindowKey(this, key, [button] { button->click(); });
    }

    alEnlazar([bindings](TDatos &datos) { bindings.bindTo(&datos.Sinstalacion); });
}

void TFinstalacion::crearLocalizacion(QWidget *GroupBox1)
{
    ui::paintArea(GroupBox1, ui::colours::kGreen);
    GroupBox1->setFont(ui::arial(8, true));
    const ui::ControlLook look = campos::aspecto();
    ui::Bindings bindings;
    // In tab order: street, portal, bis type, bis, stair, floor, door; then
    // province code and name under one caption, municipality, population
    // entity, and the postcode at the right end.
    enum Clase { Edit, Lista };
    const struct {
        Clase clase;
        ui::Captioned row;
    } controles[] = {
        {Edit, {"DBEdit5", "Calle / plaza:", 8, 27, 360, "LOCALIZA_CALLE"}},
        {Edit, {"DBEdit6", "Portal:", 376, 27, 70, "LOCALIZA_PORTAL"}},
        {Lista, {"DBLookupComboBox17", "Tipo Bis:", 454, 27, 150, "Ntipobis"}},
        {Edit, {"DBEdit8", "Bis:", 612, 27, 70, "LOCALIZA_BIS"}},
        {Edit, {"DBEdit9", "Escalera:", 690, 27, 70, "LOCALIZA_ESCALERA"}},
        {Edit, {"DBEdit10", "Piso:", 768, 27, 70, "LOCALIZA_PISO"}},
        {Edit, {"DBEdit11", "Puerta:", 846, 27, 65, "LOCALIZA_PUERTA"}},
        {Edit, {"DBEdit34", "Código: Provincia:", 8, 63, 30, "LOCALIZA_CODIGO_PROVINCIA"}},
        {Lista, {"DBLookupComboBox15", "", 42, 63, 190, "Nprovincia"}},
        {Lista, {"DBLookupComboBox16", "Municipio:", 240, 63, 270, "Nmunicipio"}},
        {Lista, {"DBLookupComboBox18", "Entidad de población:", 518, 63, 300, "Nentidadpoblacion"}},
        {Edit, {"DBEdit13", "Código postal:", 841, 63, 70, "LOCALIZA_CODIGO_POSTAL"}},
    };
    for (const auto &campo : controles) {
        if (campo.clase == Edit) {
            place<DBEdit>(GroupBox1, campo.row, look, &bindings);
            continue;
        }
        auto *list = place<DBLookupComboBox>(GroupBox1, campo.row, look, &bindings);
        list->setToolTip(kSupr);
        list->onKeyDown = [this, list](QKeyEvent *e, bool &h) { DBLookupComboBox1KeyDown(list, e, h); };
    }
    const auto lista = [GroupBox1](const char *name) {
        return GroupBox1->findChild<DBLookupComboBox *>(QLatin1String(name));
    };
    lista("DBLookupComboBox16")->onEnter = [this] { DBLookupComboBox16Enter(); };
    lista("DBLookupComboBox18")->onEnter = [this] { DBLookupComboBox18Enter(); };
    // The one caption names both province controls for a screen reader.
    lista("DBLookupComboBox15")->setAccessibleName(QStringLiteral("Provincia:"));

    alEnlazar([bindings](TDatos &datos) { bindings.bindTo(&datos.Sinstalacion); });
}

namespace {

// Opens a catalogue window (created once, kept for the run); what it answers
// goes to the data module's choice, which rereads the catalogue.
template <typename Ventana>
std::optional<QVariant> elegirEnCatalogo(TDatos &datos, const char *nombre)
{
    auto *ventana = qobject_cast<Ventana *>(
        ui::windowByName(QLatin1String(nombre), [&datos] { return new Ventana(datos); }));
    if (!ventana)
        return std::nullopt;
    if (ui::showModal(ventana) != QDialog::Accepted)
        return std::nullopt;
    return ventana->IdSeleccionado();
}

} // namespace

void TFinstalacion::SpeedButton1Click()
{
    if (datos_)
        datos_->chooseInstaller(elegirEnCatalogo<TFinstalador>(*datos_, ventanas::kInstalador));
}

void TFinstalacion::SpeedButton3Click()
{
    if (datos_)
        datos_->chooseManager(elegirEnCatalogo<TFgestor>(*datos_, ventanas::kGestor));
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
