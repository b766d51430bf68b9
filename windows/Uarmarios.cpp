#include "windows/Uarmarios.h"

#include "data/UDatos.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Guard.h"
#include "windows/Detalle.h"
#include "windows/Ventanas.h"

#include <QKeyEvent>
#include <QPushButton>

using detalle::colocar;
using ui::DBEdit;
using ui::DBLookupComboBox;

TFarmarios::TFarmarios(TDatos &datos, QWidget *parent) : QDialog(parent), datos_(datos)
{
    detalle::ventanaFija(this, ventanas::kArmarios, QStringLiteral("Conjunto de Medida / Armarios"), 331, 188);

    DBNavigator1 = detalle::navegador(this);
    BitBtn1 = detalle::botonCerrar(this);

    DBLookupComboBox1 = colocar<DBLookupComboBox>(this, "DBLookupComboBox1", QStringLiteral("Tipo:"), 8, 8, 47, 315);
    DBEdit1 = colocar<DBEdit>(this, "DBEdit1", QStringLiteral("Columna Nº:"), 7, 8, 84, 70);
    DBEdit2 = colocar<DBEdit>(this, "DBEdit2", QStringLiteral("Nº Celdas:"), 7, 86, 84, 70);
    DBEdit3 = colocar<DBEdit>(this, "DBEdit3", QStringLiteral("Nº Circuitos:"), 7, 164, 84, 70);
    DBLookupComboBox2 =
        colocar<DBLookupComboBox>(this, "DBLookupComboBox2", QStringLiteral("Disposición armario:"), 8, 8, 123, 315);
    DBLookupComboBox3 =
        colocar<DBLookupComboBox>(this, "DBLookupComboBox3", QStringLiteral("Disposición D.I.:"), 8, 8, 162, 315);

    setTabOrder(DBLookupComboBox1, DBEdit1);
    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBEdit3);
    setTabOrder(DBEdit3, DBLookupComboBox2);
    setTabOrder(DBLookupComboBox2, DBLookupComboBox3);

    for (DBLookupComboBox *list : {DBLookupComboBox1, DBLookupComboBox2, DBLookupComboBox3})
        list->onKeyDown = [this, list](QKeyEvent *event, bool &) { DBLookupComboBox1KeyDown(list, event); };
    // The edits offer no key-down hook: their keys are looked at on the way in.
    for (DBEdit *edit : {DBEdit1, DBEdit2, DBEdit3})
        edit->installEventFilter(this);

    db::DataSource *s = &datos.Sarmarios;
    DBNavigator1->setDataSource(s);
    DBLookupComboBox1->bind(s, QStringLiteral("Ntipo"));
    DBEdit1->bind(s, QStringLiteral("N_COLUMNAS"));
    DBEdit2->bind(s, QStringLiteral("N_CELDAS"));
    DBEdit3->bind(s, QStringLiteral("N_CIRCUITO"));
    DBLookupComboBox2->bind(s, QStringLiteral("Ndiposicion"));
    DBLookupComboBox3->bind(s, QStringLiteral("NdisposicionDI"));
}

TFarmarios::~TFarmarios() = default;

bool TFarmarios::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == DBEdit1 || watched == DBEdit2 || watched == DBEdit3)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A refused insert has shown its box; the edit's own handling of
        // the key follows either way.
        ui::guard([this, key] { DBEdit1KeyDown(key); });
    }
    return QDialog::eventFilter(watched, event);
}

// Esc belongs to the edits (abandoning a change); the window has no cancel
// button for it to press.
void TFarmarios::keyPressEvent(QKeyEvent *event)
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
void TFarmarios::DBEdit1KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Insert)
        datos_.DSarmarios.insert();
}

void TFarmarios::DBLookupComboBox1KeyDown(DBLookupComboBox *list, QKeyEvent *event)
{
    if (event->key() == Qt::Key_Insert) {
        datos_.DSarmarios.insert();
        return;
    }
    // The sent lock applies; on an empty list this begins a cabinet.
    if (event->key() == Qt::Key_Delete)
        list->clearKey();
}
