// The first page of the main window: the installation's data.
#include "app/Uinstalaciones.h"
#include "app/Uinstalaciones_campos.h"

#include "data/UDatos.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBRadioGroup.h"

#include <QLayout>
#include <QRadioButton>
#include <QVBoxLayout>


using ui::place;
using ui::placeText;
using ui::placeUnit;
using ui::DBEdit;
using ui::DBLookupComboBox;
using ui::DBRadioGroup;

// Builds the page before any data exists: it creates the controls, notes which field belongs to
// which, and leaves the real binding to the handler given to alEnlazar at the end. The order of
// the addWidget and addStretch calls is the order on screen.
void TFinstalacion::crearPaginaDatos(QWidget *TabSheet1)
{
    // Three groups stacked from the top, two from the bottom.
    auto *layout = new QVBoxLayout(TabSheet1);
    // Without spacing the page needs the fixed group heights, 85 + 51 + 161 + 51 + 82 = 430, plus
    // one pixel of margin above and one below.
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);

    // Each control with the field it shows, bound once the data module exists.
    const ui::ControlLook look = campos::aspecto();
    // Filled through the pointer that the helpers below pass to place, then copied into the
    // handler at the end. A control added after that copy would not be bound.
    ui::Bindings bindings;
    // The helpers capture by reference and so may be called only within this method; none of them
    // is stored. Field names are plain strings, which the compiler cannot check against the
    // dataset.
    const auto edit = [&](QWidget *group, const char *name, const char *caption, int x, int y, int width,
                          const char *field) {
        return place<DBEdit>(group, {name, caption, x, y, width, field}, look, &bindings);
    };
    // An edit with two additions: a key handler and a unit beside it. The key handler outlives
    // this method, so it captures only the window and none of the local references.
    const auto number = [&](QWidget *group, const char *name, const char *caption, int x, int y, int width,
                            const char *field, const QString &unit) {
        DBEdit *control = edit(group, name, caption, x, y, width, field);
        control->onKeyPress = [this](QChar &k) { typeDecimalComma(k); };
        placeUnit(control, unit);
        return control;
    };
    // The handler is shared by the lists of this page, so each one captures its own control by
    // value to tell it which list the key came from.
    const auto list = [&](QWidget *group, const char *name, const char *caption, int x, int y, int width,
                          const char *field) {
        auto *control = place<DBLookupComboBox>(group, {name, caption, x, y, width, field}, look, &bindings);
        control->onKeyDown = [this, control](QKeyEvent *e, bool &h) { DBLookupComboBox1KeyDown(control, e, h); };
        return control;
    };

    // Positions are counted by hand, with a gap of 8 between neighbours: 8 + 430 + 8 = 446, then
    // 446 + 130 + 8 = 584. The widest rows end at 903, so widening one control means moving those
    // to its right.
    QGroupBox *GroupBox2 = campos::grupo(TabSheet1, "GroupBox2", QStringLiteral("Solicitante"), 85);
    edit(GroupBox2, "DBEdit14", "Nombre y  Apellidos o Razón Social:", 8, 26, 430, "SOLICITANTE_NOMBRE");
    edit(GroupBox2, "DBEdit15", "N.I.F./C.I.F.:", 446, 26, 130, "SOLICITANATE_NIF");
    edit(GroupBox2, "DBEdit16", "Teléfono:", 584, 26, 130, "SOLICITANTE_TELEFONO");
    edit(GroupBox2, "DBEdit17", "Observaciones:", 8, 59, 895, "SOLICITANTE_NOTA");
    layout->addWidget(GroupBox2);

    QGroupBox *GroupBox3 = campos::grupo(TabSheet1, "GroupBox3", QStringLiteral("Acometida"), 51);
    list(GroupBox3, "DBLookupComboBox3", "Tipo:", 8, 26, 260, "Ntipoacometida");
    list(GroupBox3, "DBLookupComboBox4", "Tipo de cable:", 276, 26, 320, "Ncable");
    number(GroupBox3, "DBEdit18", "Longitud:", 604, 26, 80, "ACOMETIDA_LONGITUD", QStringLiteral("m"));
    layout->addWidget(GroupBox3);

    QGroupBox *GroupBox4 = campos::grupo(TabSheet1, "GroupBox4", QStringLiteral("C.G.P."), 161);
    // A child of GroupBox4, not of the page, so it stays out of the layout and gets its place by
    // hand. It ends at 16 + 140 = 156, inside the 161 of its parent, and at 6 + 200 = 206 across,
    // which is why the controls beside it start at 214.
    QGroupBox *GroupBox5 = campos::grupo(GroupBox4, "GroupBox5", QStringLiteral("Datos GEOCAT"), 140);
    GroupBox5->setGeometry(6, 16, 200, 140);
    edit(GroupBox5, "DBEdit19", "C.T.:", 8, 32, 95, "GEOCAT_CT");
    edit(GroupBox5, "DBEdit20", "Línea:", 111, 32, 40, "GEOCAT_LINEA");
    placeText(GroupBox5, QStringLiteral("Coordenadas U.T.M."), ui::arial(7, true), 8, 64);
    edit(GroupBox5, "DBEdit21", "X:", 8, 92, 85, "GEOCAT_UTM_X");
    edit(GroupBox5, "DBEdit22", "Y:", 101, 92, 90, "GEOCAT_UTM_Y");
    // Right of the GEOCAT data: (1) CGP number, description, box type;
    // (2) currents and voltage; (3) location and nature; the address under them.
    DBLookupComboBox *DBLookupComboBox19 =
        list(GroupBox4, "DBLookupComboBox19", "Nº. CGP:", 214, 26, 60, "CodCGP");
    // A bare number is hard to pick: the dropped-down list shows what it stands for.
    DBLookupComboBox19->setListFields({QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")});
    list(GroupBox4, "DBLookupComboBox20", "Descripción:", 282, 26, 330, "Ncgp");
    list(GroupBox4, "DBLookupComboBox5", "Tipo Caja / Tipo CPM:", 620, 26, 283, "Ntipocaja");
    // Fields with a unit leave more room on their right: this one ends at 314 and the next begins
    // at 340, so 26 pixels hold the letter. The sections further down, with the longer mm2, leave
    // 38.
    placeUnit(list(GroupBox4, "DBLookupComboBox7", "Intensidad base:", 214, 60, 100, "Intensidadbase"),
           QStringLiteral("A"));
    placeUnit(list(GroupBox4, "DBLookupComboBox6", "Intensidad fusible:", 340, 60, 100,
                "IntensidadFusible"),
           QStringLiteral("A"));
    placeUnit(list(GroupBox4, "DBLookupComboBox8", "Tensión:", 466, 60, 160, "Ntipotension"),
           QStringLiteral("V"));
    list(GroupBox4, "DBLookupComboBox9", "Ubicación:", 214, 94, 160, "Nubicacion");
    edit(GroupBox4, "DBEdit24", "Otra ubicación:", 382, 94, 190, "CGP_UBICACION_OTRO");
    list(GroupBox4, "DBLookupComboBox10", "Naturaleza:", 580, 94, 125, "Nnaturaleza");
    edit(GroupBox4, "DBEdit25", "Otra naturaleza:", 713, 94, 190, "CGP_NATURAL_OTRO");
    edit(GroupBox4, "DBEdit26", "Dirección de su localización (si no es la del suministro):", 214,
         128, 470, "CGP_LOCALIZACION");
    layout->addWidget(GroupBox4);

    // Takes whatever height is left over. It has to stand between the third and fourth groups, or
    // the last two would not be pushed to the bottom.
    layout->addStretch(1);

    QGroupBox *GroupBox6 = campos::grupo(TabSheet1, "GroupBox6", QStringLiteral("Línea General de Alimentación"), 51);
    // Unlike the helpers above, this one does not enter its control in the bindings; the callers
    // keep the pointer and add it at the end.
    const auto radios = [GroupBox6](const char *name, const QString &title, const QStringList &items,
                                    const QStringList &values, int x, int width) {
        auto *group = new DBRadioGroup(title, GroupBox6);
        group->setObjectName(QLatin1String(name));
        group->setFont(ui::arial(7, true));
        group->setItems(items);
        group->setValues(values);
        group->setColumns(2);
        // The buttons are reached by index, so this comes after setItems. They get a font of their
        // own because as children they would otherwise inherit the smaller one set for the title.
        for (int i = 0; i < items.size(); ++i)
            group->button(i)->setFont(ui::arial(8, true));
        // The buttons sit right under the title, as the low group leaves room for.
        group->layout()->setContentsMargins(8, 0, 8, 0);
        // Top 11 and height 38 end at 49, just inside the 51 of the group.
        group->setGeometry(x, 11, width, 38);
        return group;
    };
    DBRadioGroup *DBRadioGroup2 =
        radios("DBRadioGroup2", QStringLiteral("Nº de Orden"), {QStringLiteral("1"), QStringLiteral("2")},
               {QStringLiteral("1"), QStringLiteral("2")}, 8, 100);
    number(GroupBox6, "DBEdit28", "Longitud:", 122, 26, 80, "LINEAGENERAL_LONGITUD", QStringLiteral("m"));
    // Captions and values are separate lists paired by position: a change in the order or number
    // of one has to be made in the other too.
    DBRadioGroup *DBRadioGroup1 =
        radios("DBRadioGroup1", QStringLiteral("Material conductor"), {QStringLiteral("Cobre"), QStringLiteral("Alumnio")},
               {QStringLiteral("Cobre"), QStringLiteral("Aluminio")}, 228, 170);
    number(GroupBox6, "DBEdit29", "Sección fases:", 418, 26, 80, "LINEAGENERAL_SECCION",
           QStringLiteral("mm2"));
    number(GroupBox6, "DBEdit30", "Sección neutro:", 536, 26, 80, "LINEAGENERAL_SECCIONNEUTRO",
           QStringLiteral("mm2"));
    layout->addWidget(GroupBox6);

    QGroupBox *GroupBox7 = campos::grupo(TabSheet1, "GroupBox7", QStringLiteral("Ubicación de la medida"), 82);
    list(GroupBox7, "DBLookupComboBox11", "Situación Portal:", 8, 26, 170, "Nsituacionportal");
    list(GroupBox7, "DBLookupComboBox12", "Centralización:", 186, 26, 170, "Ncentralizacion");
    edit(GroupBox7, "DBEdit31", "Otra centralización:", 364, 26, 180, "MEDIDA_CENTRALIZACION_OTRO");
    list(GroupBox7, "DBLookupComboBox13", "Localizacion:", 552, 26, 170, "NLocalizacion");
    edit(GroupBox7, "DBEdit32", "Otra localización:", 730, 26, 173, "MEDIDA_LOCALIZACION_OTRO");
    edit(GroupBox7, "DBEdit33", "Dirección de su localización (si no es la del suministro):", 8, 59,
         600, "MEDIDA_DIRECCION");
    layout->addWidget(GroupBox7);

    // The two radio groups join the bindings here, before the lambda below copies them.
    bindings.add(DBRadioGroup2, QStringLiteral("LINEAGENERAL_NORDEN"));
    bindings.add(DBRadioGroup1, QStringLiteral("LINEAGENERAL_MATERIAL"));
    // Bindings is captured by value because the handler may run after this method has returned and
    // its locals are gone.
    alEnlazar([bindings](TDatos &datos) { bindings.bindTo(&datos.Sinstalacion); });
}
