/*
 * Builds the authorised installer's window on the shared catalogue base: a grid on top, then the
 * address fields, then the mail settings. The constructor works from the bottom edge upwards,
 * since each block's position is taken from the one beneath it. Edits are gathered in one set of
 * bindings as they are placed, and the set is tied to the window's source in a single step near
 * the end.
 */
#include "windows/Uinstalador.h"

#include "data/UDatos.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PasswordEcho.h"
#include "platform/ui/WindowKit.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>

namespace {

// Plain edits with small captions, over them or at their left.
ui::ControlLook rotulado(ui::CaptionAt at)
{
    ui::ControlLook look;
    look.captionFont = ui::arial(7);
    look.captionAt = at;
    return look;
}

} // namespace

using ui::DBEdit;
using ui::place;

// Sinstalador is a reference to the base's fuente_, which is already constructed when the member
// initialisers run, so both names mean one source.
TFinstalador::TFinstalador(TDatos &datos, QWidget *parent)
    : VentanaCatalogo(datos.DSinstalador, QStringLiteral("Sinstalador"), QStringLiteral("Instalador Autorizado"),
                      parent),
      Sinstalador(fuente_)
{
    setObjectName(QStringLiteral("Finstalador"));

    // Bottom up: the mail group, the address group over it, and the grid
    // takes what is left under the bar.
    constexpr int kMargen = 4;
    GroupBox2 = new QGroupBox(QStringLiteral("Correo electrónico"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    // The bottom edge stays kMargen above the window's: top at kAlto - 106, height 102, end at
    // kAlto - 4.
    GroupBox2->setGeometry(kMargen, kAlto - kMargen - 102, kAncho - 2 * kMargen, 102);
    GroupBox1 = new QGroupBox(QStringLiteral("Dirección fiscál"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // High enough for a caption over an edit inside its frame, under its title.
    const int alturaRotulo = QFontMetrics(ui::arial(7)).height();
    const QMargins marco = GroupBox1->contentsMargins();
    // The 2 spare pixels go one above the edit and one below it, as the edits start at the caption
    // height plus 1.
    const int altoDireccion = marco.top() + alturaRotulo + ui::kControlHeight + 2 + marco.bottom();
    GroupBox1->setGeometry(kMargen, GroupBox2->y() - 4 - altoDireccion, kAncho - 2 * kMargen, altoDireccion);
    colocarRejilla(GroupBox1->y() - 4,
                   {{QStringLiteral("NOMBRE"), QStringLiteral("Nombre y Apellidos o Razón Social")},
                    {QStringLiteral("CIF"), QStringLiteral("N.I.F./C.I.F:")},
                    {QStringLiteral("TELEFONO"), QStringLiteral("Teléfono")},
                    {QStringLiteral("CARNET"), QStringLiteral("Nº Carnet")}},
                   {5, 1, 1, 1});

    const ui::ControlLook encima = rotulado(ui::CaptionAt::Above);
    const ui::ControlLook izquierda = rotulado(ui::CaptionAt::Left);
    // Each place call below adds its edit and field name here; nothing is tied to a source until
    // bindTo.
    ui::Bindings campos;
    const int calle = GroupBox1->contentsRect().top() + alturaRotulo + 1;
    // The four edits share one row with gaps of 8: this one ends at 10 + 360 = 370 and the next
    // starts at 378.
    DBEdit1 = place<DBEdit>(GroupBox1, {"DBEdit1", "Calle / Plaza:", 10, calle, 360, "CALLE"}, encima, &campos);
    DBEdit2 = place<DBEdit>(GroupBox1, {"DBEdit2", "Número:", 378, calle, 60, "CALLE_NUMERO"}, encima, &campos);
    DBEdit3 = place<DBEdit>(GroupBox1, {"DBEdit3", "C. Postal:", 446, calle, 60, "CODIGO_POSTAL"}, encima, &campos);
    DBEdit4 = place<DBEdit>(GroupBox1, {"DBEdit4", "Municipio:", 514, calle, 310, "MUNICIPIO"}, encima, &campos);

    DBEdit5 = place<DBEdit>(GroupBox2, {"DBEdit5", "e-mail:", 10, 30, 300, "CORREO"}, encima, &campos);
    DBEdit6 =
        place<DBEdit>(GroupBox2, {"DBEdit6", "Servidor (SMTP):", 10, 70, 300, "SMTP_SERVIDOR"}, encima, &campos);
    // Today's providers take mail on 587 or 465 only: the port follows the name.
    DBEdit6->setToolTip(QStringLiteral("Nombre del servidor (puerto 25), o nombre:puerto: 587 con STARTTLS "
                                       "obligatorio, 465 con TLS desde el principio"));
    DBCheckBox1 = new ui::DBCheckBox(QStringLiteral("Requiere autenficación"), GroupBox2);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setValueChecked(QStringLiteral("S"));
    DBCheckBox1->setValueUnchecked(QStringLiteral("N"));
    // Sized before the move, because centring on the server edit's row needs the final height; x
    // 320 is 10 past that edit's right end at 310.
    DBCheckBox1->adjustSize();
    DBCheckBox1->move(320, 70 + (ui::kControlHeight - DBCheckBox1->height()) / 2);

    GroupBox3 = new QGroupBox(QStringLiteral("En el caso de precisar autenficación indicar usuario y contraseña. "),
                              GroupBox2);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    // Inside the outer group's frame, under its title: the style says where
    // that frame and title lie.
    const QRect correo = GroupBox2->contentsRect();
    // Coordinates are relative to GroupBox2, so its geometry must already be set; the right side
    // stops about 4 pixels short of that frame.
    GroupBox3->setGeometry(470, correo.top(), correo.right() - 4 - 470, correo.bottom() - correo.top());
    const int usuario = GroupBox3->contentsRect().top() + 2;
    DBEdit7 = place<DBEdit>(GroupBox3, {"DBEdit7", "Usuario SMTP:", 96, usuario, 240, "SMTP_USUARIO"}, izquierda,
                            &campos);
    DBEdit8 = place<DBEdit>(GroupBox3, {"DBEdit8", "Contraseña:", 96, usuario + 28, 240, "SMTP_CLAVE"}, izquierda,
                            &campos);
    ui::echoAsterisks(*DBEdit8);

    // The check box is not made by place, so its field has to be added by hand, before bindTo.
    campos.add(DBCheckBox1, QStringLiteral("SMTP_AUTENTIFICACION"));
    campos.bindTo(&Sinstalador);

    // The navigator's buttons take no focus, so Tab skips them.
    ui::chainTabOrder({BitBtn1, BitBtn2, DBGrid1, DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBCheckBox1,
                       DBEdit7, DBEdit8});
}

TFinstalador::~TFinstalador() = default;
