// The cabinet and derivation pages of the main window.
#include "app/Uinstalaciones.h"

#include "data/UDatos.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Guard.h"
#include "platform/ui/WindowKit.h"
#include "windows/Ventanas.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// One text for both detail grids, set in rejillaDetalle.
const QString kDobleClic = QStringLiteral("Doble clic para detalle");

// A page: the bar with its navigator on top, the grid under it.
ui::DBNavigator *barraConNavegador(QWidget *page, const QString &panelName, const QString &navigatorName)
{
    // The panel belongs to the page and the navigator to the panel, so Qt deletes them with the
    // page. Only the navigator is returned; callers reach the panel again through its
    // parentWidget().
    auto *panel = new QWidget(page);
    panel->setObjectName(panelName);
    // With margins of 2 above and below, 25 of the 29 pixels remain for the navigator.
    panel->setFixedHeight(29);
    auto *bar = new QHBoxLayout(panel);
    bar->setContentsMargins(2, 2, 2, 2);
    auto *navigator = new ui::DBNavigator(panel);
    navigator->setObjectName(navigatorName);
    bar->addWidget(navigator);
    // Takes the rest of the width and keeps the navigator at the left.
    bar->addStretch(1);
    return navigator;
}

// Sets only what both detail grids have in common. Columns, handlers and the data source are added
// by the page that asks for the grid.
ui::DBGrid *rejillaDetalle(QWidget *page, const QString &name)
{
    auto *grid = new ui::DBGrid(page);
    grid->setObjectName(name);
    // Rows in bold, titles in the regular face.
    grid->setFont(ui::arial(8, true));
    // Stated, or the titles would inherit the rows' weight.
    grid->horizontalHeader()->setFont(ui::arial(8));
    ui::fixBase(grid, Qt::white);
    grid->setToolTip(kDobleClic);
    return grid;
}

// Return, Enter and F2 on a row open its window, as a double click does (F2
// would otherwise open the cell, where only a part of the record shows).
// A cell already open keeps its keys.
class OpensOnKeys : public QObject {
public:
    // The grid is also the parent of this object, so the filter is deleted with it and grid_
    // cannot outlive what it points to. That is why callers may create one and keep no pointer.
    OpensOnKeys(ui::DBGrid *grid, std::function<void()> open) : QObject(grid), grid_(grid), open_(std::move(open))
    {
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An open cell editor needs Return and Enter to finish the edit, so while there is one the
        // keys pass through untouched.
        if (watched != grid_ || event->type() != QEvent::KeyPress || grid_->cellEditor())
            return false;
        const auto *press = static_cast<QKeyEvent *>(event);
        // Enter on the numeric keypad arrives with KeypadModifier set; masking it lets that key
        // count as unmodified. Shift+Return still carries Shift, fails the test below and goes on
        // to the grid.
        const auto modifiers = press->modifiers() & ~Qt::KeypadModifier;
        const int key = press->key();
        const bool opens = modifiers == Qt::NoModifier
                           && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2);
        if (!opens)
            return false;
        // Qt calls the filter directly while delivering the event, so the guard that the
        // double-click signal already has must be added here.
        ui::guard(open_);
        // Consumes the key; otherwise the grid would handle it as well, and F2 would open the cell
        // after the window.
        return true;
    }

private:
    ui::DBGrid *grid_;
    std::function<void()> open_;
};

// The grid has the only stretch factor, so it takes the height that the fixed panel leaves. The
// second argument is the panel, not the navigator in it: passing the navigator would pull it out
// of its bar.
void montarPagina(QWidget *page, QWidget *panel, QWidget *grid)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(grid, 1);
}

} // namespace

// Creates the controls without data; the handler given to alEnlazar connects them once there is a
// data module. The first argument of addColumn is the field name, the second the title the user
// sees.
void TFinstalacion::crearPaginaArmarios(QWidget *TabSheet2)
{
    ui::DBNavigator *DBNavigator2 = barraConNavegador(TabSheet2, QStringLiteral("Panel3"), QStringLiteral("DBNavigator2"));
    DBNavigator2->onClick = [this](ui::DBNavigator::Button button) { DBNavigator2Click(button); };

    ui::DBGrid *DBGrid1 = rejillaDetalle(TabSheet2, QStringLiteral("DBGrid1"));
    DBGrid1->addColumn(QStringLiteral("Ntipo"), QStringLiteral("Tipo"), 178, Qt::AlignLeft);
    DBGrid1->addColumn(QStringLiteral("N_COLUMNAS"), QStringLiteral("Columna Nº"), 70, Qt::AlignCenter);
    DBGrid1->addColumn(QStringLiteral("N_CELDAS"), QStringLiteral("Nº Celdas"), 70, Qt::AlignCenter);
    DBGrid1->addColumn(QStringLiteral("N_CIRCUITO"), QStringLiteral("Nº Circuitos"), 70, Qt::AlignCenter);
    DBGrid1->addColumn(QStringLiteral("Ndiposicion"), QStringLiteral("Disposición armario"), 245, Qt::AlignLeft);
    DBGrid1->addColumn(QStringLiteral("NdisposicionDI"), QStringLiteral("Disposición D.I."), 239, Qt::AlignLeft);
    // The grid's signal already runs inside the guard.
    connect(DBGrid1, &ui::DBGrid::doubleClicked, this, [this] { DBGrid1DblClick(); });
    // Not a leak: the object hangs from the grid and is deleted with it.
    new OpensOnKeys(DBGrid1, [this] { DBGrid1DblClick(); });

    montarPagina(TabSheet2, DBNavigator2->parentWidget(), DBGrid1);
    // Navigator and grid get the same source, so the buttons act on the row selected in the grid.
    // Both pointers are captured by value, as the locals are gone when the handler runs later.
    alEnlazar([DBNavigator2, DBGrid1](TDatos &datos) {
        DBNavigator2->setDataSource(&datos.Sarmarios);
        DBGrid1->setDataSource(&datos.Sarmarios);
    });
}

// The same build as the cabinet page, with one addition: a key handler for the section columns.
void TFinstalacion::crearPaginaDerivaciones(QWidget *TabSheet3)
{
    ui::DBNavigator *DBNavigator3 = barraConNavegador(TabSheet3, QStringLiteral("Panel4"), QStringLiteral("DBNavigator3"));
    DBNavigator3->onClick = [this](ui::DBNavigator::Button button) { DBNavigator3Click(button); };

    ui::DBGrid *DBGrid2 = rejillaDetalle(TabSheet3, QStringLiteral("DBGrid2"));
    DBGrid2->addColumn(QStringLiteral("ESCALERA"), QStringLiteral("Escal."), 34, Qt::AlignCenter);
    DBGrid2->addColumn(QStringLiteral("PLANTA"), QStringLiteral("Planta"), 33, Qt::AlignCenter);
    DBGrid2->addColumn(QStringLiteral("PUERTA"), QStringLiteral("Puerta"), 34, Qt::AlignCenter);
    DBGrid2->addColumn(QStringLiteral("N_COLUMNA"), QStringLiteral("Nº Col."), 45, Qt::AlignCenter);
    DBGrid2->addColumn(QStringLiteral("N_CELDA"), QStringLiteral("Nº Celda"), 45, Qt::AlignCenter);
    DBGrid2->addColumn(QStringLiteral("Ntiposuministro"), QStringLiteral("Tipo Sumnistro"), 106, Qt::AlignLeft);
    // The one-decimal display is the fields' own format.
    DBGrid2->addColumn(QStringLiteral("SECCION_FUERZA"), QStringLiteral("Sec. F"), 35, Qt::AlignRight);
    DBGrid2->addColumn(QStringLiteral("SECCION_NEUTRO"), QStringLiteral("Sec. N"), 35, Qt::AlignRight);
    DBGrid2->addColumn(QStringLiteral("SECCION_TIERRA"), QStringLiteral("Sec. T"), 35, Qt::AlignRight);
    DBGrid2->addColumn(QStringLiteral("OBSERVACIONES"),
                       QStringLiteral("Observaciones (nº portal, coordenadas UTM finca, etc.)"), 466, Qt::AlignLeft);
    // The grid is captured so that the handler can ask which column the key is typed in.
    DBGrid2->onKeyPress = [this, DBGrid2](QChar &key) { DBGrid2KeyPress(DBGrid2, key); };
    connect(DBGrid2, &ui::DBGrid::doubleClicked, this, [this] { DBGrid2DblClick(); });
    new OpensOnKeys(DBGrid2, [this] { DBGrid2DblClick(); });

    montarPagina(TabSheet3, DBNavigator3->parentWidget(), DBGrid2);
    alEnlazar([DBNavigator3, DBGrid2](TDatos &datos) {
        DBNavigator3->setDataSource(&datos.Sderivaciones);
        DBGrid2->setDataSource(&datos.Sderivaciones);
    });
}

// --- handlers ----------------------------------------------------------------------------

// The navigator's own refresh reads only the current row again; the whole
// list is read anew so that changes made elsewhere show in every row.
void TFinstalacion::DBNavigator2Click(ui::DBNavigator::Button button)
{
    // Other buttons need nothing more here, and before the data module exists there is no list to
    // read.
    if (button != ui::DBNavigator::Button::Refresh || !datos_)
        return;
    datos_->reopenDetail(datos_->DSarmarios);
}

void TFinstalacion::DBNavigator3Click(ui::DBNavigator::Button button)
{
    // As for the cabinets: only Refresh, and only with a data module.
    if (button != ui::DBNavigator::Button::Refresh || !datos_)
        return;
    datos_->reopenDetail(datos_->DSderivaciones);
}

// Reached by double click and, through OpensOnKeys, by Return, Enter and F2, so a change here
// affects both ways in.
void TFinstalacion::DBGrid1DblClick()
{
    showDetailWindow(QString::fromLatin1(ventanas::kArmarios));
}

// The counterpart for derivations, with the same two ways in.
void TFinstalacion::DBGrid2DblClick()
{
    showDetailWindow(QString::fromLatin1(ventanas::kDerivaciones));
}

void TFinstalacion::DBGrid2KeyPress(ui::DBGrid *grid, QChar &key)
{
    static const QStringList secciones = {QStringLiteral("SECCION_FUERZA"), QStringLiteral("SECCION_NEUTRO"),
                                          QStringLiteral("SECCION_TIERRA")};
    if (key == QLatin1Char('.') && secciones.contains(grid->currentFieldName()))
        key = QLatin1Char(',');
}
