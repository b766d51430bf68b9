#include "windows/Uinstalador.h"

#include "data/UDatos.h"
#include "platform/ui/Caption.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kAltoEdit = 21;

QFont arial(int points)
{
    return QFont(QStringLiteral("Arial"), points);
}

// An edit at x, y with its 7-point caption just above it.
ui::DBEdit *editConRotulo(QWidget *parent, const char *name, const QString &caption, int x, int y, int width)
{
    auto *edit = new ui::DBEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(x, y, width, kAltoEdit);
    QLabel *label = ui::captionFor(edit, caption, parent);
    label->setFont(arial(7));
    label->adjustSize();
    label->move(x, y - label->height());
    return edit;
}

// An edit at x, y with its caption to its left.
ui::DBEdit *editConRotuloIzquierda(QWidget *parent, const char *name, const QString &caption, int x, int y,
                                   int width)
{
    auto *edit = new ui::DBEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(x, y, width, kAltoEdit);
    QLabel *label = ui::captionFor(edit, caption, parent);
    label->setFont(arial(7));
    label->adjustSize();
    label->move(x - label->width() - 6, y + (kAltoEdit - label->height()) / 2);
    return edit;
}

} // namespace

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
    GroupBox2->setGeometry(kMargen, kAlto - kMargen - 102, kAncho - 2 * kMargen, 102);
    GroupBox1 = new QGroupBox(QStringLiteral("Dirección fiscál"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // High enough for a caption over an edit inside its frame, under its title.
    const int alturaRotulo = QFontMetrics(arial(7)).height();
    const QMargins marco = GroupBox1->contentsMargins();
    const int altoDireccion = marco.top() + alturaRotulo + kAltoEdit + 2 + marco.bottom();
    GroupBox1->setGeometry(kMargen, GroupBox2->y() - 4 - altoDireccion, kAncho - 2 * kMargen, altoDireccion);
    colocarRejilla(GroupBox1->y() - 4,
                   {{QStringLiteral("NOMBRE"), QStringLiteral("Nombre y Apellidos o Razón Social")},
                    {QStringLiteral("CIF"), QStringLiteral("N.I.F./C.I.F:")},
                    {QStringLiteral("TELEFONO"), QStringLiteral("Teléfono")},
                    {QStringLiteral("CARNET"), QStringLiteral("Nº Carnet")}},
                   {5, 1, 1, 1});

    const int calle = GroupBox1->contentsRect().top() + alturaRotulo + 1;
    DBEdit1 = editConRotulo(GroupBox1, "DBEdit1", QStringLiteral("Calle / Plaza:"), 10, calle, 360);
    DBEdit2 = editConRotulo(GroupBox1, "DBEdit2", QStringLiteral("Número:"), 378, calle, 60);
    DBEdit3 = editConRotulo(GroupBox1, "DBEdit3", QStringLiteral("C. Postal:"), 446, calle, 60);
    DBEdit4 = editConRotulo(GroupBox1, "DBEdit4", QStringLiteral("Municipio:"), 514, calle, 310);

    DBEdit5 = editConRotulo(GroupBox2, "DBEdit5", QStringLiteral("e-mail:"), 10, 30, 300);
    DBEdit6 = editConRotulo(GroupBox2, "DBEdit6", QStringLiteral("Servidor (SMTP):"), 10, 70, 300);
    // Today's providers take mail on 587 or 465 only: the port follows the name.
    DBEdit6->setToolTip(QStringLiteral("Nombre del servidor (puerto 25), o nombre:puerto: 587 con STARTTLS "
                                       "obligatorio, 465 con TLS desde el principio"));
    DBCheckBox1 = new ui::DBCheckBox(QStringLiteral("Requiere autenficación"), GroupBox2);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setValueChecked(QStringLiteral("S"));
    DBCheckBox1->setValueUnchecked(QStringLiteral("N"));
    DBCheckBox1->adjustSize();
    DBCheckBox1->move(320, 70 + (kAltoEdit - DBCheckBox1->height()) / 2);

    GroupBox3 = new QGroupBox(QStringLiteral("En el caso de precisar autenficación indicar usuario y contraseña. "),
                              GroupBox2);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    // Inside the outer group's frame, under its title: the style says where
    // that frame and title lie.
    const QRect correo = GroupBox2->contentsRect();
    GroupBox3->setGeometry(470, correo.top(), correo.right() - 4 - 470, correo.bottom() - correo.top());
    const int usuario = GroupBox3->contentsRect().top() + 2;
    DBEdit7 = editConRotuloIzquierda(GroupBox3, "DBEdit7", QStringLiteral("Usuario SMTP:"), 96, usuario, 240);
    DBEdit8 = editConRotuloIzquierda(GroupBox3, "DBEdit8", QStringLiteral("Contraseña:"), 96, usuario + 28, 240);
    DBEdit8->setEchoMode(QLineEdit::Password);
    DBEdit8->setStyleSheet(QStringLiteral("ui--DBEdit { lineedit-password-character: 42; }"));

    DBEdit1->bind(&Sinstalador, QStringLiteral("CALLE"));
    DBEdit2->bind(&Sinstalador, QStringLiteral("CALLE_NUMERO"));
    DBEdit3->bind(&Sinstalador, QStringLiteral("CODIGO_POSTAL"));
    DBEdit4->bind(&Sinstalador, QStringLiteral("MUNICIPIO"));
    DBEdit5->bind(&Sinstalador, QStringLiteral("CORREO"));
    DBEdit6->bind(&Sinstalador, QStringLiteral("SMTP_SERVIDOR"));
    DBCheckBox1->bind(&Sinstalador, QStringLiteral("SMTP_AUTENTIFICACION"));
    DBEdit7->bind(&Sinstalador, QStringLiteral("SMTP_USUARIO"));
    DBEdit8->bind(&Sinstalador, QStringLiteral("SMTP_CLAVE"));

    // The navigator's buttons take no focus, so Tab skips them.
    QWidget *orden[] = {BitBtn1, BitBtn2, DBGrid1, DBEdit1, DBEdit2, DBEdit3, DBEdit4,
                        DBEdit5, DBEdit6, DBCheckBox1, DBEdit7, DBEdit8};
    for (std::size_t i = 1; i < std::size(orden); ++i)
        setTabOrder(orden[i - 1], orden[i]);
}

TFinstalador::~TFinstalador() = default;
