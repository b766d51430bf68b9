#include "windows/Ubinstalacion.h"

#include "data/UDatos.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Field.h"
#include "platform/identity/Version.h"
#include "platform/ui/CommandKeys.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/WindowKit.h"
#include "windows/Ventanas.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr int kWidth = 944;
constexpr int kHeight = 622;

// The window as drawn. The selection controls lie in the group, in its
// coordinates, the edits with their captions at their left; the grid takes
// the rest of the window.
const QRect kGroup(4, 2, kWidth - 8, 58);
constexpr ui::Captioned kEdits[] = {
    {"MEde", "Fecha envío:", 72, 26, 76},
    {"MEa", "hasta:", 190, 26, 76},
    {"NExp", "Nº Expediente:", 436, 26, 90},
};
const QRect kCheckBox(280, 26, 68, 21);
const QRect kImprimir(536, 24, 25, 25);
const QRect kNavigator(570, 24, 96, 25);
const QRect kAceptar(kGroup.width() - 196, 23, 90, 27);
const QRect kCancelar(kGroup.width() - 100, 23, 90, 27);
const QRect kGrid(4, kGroup.bottom() + 5, kWidth - 8, kHeight - (kGroup.bottom() + 5) - 4);

// The list's columns: field, title and width; a width of 0 takes the rest.
struct Column {
    const char *field;
    const char *title;
    int width;
};
constexpr Column kColumns[] = {
    {"ID", "Ident.", 50},
    {"EXPEDIENTE", "Nº Expdte", 92},
    {"FECHA", "Fecha", 80},
    {"ENVIADO", "Env.", 38},
    {"Localizacion", "Localización de la instalación", 0},
};

const QString kNotFound = QStringLiteral("No se ha localizado nigún expediente con el Nº:");
const QString kInvalidDate = QStringLiteral("'%1' no es una fecha válida");
const QString kListingFile = QStringLiteral("/Listado.rav");
const QString kListing = QStringLiteral("Listado");
const QString kListingNotFound = QStringLiteral("No se ha podido localizar el informe");
const QString kListingFailed = QStringLiteral("No se ha podido ejecutar el informe");
const QString kEverything = QStringLiteral("Todas las instalaciones");
constexpr int kLocationSize = 250;

// A date edit's text read as a date: dd/mm/yyyy with every digit typed, and
// a day its month has. The program's own parse judges it; a partly typed
// date, which that parse could still read ("12/05/20  " as 1920), is none.
QDate readDate(const QString &text)
{
    static const QRegularExpression complete(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d$"));
    const QDateTime when = complete.match(text).hasMatch() ? db::parseDateTime(text) : QDateTime();
    if (!when.isValid())
        throw db::DataError(kInvalidDate.arg(text));
    return when.date();
}

// The SQL form of a date: month/day/year, written from the parsed date and
// never from the typed text.
QString sqlDate(const QDate &date) { return date.toString(QStringLiteral("MM/dd/yyyy")); }
QString shownDate(const QDate &date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

// A plain edit that tells when the user enters and leaves it. Leaving
// counts only for a move within the window (Tab, a click, a shortcut):
// another window taking the focus, or this one closing, is not leaving.
class TFbinstalacion::HookedEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onEnter;
    std::function<void()> onExit;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        clickedIn_ = event->reason() == Qt::MouseFocusReason;
        if (onEnter && withinWindow(event->reason()))
            ui::guard(onEnter);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (onExit && withinWindow(event->reason()))
            ui::guard(onExit);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The click that brought the focus placed the cursor after the
        // Enter handler ran: the handler has the last word.
        QLineEdit::mouseReleaseEvent(event);
        if (std::exchange(clickedIn_, false) && onEnter)
            ui::guard(onEnter);
    }

private:
    static bool withinWindow(Qt::FocusReason reason)
    {
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
               reason != Qt::MenuBarFocusReason;
    }
    bool clickedIn_ = false;
};

const QString TFbinstalacion::kEmptyDate = QStringLiteral("  /  /    ");

TFbinstalacion::TFbinstalacion(TDatos &datos, QWidget *parent)
    : QDialog(parent), Qinst(QStringLiteral("Qinst"), datos.IBTrans, this), datos_(datos)
{
    ui::setUpFixedDialog(this, ventanas::kBinstalacion, QStringLiteral("Búsqueda de instalaciones"), kWidth, kHeight);
    // Unlike the detail windows, this one can be minimised.
    setWindowFlag(Qt::WindowMinimizeButtonHint);

    Qinst.sql = QStringList{
        QStringLiteral("select EXPEDIENTE, ENVIADO, FECHA, ID, LOCALIZA_CODIGO_PROVINCIA, LOCALIZA_ESCALERA, "
                       "LOCALIZA_PISO, LOCALIZA_PORTAL, LOCALIZA_PUERTA, LOCALIZA_TIPOBIS, LOCALIZA_BIS, "
                       "LOCALIZA_CODIGO_POSTAL, LOCALIZA_CODIGO_MUNICIPIO, LOCALIZA_COD_ENTIDAD_POBLAC, "
                       "LOCALIZA_CALLE from INSTALACION"),
        QString(), QStringLiteral("order by ID")};
    // A list of any length: the rows around the one shown are read by ID,
    // and the installations are counted in the background for the scroll bar.
    Qinst.windowKey = QStringLiteral("ID");
    Qinst.countRows = true;
    declareFields();
    declareReports();
    createControls();
    // Errors while the window is created are shown, and the creation goes on.
    ui::guard([this] { FormCreate(); });
}

TFbinstalacion::~TFbinstalacion() = default;

void TFbinstalacion::declareFields()
{
    for (const char *column :
         {"EXPEDIENTE", "ENVIADO", "FECHA", "ID", "LOCALIZA_CODIGO_PROVINCIA", "LOCALIZA_ESCALERA", "LOCALIZA_PISO",
          "LOCALIZA_PORTAL", "LOCALIZA_PUERTA", "LOCALIZA_TIPOBIS", "LOCALIZA_BIS", "LOCALIZA_CODIGO_POSTAL",
          "LOCALIZA_CODIGO_MUNICIPIO", "LOCALIZA_COD_ENTIDAD_POBLAC", "LOCALIZA_CALLE"}) {
        db::Field &field = Qinst.addField(QLatin1String(column));
        field.readOnly = true;
    }
    for (const char *required : {"EXPEDIENTE", "ENVIADO", "ID"})
        Qinst.fieldByName(QLatin1String(required)).required = true;
    // The user's short date format: day/month/year in Spain.
    Qinst.fieldByName(QStringLiteral("FECHA")).displayFormat = QStringLiteral("ddddd");

    // The municipality and the entity are named from the whole table, read
    // once per opening (PlaceNames), for every row whatever its province.
    // Calculated fields read the data set they are handed, by position: the
    // listing reads a copy of Qinst with the same fields in the same order.
    const auto placeName = [this](bool municipality, const char *codeColumn) {
        const std::size_t province = positionOf(QStringLiteral("LOCALIZA_CODIGO_PROVINCIA"));
        const std::size_t code = positionOf(QLatin1String(codeColumn));
        return [this, municipality, province, code](const db::DataSet &set, int row) -> QVariant {
            const QString p = set.fields()[province]->valueAt(row).toString();
            const QString c = set.fields()[code]->valueAt(row).toString();
            return municipality ? places_.municipality(p, c) : places_.entity(p, c);
        };
    };
    db::Field &nmunicipio = Qinst.addCalculatedField(QStringLiteral("QinstNmunicipio"), QStringLiteral("Nmunicipio"),
                                                     QMetaType::QString, placeName(true, "LOCALIZA_CODIGO_MUNICIPIO"));
    nmunicipio.size = 250;
    Qinst.addLookupField(QStringLiteral("QinstNtipobis"), QStringLiteral("Ntipobis"), QStringLiteral("LOCALIZA_TIPOBIS"),
                         datos_.QtipoBis, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"), 250);
    db::Field &nentidad =
        Qinst.addCalculatedField(QStringLiteral("QinstNentidadpoblacion"), QStringLiteral("Nentidadpoblacion"),
                                 QMetaType::QString, placeName(false, "LOCALIZA_COD_ENTIDAD_POBLAC"));
    nentidad.size = 250;
    db::Field &localizacion =
        Qinst.addCalculatedField(QStringLiteral("QinstLocalizacion"), QStringLiteral("Localizacion"),
                                 QMetaType::QString, [this](const db::DataSet &set, int row) { return QinstCalcFields(set, row); });
    localizacion.size = kLocationSize;

    const auto field = [this](const char *name) { return positionOf(QLatin1String(name)); };
    f_ = {field("LOCALIZA_CODIGO_PROVINCIA"), field("LOCALIZA_ESCALERA"), field("LOCALIZA_PISO"),
          field("LOCALIZA_PORTAL"), field("LOCALIZA_PUERTA"), field("LOCALIZA_BIS"), field("LOCALIZA_CODIGO_POSTAL"),
          field("LOCALIZA_CODIGO_MUNICIPIO"), field("LOCALIZA_COD_ENTIDAD_POBLAC"), field("LOCALIZA_CALLE"),
          field("Nmunicipio"), field("Ntipobis"), field("Nentidadpoblacion")};
}

void TFbinstalacion::declareReports()
{
    RvSystem1.setupTitle = QStringLiteral("Opciones");
    RvSystem1.statusTitle = QStringLiteral("Estado del informe");
    RvSystem1.previewTitle = QStringLiteral("Visualizar");
    RvSystem1.generatingText = QStringLiteral("Generating page %p");
    RvSystem1.printingText = QStringLiteral("Printing page %p");
    RvSystem1.jobTitle = QStringLiteral("Informe");
    RvSystem1.defaultDestination = report::Destination::Preview;
    RvSystem1.previewZoom = 100;
    RvSystem1.modalPreview = true;
    RvSystem1.addRenderer(RvRenderPDF1);
    RvRenderPDF1.imageQuality = 90;
    RvRenderPDF1.resolution = 300;
    RvRenderPDF1.filePattern = QStringLiteral("*.pdf");
    RvRenderPDF1.creator = QStringLiteral("VoltaneraIEE ") + QLatin1String(identity::kVersion);
    // The listing walks a cursor of its own: the list keeps its rows and
    // its place, and a long listing holds no more rows than a short one.
    RVqlinst.readsOwnCursor = true;
    RVP.addConnection(RVqlinst);
}

void TFbinstalacion::createControls()
{
    GroupBox1 = new QGroupBox(QStringLiteral("Selección:"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(kGroup);

    ui::ControlLook look;
    look.captionFont = ui::arial(8);
    look.captionAt = ui::CaptionAt::Left;
    look.captionGap = 4;
    const auto edit = [&](const ui::Captioned &row) {
        return ui::place<HookedEdit>(GroupBox1, row.name, QString::fromUtf8(row.caption),
                                     QRect(row.x, row.y, row.width, ui::kControlHeight), look);
    };
    auto *from = edit(kEdits[0]);
    auto *to = edit(kEdits[1]);
    for (HookedEdit *date : {from, to}) {
        // Every digit optional, the slashes kept, "_" in empty places.
        date->setInputMask(QStringLiteral("00/00/0000;_"));
        date->onExit = [this] { MEdeExit(); };
    }
    MEde = from;
    MEa = to;

    CBenv = ui::place<QCheckBox>(GroupBox1, "CBenv", QString(), kCheckBox, look);
    CBenv->setText(QStringLiteral("Enviado"));
    CBenv->setTristate(true);
    CBenv->setCheckState(Qt::PartiallyChecked);
    // Every change of state, greyed -> ticked -> cleared -> greyed.
    ui::connectGuarded(CBenv, &QCheckBox::stateChanged, this, &TFbinstalacion::MEdeExit);

    auto *expediente = edit(kEdits[2]);
    // Up to ten characters of any kind, in capitals.
    expediente->setInputMask(QStringLiteral(">xxxxxxxxxx; "));
    expediente->onEnter = [this] { NExpEnter(); };
    expediente->onExit = [this] { NExpExit(); };
    NExp = expediente;

    Imprimir = ui::place<QToolButton>(GroupBox1, "Imprimir", QString(), kImprimir, look);
    Imprimir->setToolTip(QStringLiteral("Imprimir"));
    Imprimir->setAccessibleName(QStringLiteral("Imprimir"));
    Imprimir->setIcon(ui::icons::themed(ui::icons::kPrint));
    Imprimir->setIconSize(QSize(18, 18));
    Imprimir->setAutoRaise(true);
    Imprimir->setFocusPolicy(Qt::NoFocus);
    ui::connectGuarded(Imprimir, &QToolButton::clicked, this, &TFbinstalacion::ImprimirClick);
    // The listing by key as the main window's sheet is; the button stays
    // out of the Tab chain as the main window's are.
    ui::addWindowKey(this, Qt::CTRL | Qt::Key_P, [this] { Imprimir->click(); });

    DBNavigator1 = ui::place<ui::DBNavigator>(GroupBox1, "DBNavigator1", QString(), kNavigator, look);
    using B = ui::DBNavigator::Button;
    DBNavigator1->setVisibleButtons({B::First, B::Prior, B::Next, B::Last});
    DBNavigator1->setShowHint(false);
    DBNavigator1->setDataSource(&Sinst);

    QStyle *style = this->style();
    BitBtn1 = ui::place<QPushButton>(GroupBox1, "BitBtn1", QString(), kAceptar, look);
    BitBtn1->setIcon(style->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setText(QStringLiteral("&Aceptar"));
    BitBtn1->setDefault(true);
    BitBtn2 = ui::place<QPushButton>(GroupBox1, "BitBtn2", QString(), kCancelar, look);
    BitBtn2->setIcon(style->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn2->setText(QStringLiteral("&Cancelar"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    DBGrid1 = ui::place<ui::DBGrid>(this, "DBGrid1", QString(), kGrid, look);
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSource(&Sinst);
    placeColumns();

    ui::chainTabOrder({MEde, MEa, CBenv, BitBtn1, BitBtn2, NExp, DBGrid1});
}

void TFbinstalacion::placeColumns()
{
    // The last column takes the room the others leave, short of the row
    // indicator and a vertical scroll bar.
    int rest = DBGrid1->width() - 2 * DBGrid1->frameWidth() - DBGrid1->verticalHeader()->sizeHint().width() -
               DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    for (const Column &column : kColumns)
        rest -= column.width;
    for (const Column &column : kColumns)
        DBGrid1->addColumn(QLatin1String(column.field), QString::fromUtf8(column.title),
                           column.width ? column.width : rest);
}

void TFbinstalacion::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        DBGrid1->setFocus(Qt::OtherFocusReason);
    }
}

void TFbinstalacion::done(int result)
{
    // "&Aceptar" pressed from the keyboard (Enter, Alt+A) while the focus is
    // still in the expediente edit: the jump runs first, as leaving the edit
    // for the button would run it, and a number not listed keeps the window.
    if (result == QDialog::Accepted && focusWidget() == NExp) {
        bool found = true;
        if (!ui::guard([this, &found] { found = jumpToExpediente(); }) || !found)
            return;
    }
    QDialog::done(result);
}

// --- the list ----------------------------------------------------------------------------

void TFbinstalacion::reopen(const Selection &selection)
{
    places_.load(datos_.IBTrans);
    Qinst.close();
    Qinst.sql[1] = selection.line;
    filterWords_ = selection.words;
    Qinst.open();
}

void TFbinstalacion::FormCreate() { reopen({QString(), kEverything}); }

void TFbinstalacion::RefrescarLista() { reopen({Qinst.sql[1], filterWords_}); }

void TFbinstalacion::Posicionar(int id)
{
    if (!Qinst.active())
        return;
    Qinst.locate(QStringLiteral("ID"), id);
}

int TFbinstalacion::IdSeleccionado() const
{
    if (!Qinst.active() || Qinst.isEmpty())
        return 0;
    return Qinst.fieldByName(QStringLiteral("ID")).asInteger();
}

// --- handlers ----------------------------------------------------------------------------

TFbinstalacion::Selection TFbinstalacion::selection() const
{
    QStringList words;
    QString conditions;
    QString separator = QStringLiteral(" ");
    const auto append = [&](const QString &condition) {
        conditions += separator + condition;
        separator = QStringLiteral(" and ");
    };
    // The edits show "_" where the text holds a blank.
    const auto text = [](const QLineEdit *edit) { return edit->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')); };
    QString dates;
    if (const QString from = text(MEde); from != kEmptyDate) {
        const QDate date = readDate(from);
        append(QStringLiteral("fecha>='") + sqlDate(date) + QLatin1Char('\''));
        dates = QStringLiteral(" desde ") + shownDate(date);
    }
    if (const QString to = text(MEa); to != kEmptyDate) {
        const QDate date = readDate(to);
        append(QStringLiteral("fecha<='") + sqlDate(date) + QLatin1Char('\''));
        dates += QStringLiteral(" hasta ") + shownDate(date);
    }
    if (!dates.isEmpty())
        words.append(QStringLiteral("Fecha envío") + dates);
    switch (CBenv->checkState()) {
    case Qt::Checked:
        append(QStringLiteral("enviado='S'"));
        words.append(QStringLiteral("solo enviadas"));
        break;
    case Qt::Unchecked:
        append(QStringLiteral("enviado='N'"));
        words.append(QStringLiteral("solo no enviadas"));
        break;
    case Qt::PartiallyChecked: break;
    }
    if (conditions.isEmpty())
        return {QString(), kEverything};
    return {QStringLiteral("Where ") + conditions, words.join(QStringLiteral(" · "))};
}

void TFbinstalacion::MEdeExit() { reopen(selection()); }

void TFbinstalacion::NExpEnter() { NExp->selectAll(); }

void TFbinstalacion::NExpExit() { jumpToExpediente(); }

bool TFbinstalacion::jumpToExpediente()
{
    const QString expediente = NExp->text();
    if (expediente.isEmpty() || !Qinst.active())
        return true;
    if (Qinst.locate(QStringLiteral("EXPEDIENTE"), expediente))
        return true;
    ui::showMessage(kNotFound + expediente);
    return false;
}

std::size_t TFbinstalacion::positionOf(const QString &fieldName) const
{
    const db::Field *field = &Qinst.fieldByName(fieldName);
    const auto &fields = Qinst.fields();
    return static_cast<std::size_t>(std::find_if(fields.begin(), fields.end(),
                                                 [field](const auto &f) { return f.get() == field; }) -
                                    fields.begin());
}

QVariant TFbinstalacion::QinstCalcFields(const db::DataSet &set, int row) const
{
    const auto &fields = set.fields();
    const auto v = [&fields, row](std::size_t at) { return fields[at]->valueAt(row).toString(); };
    const QString line = v(f_.provincia) + QLatin1Char(' ') + v(f_.nmunicipio) + QStringLiteral(" - ") +
                         v(f_.nentidad) + QStringLiteral(" - ") + v(f_.calle) + QStringLiteral(", ") + v(f_.portal) +
                         QLatin1Char(' ') + v(f_.ntipobis) + QLatin1Char(' ') + v(f_.bis) + QStringLiteral(", ") +
                         v(f_.escalera) + QLatin1Char(' ') + v(f_.piso) + QLatin1Char(' ') + v(f_.puerta) +
                         QStringLiteral(" (") + v(f_.postal) + QLatin1Char(')');
    if (line.size() <= kLocationSize)
        return line;
    // A cut line says so: the portal, floor or postal code left out would
    // otherwise vanish unseen, on the grid as on the listing.
    qsizetype keep = kLocationSize - 1;
    if (line.at(keep - 1).isHighSurrogate())
        --keep;
    return line.left(keep) + QChar(0x2026);
}

// --- the listing -------------------------------------------------------------------------

void TFbinstalacion::ImprimirClick()
{
    RVP.close();
    RVP.projectFile = datos_.settings().Directory + kListingFile;
    RVP.open();
    RVP.selectReport(kListing, kListingNotFound);
    // The page header names the selection the rows were listed under.
    RVP.variables[QStringLiteral("Filtro")] = filterWords_;
    // The PDF's title says the selection too; its author is the installer.
    RVP.document = {QStringLiteral("Listado de instalaciones: ") + filterWords_,
                    datos_.DSinstalador.fieldByName(QStringLiteral("NOMBRE")).asString(), filterWords_};
    // The run reads the rows by index with the controls held back: the grid
    // is not repainted meanwhile and the list stays on its row.
    try {
        RVP.execute();
    } catch (...) {
        ui::showMessage(kListingFailed);
    }
}
