/*
 * Builds a fixed-size modal dialog whose navigator and grid share one data source over the
 * catalogue passed in. The constructor leaves the grid without position or columns, so a derived
 * window has to call colocarRejilla to lay it out. Edits go to the data set itself, and both
 * buttons end in done, which stores a pending change before the dialog may close. The chosen
 * record is read from the data set's current position, not from a selection kept here.
 */
#include "windows/VentanaCatalogo.h"

#include "platform/db/EditableDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Guard.h"
#include "platform/ui/WindowKit.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

namespace {

constexpr int kMargen = 4;
constexpr int kBarra = 34; // height of the navigator bar

} // namespace

VentanaCatalogo::VentanaCatalogo(db::EditableDataSet &catalogo, const QString &sourceName, const QString &caption,
                                 QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      catalogo_(catalogo), fuente_(sourceName, &catalogo, this)
{
    setWindowTitle(caption);
    setModal(true);
    setFixedSize(kAncho, kAlto);
    setFont(ui::arial(8));

    DBNavigator1 = new ui::DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setShowHint(false);
    DBNavigator1->setDataSource(&fuente_);
    const QSize barra = DBNavigator1->sizeHint();
    DBNavigator1->setGeometry(kMargen, (kBarra - barra.height()) / 2, barra.width(), barra.height());

    QStyle *style = this->style();
    BitBtn2 = new QPushButton(style->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(kAncho - kMargen - 90, 4, 90, 26);
    BitBtn1 = new QPushButton(style->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Placed from BitBtn2, so that one must be positioned first: its left edge is 843 - 4 - 90 =
    // 749, which puts this one at 749 - 6 - 90 = 653.
    BitBtn1->setGeometry(BitBtn2->x() - 6 - 90, 4, 90, 26);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(&fuente_);
}

void VentanaCatalogo::colocarRejilla(int bottom, const QList<std::pair<QString, QString>> &columns,
                                     const QList<int> &weights)
{
    DBGrid1->setGeometry(kMargen, kBarra, kAncho - 2 * kMargen, bottom - kBarra);
    // The proportions hold over the room left by the row indicator and a
    // vertical scroll bar, so a long list does not push the last column out.
    const int room = DBGrid1->width() - 2 * DBGrid1->frameWidth() - DBGrid1->verticalHeader()->sizeHint().width() -
                     DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    int total = 0;
    for (int weight : weights)
        total += weight;
    // Needs a weight for each column and a total above zero. Multiplying before dividing keeps the
    // integer share: with room 800, weights 3 and 1 give 600 and 200. Remainders are dropped, so
    // the columns never exceed the room.
    for (qsizetype i = 0; i < columns.size(); ++i)
        DBGrid1->addColumn(columns[i].first, columns[i].second, room * weights[i] / total);
}

int VentanaCatalogo::IdSeleccionado() const
{
    // A closed data set also gives 0, before any field is read.
    if (!catalogo_.active() || catalogo_.isEmpty())
        return 0;
    return catalogo_.fieldByName(QStringLiteral("ID")).asInteger();
}

void VentanaCatalogo::FormClose()
{
    // Without an edit under way nothing is posted, so closing after mere browsing writes nothing.
    if (catalogo_.active() && catalogo_.editing())
        catalogo_.post();
}

void VentanaCatalogo::done(int result)
{
    // "&Aceptar", "&Cancelar", Escape and the close box all come here: the
    // window closes only once its pending change is stored.
    if (!ui::guard([this] { FormClose(); }))
        return;
    QDialog::done(result);
}

void VentanaCatalogo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on each showing, so a reused window is centred again; if the main window is absent or
    // hidden, the position is left as it is.
    if (QWidget *principal = ui::findWindow(QStringLiteral("Finstalacion")); principal && principal->isVisible()) {
        QRect frame = frameGeometry();
        frame.moveCenter(principal->frameGeometry().center());
        move(frame.topLeft());
    }
}
