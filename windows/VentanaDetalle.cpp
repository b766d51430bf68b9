#include "windows/VentanaDetalle.h"

#include "platform/db/DataSource.h"
#include "platform/db/EditableDataSet.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Guard.h"

#include <QKeyEvent>
#include <QPushButton>

VentanaDetalle::VentanaDetalle(db::EditableDataSet &detalle, db::DataSource &fuente, const char *name,
                               const QString &caption, int width, int height, QWidget *parent)
    : QDialog(parent), detalle_(detalle), fuente_(fuente)
{
    ui::setUpFixedDialog(this, name, caption, width, height);

    // The navigator at the left of the top bar, with every button and its hint.
    DBNavigator1 = new ui::DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(2, 2, 240, 25);
    DBNavigator1->setDataSource(&fuente_);

    // "&Cerrar" at the right of the top bar: closes the window with the
    // result OK. Tab passes it by, and Enter in an edit does not press it.
    BitBtn1 = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);
    BitBtn1->setFocusPolicy(Qt::ClickFocus);
    BitBtn1->setGeometry(width - 79, 2, 75, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

VentanaDetalle::~VentanaDetalle() = default;

ui::ControlLook VentanaDetalle::aspecto(int captionPoints)
{
    return {.controlFont = ui::arial(8, true),
            .whiteBase = true,
            .strongFocus = true,
            .captionFont = ui::arial(captionPoints),
            .captionAt = ui::CaptionAt::Above};
}

void VentanaDetalle::vigilarTeclas(std::initializer_list<QWidget *> controls)
{
    for (QWidget *control : controls) {
        vigilados_.insert(control);
        control->installEventFilter(this);
    }
}

void VentanaDetalle::vigilarListas(std::initializer_list<ui::DBLookupComboBox *> lists)
{
    for (ui::DBLookupComboBox *list : lists)
        list->onKeyDown = [this, list](QKeyEvent *event, bool &) { DBLookupComboBox1KeyDown(list, event); };
}

void VentanaDetalle::enlazar() { bindings_.bindTo(&fuente_); }

bool VentanaDetalle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && vigilados_.contains(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A refused insert has shown its box; the control's own handling of
        // the key follows either way.
        ui::guard([this, key] { DBEdit1KeyDown(key); });
    }
    return QDialog::eventFilter(watched, event);
}

// Esc belongs to the edits (abandoning a change); the window has no cancel
// button for it to press.
void VentanaDetalle::keyPressEvent(QKeyEvent *event)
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
void VentanaDetalle::DBEdit1KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Insert)
        detalle_.insert();
}

void VentanaDetalle::DBLookupComboBox1KeyDown(ui::DBLookupComboBox *list, QKeyEvent *event)
{
    if (event->key() == Qt::Key_Insert) {
        detalle_.insert();
        return;
    }
    // The sent lock applies; on an empty list this begins a record.
    if (event->key() == Qt::Key_Delete)
        list->clearKey();
}
