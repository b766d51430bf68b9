/*
 * Builds the main window's frame and header bar, and carries the window from its start to its
 * close. The constructor lays out the regions before the data module exists, so the header queues
 * its bindings through alEnlazar and bindData runs the queue later. FormCreate has to come first,
 * because the data module is constructed from the settings it reads. Until bindData sets the data
 * pointer, the handlers here that need it simply return. From then on commands go from button or
 * key to the data module, which answers through the InstallationView methods, and closing posts
 * pending edits before the window may go.
 */
#include "app/Uinstalaciones.h"

#include "data/UDatos.h"
#include "platform/ui/Application.h"
#include "platform/ui/Caption.h"
#include "platform/ui/CommandKeys.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/WindowKit.h"
#include "sheet/SheetWindowsOnScreen.h"
#include "windows/Uacercade.h"
#include "windows/Uarmarios.h"
#include "windows/Ubinstalacion.h"
#include "windows/Uderivaciones.h"
#include "windows/Ventanas.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Thrown by FormCreate when the configuration key opens but holds no database path; a key that
// does not open at all raises nothing there.
const QString kSinRegistro = QStringLiteral("No ha podido encontrar el registro de la base de datos");
const QString kCloseWithoutSaving = QStringLiteral(
    "No se han podido guardar los cambios del registro.\n\r¿Desea cerrar el programa sin guardarlos?");

} // namespace

// The window has no maximise button, in keeping with its fixed size. The regions are built from
// top to bottom, which is also the order in which their bindings are queued and later run.
TFinstalacion::TFinstalacion(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("VOLTANERA - Instalaciones Eléctricas de Enlace"));
    // The band and the location group place their controls at fixed positions counted on this
    // width: the delivery date starts at 821 and is 90 wide, so it ends at 911 and leaves the same
    // 8 pixels free as on the left. Another width needs those positions changed too.
    setFixedSize(919, 666);
    // Set before any region is built, because the header's ENVIADO box and the tab bar below start
    // from a copy of this font.
    setFont(ui::arial(8));
    StBrowser1 = new ui::FolderBrowser(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(crearCabecera());

    auto *Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(76);
    crearBanda(Panel2);
    layout->addWidget(Panel2);

    auto *GroupBox1 = new QGroupBox(QStringLiteral("Localización"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedHeight(90);
    crearLocalizacion(GroupBox1);
    layout->addWidget(GroupBox1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QFont tabs = font();
    tabs.setBold(true);
    PageControl1->tabBar()->setFont(tabs);
    PageControl1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { color: rgb(255, 124, 6); }"));
    // The order here fixes the page indexes that PageControl1Change turns into grid names, so
    // moving or inserting a page means changing its table as well.
    const struct {
        const char *name;
        const char *caption;
        void (TFinstalacion::*build)(QWidget *);
    } paginas[] = {
        {"TabSheet1", "   &Datos de la instalación   ", &TFinstalacion::crearPaginaDatos},
        {"TabSheet2", "   Cojuntos de &Medida/Armarios   ", &TFinstalacion::crearPaginaArmarios},
        {"TabSheet3", "   Derivaciones &Individuales   ", &TFinstalacion::crearPaginaDerivaciones},
        {"TabSheet4", "Archivos &Adjuntos", &TFinstalacion::crearPaginaAdjuntos},
    };
    for (const auto &pagina : paginas) {
        auto *page = new QWidget(PageControl1);
        page->setObjectName(QString::fromLatin1(pagina.name));
        (this->*pagina.build)(page);
        // The captions carry accented letters and are read as UTF-8; the object names are plain
        // ASCII, for which Latin-1 is enough.
        PageControl1->addTab(page, QString::fromUtf8(pagina.caption));
    }
    // Connected after the pages are in: adding the first tab to an empty QTabWidget already emits
    // currentChanged, and the handler is not wanted during construction.
    ui::connectGuarded(PageControl1, &QTabWidget::currentChanged, this, &TFinstalacion::PageControl1Change);

    layout->addWidget(PageControl1, 1);
}

// The handler set by bindData captures this window, so it is replaced by an empty one here; left
// in place, it would point to a destroyed object.
TFinstalacion::~TFinstalacion() { ui::setConnectionLostHandler({}); }

// The button starts as a child of the window and moves to its panel when a layout takes it or the
// caller sets another parent. It shows no text, so the hint also serves as its name for screen
// readers.
QToolButton *TFinstalacion::botonIcono(const QString &name, const QString &hint, const QIcon &icon)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    // A click leaves the focus in the control being edited instead of taking it to the button.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QWidget *TFinstalacion::crearCabecera()
{
    auto *Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(39);
    ui::fillBackground(Panel1, Qt::white);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(4);

    DBNavigator1 = new ui::DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    bar->addWidget(DBNavigator1);

    SpeedButton7 = botonIcono(QStringLiteral("SpeedButton7"), QStringLiteral("Copiar instalación"),
                              ui::icons::themed(ui::icons::kCopy));
    SpeedButton2 = botonIcono(QStringLiteral("SpeedButton2"), QStringLiteral("Búsqueda de instalaciones"),
                              ui::icons::themed(ui::icons::kFind));
    Imprimir = botonIcono(QStringLiteral("Imprimir"), QStringLiteral("Imprimir"), ui::icons::themed(ui::icons::kPrint));
    email = botonIcono(QStringLiteral("email"), QStringLiteral("E-mail"), ui::icons::themed(ui::icons::kSendMail));
    for (QToolButton *button : {SpeedButton7, SpeedButton2, Imprimir, email})
        bar->addWidget(button);
    ui::connectGuarded(SpeedButton7, &QToolButton::clicked, this, &TFinstalacion::SpeedButton7Click);
    ui::connectGuarded(SpeedButton2, &QToolButton::clicked, this, &TFinstalacion::SpeedButton2Click);
    ui::connectGuarded(Imprimir, &QToolButton::clicked, this, &TFinstalacion::ImprimirClick);
    ui::connectGuarded(email, &QToolButton::clicked, this, &TFinstalacion::emailClick);

    // Unlike the two edits beside it, this box is not bound to a field: showSent sets it and
    // CBenviadoClick passes the user's change to the data module.
    CBenviado = new QCheckBox(QStringLiteral("ENVIADO"), Panel1);
    CBenviado->setObjectName(QStringLiteral("CBenviado"));
    QFont enviado = font();
    enviado.setPointSize(12);
    CBenviado->setFont(enviado);
    // A mouse click must give the box the focus, because CBenviadoClick ignores a click without
    // it; the Tab key still passes it by.
    CBenviado->setFocusPolicy(Qt::ClickFocus);
    // The clicked signal is used rather than toggled, since setChecked emits toggled but not
    // clicked. With toggled, showSent would set off the handler on a mere change of record.
    ui::connectGuarded(CBenviado, &QCheckBox::clicked, this, &TFinstalacion::CBenviadoClick);
    bar->addSpacing(12);
    bar->addWidget(CBenviado);
    bar->addSpacing(12);

    DBEdit2 = new ui::DBEdit(Panel1);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setFont(ui::arial(10, true));
    DBEdit2->setFixedWidth(110);
    // In a Qt style sheet the type selector for a class in a namespace writes two hyphens in place
    // of the two colons.
    DBEdit2->setStyleSheet(ui::fixedBackgroundStyle("ui--DBEdit", QColor(255, 255, 4)));
    auto *Label2 = ui::captionFor(DBEdit2, QStringLiteral("Expediente:"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto *expedienteBox = new QVBoxLayout;
    expedienteBox->setSpacing(0);
    expedienteBox->addWidget(Label2);
    expedienteBox->addWidget(DBEdit2);
    bar->addLayout(expedienteBox);

    DBEdit1 = new ui::DBEdit(Panel1);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setReadOnly(true);
    DBEdit1->setFocusPolicy(Qt::NoFocus);
    DBEdit1->setFixedWidth(60);
    DBEdit1->setStyleSheet(ui::fixedBackgroundStyle("ui--DBEdit", QColor(212, 208, 200)));
    auto *Label1 = ui::captionFor(DBEdit1, QStringLiteral("Identificador:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(ui::arial(7));
    auto *idBox = new QVBoxLayout;
    idBox->setSpacing(0);
    idBox->addWidget(Label1);
    idBox->addWidget(DBEdit1);
    bar->addLayout(idBox);
    bar->addStretch(1);

    SpeedButton6 = botonIcono(QStringLiteral("SpeedButton6"), QStringLiteral("Acerca de Voltanera I.E.E."),
                              ui::icons::themed(ui::icons::kAbout));
    ui::connectGuarded(SpeedButton6, &QToolButton::clicked, this, &TFinstalacion::SpeedButton6Click);
    bar->addWidget(SpeedButton6);

    BitBtn1 = new QPushButton(ui::icons::themed(ui::icons::kClose), QStringLiteral("&Cerrar"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFocusPolicy(Qt::NoFocus);
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, &TFinstalacion::BitBtn1Click);
    bar->addWidget(BitBtn1);

    // The header's commands from the keyboard too, wherever the focus is;
    // the buttons stay out of the Tab chain. Ctrl+Shift+E ticks or clears
    // ENVIADO as the space bar on the box does.
    const std::pair<QKeyCombination, QAbstractButton *> keys[] = {
        {Qt::CTRL | Qt::SHIFT | Qt::Key_C, SpeedButton7}, {Qt::CTRL | Qt::Key_F, SpeedButton2},
        {Qt::CTRL | Qt::Key_P, Imprimir},                 {Qt::CTRL | Qt::Key_E, email},
        {QKeyCombination(Qt::Key_F1), SpeedButton6},
    };
    // Each key presses its button, so keyboard and mouse share one guarded handler, and a disabled
    // button ignores its key too.
    for (const auto &[key, button] : keys)
        ui::addWindowKey(this, key, [button] { button->click(); });
    // The focus is given first because CBenviadoClick returns at once when the box does not have
    // it; the click alone would change the tick without marking the record.
    ui::addWindowKey(this, Qt::CTRL | Qt::SHIFT | Qt::Key_E, [this] {
        CBenviado->setFocus(Qt::ShortcutFocusReason);
        CBenviado->click();
    });

    // The navigator and both edits share one data source, so moving with the navigator changes
    // what the edits show.
    alEnlazar([this](TDatos &datos) {
        DBNavigator1->setDataSource(&datos.Sinstalacion);
        DBEdit2->bind(&datos.Sinstalacion, QStringLiteral("EXPEDIENTE"));
        DBEdit1->bind(&datos.Sinstalacion, QStringLiteral("ID"));
    });
    return Panel1;
}

// --- start and end ----------------------------------------------------------------

void TFinstalacion::FormCreate()
{
    // Done before the settings are read, so the first page is selected even when this method
    // returns early or throws.
    PageControl1->setCurrentIndex(0);
    const auto key = config::ConfigurationKey::open();
    if (!key)
        return; // no configuration: the connection then fails with an empty path
    settings_ = config::readMachineSettings(*key);
    if (settings_.Basededatos.isEmpty())
        throw platform::Error(kSinRegistro);
}

// Meant to run once: the queue is not emptied, and a second call would also destroy the sheet
// windows the data module was given.
void TFinstalacion::bindData(TDatos &datos)
{
    datos_ = &datos;
    ui::setConnectionLostHandler([this](const db::ConnectionLostError &lost) { offerReconnection(lost); });
    // The window owns this object and the data module receives a reference to it, so the window
    // must outlive the module. The run ensures that by declaring the window first.
    sheetWindows_ = std::make_unique<SheetWindowsOnScreen>(datos);
    datos.useSheetWindows(*sheetWindows_);
    for (const auto &enlace : enlaces_)
        enlace(datos);
}

void TFinstalacion::showEvent(QShowEvent *event)
{
    // Placed before the window system maps it, so no window manager chooses.
    if (!placed_) {
        // Later show events, such as the one after restoring a minimised window, leave it where
        // the user has moved it.
        placed_ = true;
        ui::centreOnScreen(this);
    }
    QWidget::showEvent(event);
}

// Without a data module there is nothing to post and the close is accepted at once; that test also
// keeps pendingWorkSettled from using a null pointer. An event that is not accepted leaves the
// window open.
void TFinstalacion::closeEvent(QCloseEvent *event)
{
    // Closing ends the program. What is pending is posted now, while the
    // window can still stay open: a refused post is reported and the user
    // chooses between closing without saving and going back to the record.
    event->setAccepted(!datos_ || pendingWorkSettled());
}

bool TFinstalacion::pendingWorkSettled()
{
    // Turns true only if postPendingAtClose returns normally. An exception skips the assignment
    // and ends in the guard, so false means the post was refused.
    bool posted = false;
    ui::guard([&] {
        datos_->postPendingAtClose();
        posted = true;
    });
    if (posted)
        return true;
    if (!ui::askYesNo(kCloseWithoutSaving, QStringLiteral("Confirmación")))
        return false;
    // Dropping an edit reads the record's lists again, which a lost
    // connection refuses: the program ends all the same.
    ui::guard([&] { datos_->discardPending(); });
    return true;
}

// Goes through closeEvent, so the button settles pending work just as the title bar's close does.
void TFinstalacion::BitBtn1Click() { close(); }

// --- InstallationView ------------------------------------------------------------------

bool TFinstalacion::sentChecked() const { return CBenviado->isChecked(); }

void TFinstalacion::showSent(bool sent)
{
    CBenviado->setChecked(sent);
    QFont weight = CBenviado->font();
    weight.setBold(sent);
    CBenviado->setFont(weight);
}

void TFinstalacion::focusExpediente() { DBEdit2->setFocus(Qt::OtherFocusReason); }

void TFinstalacion::showDetailWindow(const QString &name)
{
    // Created on first need and kept; showModal leaves a showing window be,
    // so a record begun inside its own window opens nothing more.
    QWidget *window = ui::findWindow(name);
    // Only these two detail windows can be created here, and only once the data module is bound; a
    // window with another name is found only if it already exists.
    if (!window && datos_) {
        TDatos &datos = *datos_;
        if (name == QLatin1String(ventanas::kArmarios))
            window = ui::windowByName(name, [&datos] { return new TFarmarios(datos); });
        else if (name == QLatin1String(ventanas::kDerivaciones))
            window = ui::windowByName(name, [&datos] { return new TFderivaciones(datos); });
    }
    ui::showModal(window);
}

void TFinstalacion::showMessage(const QString &text) { ui::showMessage(text); }

void TFinstalacion::showError(const QString &text) { ui::showErrorBox(text); }

// --- handlers ----------------------------------------------------------------------------

void TFinstalacion::CBenviadoClick()
{
    // Only the user's own click or space bar: the data layer sets the box
    // on every move without this handler.
    if (!CBenviado->hasFocus() || !datos_)
        return;
    // Qt has already changed the tick when clicked arrives, so this is the new state: clicking an
    // empty box passes true.
    datos_->markSent(CBenviado->isChecked());
    // Takes the focus off the box, so a space typed next does not change the tick again.
    focusExpediente();
}

void TFinstalacion::PageControl1Change(int index)
{
    // Indexed by page: 0 has no grid, and 2 gives DBGrid2. The range test below also covers the -1
    // that Qt sends when no page is current.
    static const char *const grids[] = {nullptr, "DBGrid1", "DBGrid2", "DBGrid3"};
    if (index <= 0 || index >= 4)
        return;
    // Searched by object name because a builder may keep its grid in a local variable, as the
    // attachments page does with DBGrid3.
    if (auto *grid = findChild<QWidget *>(QString::fromLatin1(grids[index])))
        grid->setFocus(Qt::OtherFocusReason);
}

void TFinstalacion::DBEdit3KeyPress(QChar &key) { typeDecimalComma(key); }

void TFinstalacion::typeDecimalComma(QChar &key)
{
    // Replaces the character in place through the reference, so typing 3.45 enters 3,45.
    if (key == QLatin1Char('.'))
        key = QLatin1Char(',');
}

// Serves the lookup lists of both the band and the location group, not just the one in its name;
// the argument tells which list had the key. The last parameter is left as it came.
void TFinstalacion::DBLookupComboBox1KeyDown(ui::DBLookupComboBox *list, QKeyEvent *event, bool &)
{
    if (event->key() == Qt::Key_Delete)
        list->clearKey();
}

// The search: the stored state listed (a refused pending change stops
// here), the list read again under the filter the user left and placed on
// this installation, and the one chosen made current.
void TFinstalacion::SpeedButton2Click()
{
    if (!datos_)
        return;
    TDatos &datos = *datos_;
    datos.GrabarPendientes();
    auto *busqueda = qobject_cast<TFbinstalacion *>(ui::windowByName(
        QLatin1String(ventanas::kBinstalacion), [&datos] { return new TFbinstalacion(datos); }));
    // Refreshed before positioning, so that the current ID is looked for among the rows just read.
    busqueda->RefrescarLista();
    busqueda->Posicionar(datos.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger());
    // Cancelling the search leaves the current installation where it was.
    if (ui::showModal(busqueda) == QDialog::Accepted)
        datos.DSinstalacion.locate(QStringLiteral("ID"), busqueda->IdSeleccionado());
}

void TFinstalacion::ImprimirClick()
{
    if (!datos_)
        return;
    // Pending edits are saved first, so a refused save stops the command before any report is
    // begun.
    datos_->GrabarPendientes();
    datos_->ImprimirBoletin(QStringLiteral("impreso"));
}

void TFinstalacion::emailClick()
{
    if (!datos_)
        return;
    datos_->GrabarPendientes();
    // Takes the same path as ImprimirClick; only this word tells the data module which of the two
    // outputs is wanted.
    datos_->ImprimirBoletin(QStringLiteral("email"));
}

// The about box destroys itself on closing: each opening is a new one.
void TFinstalacion::SpeedButton6Click()
{
    if (datos_)
        ui::showModal(ui::windowByName(QLatin1String(ventanas::kAcercade),
                                       [this] { return new TFacercade(*datos_); }));
}
