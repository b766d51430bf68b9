#include "windows/Uderivaciones.h"

#include "data/UDatos.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Win1252.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Guard.h"
#include "windows/Detalle.h"
#include "windows/Ventanas.h"

#include <QKeyEvent>
#include <QPushButton>

using detalle::colocar;
using ui::DBEdit;
using ui::DBLookupComboBox;
using ui::DBMemo;

namespace {

// Every caption of this window is in the small size.
constexpr int kRotulo = 7;

} // namespace

TFderivaciones::TFderivaciones(TDatos &datos, QWidget *parent) : QDialog(parent), datos_(datos)
{
    detalle::ventanaFija(this, ventanas::kDerivaciones, QStringLiteral("Derivaciones individuales"), 342, 275);

    DBNavigator1 = detalle::navegador(this);
    BitBtn1 = detalle::botonCerrar(this);

    // Five short entries side by side.
    DBEdit1 = colocar<DBEdit>(this, "DBEdit1", QStringLiteral("Escalera:"), kRotulo, 8, 45, 62);
    DBEdit2 = colocar<DBEdit>(this, "DBEdit2", QStringLiteral("Planta:"), kRotulo, 74, 45, 62);
    DBEdit3 = colocar<DBEdit>(this, "DBEdit3", QStringLiteral("Puerta:"), kRotulo, 140, 45, 62);
    DBEdit4 = colocar<DBEdit>(this, "DBEdit4", QStringLiteral("Nº Columna:"), kRotulo, 206, 45, 62);
    DBEdit5 = colocar<DBEdit>(this, "DBEdit5", QStringLiteral("Nº Celda:"), kRotulo, 272, 45, 62);
    DBLookupComboBox1 =
        colocar<DBLookupComboBox>(this, "DBLookupComboBox1", QStringLiteral("Tipo de suministro:"), kRotulo, 8, 82, 326);
    DBEdit6 = colocar<DBEdit>(this, "DBEdit6", QStringLiteral("Sec.F."), kRotulo, 8, 119, 62);
    DBEdit7 = colocar<DBEdit>(this, "DBEdit7", QStringLiteral("Sec. N."), kRotulo, 74, 119, 62);
    DBEdit8 = colocar<DBEdit>(this, "DBEdit8", QStringLiteral("Sec. T."), kRotulo, 140, 119, 62);
    DBMemo1 = colocar<DBMemo>(this, "DBMemo1", QStringLiteral("Observaciones:"), kRotulo, 8, 156, 326, 111);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QWidget *order[] = {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBLookupComboBox1,
                        DBEdit6, DBEdit7, DBEdit8, DBMemo1};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    DBLookupComboBox1->onKeyDown = [this](QKeyEvent *event, bool &) { DBLookupComboBox1KeyDown(DBLookupComboBox1, event); };
    DBMemo1->onKeyPress = [this](QChar &key) { DBMemo1KeyPress(key); };
    // The edits and the memo offer no key-down hook: their keys are looked
    // at on the way in.
    for (QWidget *control : {static_cast<QWidget *>(DBEdit1), static_cast<QWidget *>(DBEdit2),
                             static_cast<QWidget *>(DBEdit3), static_cast<QWidget *>(DBEdit4),
                             static_cast<QWidget *>(DBEdit5), static_cast<QWidget *>(DBEdit6),
                             static_cast<QWidget *>(DBEdit7), static_cast<QWidget *>(DBEdit8),
                             static_cast<QWidget *>(DBMemo1)})
        control->installEventFilter(this);

    db::DataSource *s = &datos.Sderivaciones;
    DBNavigator1->setDataSource(s);
    DBEdit1->bind(s, QStringLiteral("ESCALERA"));
    DBEdit2->bind(s, QStringLiteral("PLANTA"));
    DBEdit3->bind(s, QStringLiteral("PUERTA"));
    DBEdit4->bind(s, QStringLiteral("N_COLUMNA"));
    DBEdit5->bind(s, QStringLiteral("N_CELDA"));
    DBLookupComboBox1->bind(s, QStringLiteral("Ntiposuministro"));
    DBEdit6->bind(s, QStringLiteral("SECCION_FUERZA"));
    DBEdit7->bind(s, QStringLiteral("SECCION_NEUTRO"));
    DBEdit8->bind(s, QStringLiteral("SECCION_TIERRA"));
    DBMemo1->bind(s, QStringLiteral("OBSERVACIONES"));
}

TFderivaciones::~TFderivaciones() = default;

bool TFderivaciones::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched != DBLookupComboBox1) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A refused insert has shown its box; the control's own handling of
        // the key follows either way.
        ui::guard([this, key] { DBEdit1KeyDown(key); });
    }
    return QDialog::eventFilter(watched, event);
}

// Esc belongs to the edits (abandoning a change); the window has no cancel
// button for it to press.
void TFderivaciones::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- handlers ----------------------------------------------------------------------------

// The insert rules run on the data set: this window is showing, so the
// rule that opens it after an insert leaves it be.
void TFderivaciones::DBEdit1KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Insert)
        datos_.DSderivaciones.insert();
}

void TFderivaciones::DBLookupComboBox1KeyDown(DBLookupComboBox *list, QKeyEvent *event)
{
    if (event->key() == Qt::Key_Insert) {
        datos_.DSderivaciones.insert();
        return;
    }
    // The sent lock applies; on an empty list this begins a derivation.
    if (event->key() == Qt::Key_Delete)
        list->clearKey();
}

// The Spanish capitals, accents and ñ included; a character whose capital
// is more than one letter, or one the database cannot hold (µ), stays as
// typed.
void TFderivaciones::DBMemo1KeyPress(QChar &key) { key = db::win1252::toUpper(key); }
