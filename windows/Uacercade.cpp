/*
 * Builds the about box in code and fills its two version boxes from the database. The constructor
 * lays out the controls, binds the boxes to Qver through Sver and only then opens the query under
 * a guard, so a database error leaves a usable window. The logo is painted at run time and the
 * text area is fitted to its face once its text and width are set. Closing the window frees it, so
 * it has to be created with new.
 */
#include "windows/Uacercade.h"

#include "data/UDatos.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/WindowKit.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

const QColor kAmarillo(255, 204, 0);

// Keeps a text area's lines as written, one line each: the face stands in
// for a narrower one (MS Sans Serif), so it shrinks until the longest line
// fits the width, and the area takes the height of its lines.
void fitLines(QPlainTextEdit *memo)
{
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    // The document keeps this margin on both sides, hence twice in the width here and twice in the
    // height below.
    const qreal margin = memo->document()->documentMargin();
    // The layout keeps room for the cursor at the end of a line.
    const qreal room = memo->width() - 2 * margin - memo->cursorWidth() - 1;
    const auto widest = [&lines](const QFont &face) {
        const QFontMetricsF metrics(face);
        qreal width = 0;
        for (const QString &line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        return width;
    };
    QFont face = memo->font();
    // Goes down in half points and stops at 6 even if a line is still too wide; word wrap then
    // takes over, and the height below does not count the extra lines.
    while (face.pointSizeF() > 6 && widest(face) > room)
        face.setPointSizeF(face.pointSizeF() - 0.5);
    memo->setFont(face);
    // The layout places its lines on whole pixels.
    const QFontMetricsF metrics(face);
    const qreal line = std::ceil(std::max(metrics.lineSpacing(), metrics.height()));
    // Two lines of 13 pixels with a margin of 4 give 2 * 13 + 8 = 34. The width stays as the
    // caller set it.
    memo->resize(memo->width(), static_cast<int>(std::ceil(lines.size() * line + 2 * margin)));
}

} // namespace

TFacercade::TFacercade(TDatos &datos, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Qver(QStringLiteral("Qver"), datos.IBTrans, this)
{
    setObjectName(QStringLiteral("Facercade"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Acerca de Voltanera I.E.E."));
    setModal(true);
    setFixedSize(486, 163);
    // MS Sans Serif 8: no metric-compatible face of it is installed, and the
    // fallback face is much wider; Arial's (Liberation Sans) comes closest.
    setFont(ui::arial(8));
    ui::fillBackground(this, Qt::white);

    Qver.sql = QStringList{QStringLiteral("select version,revision from PARAMETROS"), QStringLiteral("where id=1;")};
    // Shown only: the query is never edited.
    for (const char *column : {"VERSION", "REVISION"}) {
        db::Field &field = Qver.addField(QLatin1String(column));
        field.required = true;
        field.readOnly = true;
    }

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 142, 79);
    Image1->setScaledContents(true);
    // Drawn at twice the label's 142 x 79 and scaled down by it, which keeps the logo sharp on
    // dense screens.
    Image1->setPixmap(logo(QSize(284, 158)));

    Label1 = new QLabel(QStringLiteral("Instalaciones Eléctricas de Enlace"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titulo(QStringLiteral("Times New Roman"), 16);
    titulo.setBold(true);
    Label1->setFont(titulo);
    QPalette verde = Label1->palette();
    verde.setColor(QPalette::WindowText, ui::colours::kGreen);
    Label1->setPalette(verde);
    // Measured after the font is set; earlier, the label would get the size of the window's
    // smaller face and cut the title.
    Label1->adjustSize();
    Label1->move(160, 14);

    auto *Label2 = new QLabel(QStringLiteral("Versión:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->adjustSize();
    DBEdit1 = new ui::DBEdit(this);
    DBEdit2 = new ui::DBEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    // Placed from the caption's measured width, so Label2 must be adjusted first. With a caption
    // 40 wide this box starts at 210 and ends at 245; right() is the last pixel inside, so the
    // next starts at 250, leaving a gap of 4.
    DBEdit1->setGeometry(162 + Label2->width() + 8, 52, 36, 21);
    DBEdit2->setGeometry(DBEdit1->geometry().right() + 5, 52, 36, 21);
    Label2->move(162, 52 + (21 - Label2->height()) / 2);
    for (ui::DBEdit *box : {DBEdit1, DBEdit2}) {
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    DBEdit1->setAccessibleName(QStringLiteral("Versión"));
    DBEdit2->setAccessibleName(QStringLiteral("Revisión"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    // Comes after setReadOnly, which replaces the interaction flags with its own and would drop
    // selection by keyboard.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setFocusPolicy(Qt::StrongFocus);
    // Wrapped, so that no text is ever cut; fitLines keeps it on its two lines.
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::fixBase(Memo1, Qt::white); // the window's white
    Memo1->setGeometry(4, 90, 478, 40);
    Memo1->setPlainText(
        QStringLiteral("Aplicación para la cumplimentación y el envío electrónico de formularios necesarios para el "
                       "registro \nde Instalaciones Eléctricas de Enlace a VOLTANERA DISTRIBUCIÓN ELÉCTRICA, S.A.U."));
    // Needs the text and the width already in place, since it measures both; the height of 40
    // given above is replaced here.
    fitLines(Memo1);

    BitBtn1 = new QPushButton(ui::icons::themed(ui::icons::kClose), QStringLiteral("&Cerrar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    // Otherwise a dialog makes its push buttons candidates for Enter, and the key would close the
    // window from another control.
    BitBtn1->setAutoDefault(false);
    // Counted from the fixed size of 486 x 163: 8 pixels from the right edge and 6 from the
    // bottom, at 393, 131. A new window size must be repeated here.
    BitBtn1->setGeometry(486 - 8 - 85, 163 - 6 - 26, 85, 26);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);

    setTabOrder(Memo1, DBEdit1);
    setTabOrder(DBEdit1, DBEdit2);

    // Bound while Qver is still closed. Sver is declared after Qver, so it is built with a valid
    // query and destroyed before it.
    DBEdit1->bind(&Sver, QStringLiteral("VERSION"));
    DBEdit2->bind(&Sver, QStringLiteral("REVISION"));
    ui::guard([this] { FormCreate(); });
}

TFacercade::~TFacercade() = default;

void TFacercade::FormCreate()
{
    Qver.open();
}

void TFacercade::FormClose() { setAttribute(Qt::WA_DeleteOnClose); }

// The flag is set before the base class handles the event, because Qt looks at it once the close
// has been accepted.
void TFacercade::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

// A yellow bolt on a green disc beside the name, on white.
QPixmap TFacercade::logo(const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in units of 142 x 79; a size of 284 x 158 doubles both axes, while
    // one of other proportions stretches the drawing.
    p.scale(size.width() / 142.0, size.height() / 79.0);

    p.setPen(Qt::NoPen);
    p.setBrush(ui::colours::kGreen);
    p.drawEllipse(QRectF(4, 6, 46, 46));
    QPainterPath rayo;
    rayo.moveTo(31, 10);
    rayo.lineTo(16, 32);
    rayo.lineTo(26, 32);
    rayo.lineTo(20, 49);
    rayo.lineTo(37, 24);
    rayo.lineTo(27, 24);
    rayo.closeSubpath();
    // The pen is still off, so the bolt has no outline; it is painted after the disc in order to
    // lie on top.
    p.setBrush(kAmarillo);
    p.drawPath(rayo);

    QFont nombre(QStringLiteral("Arial"));
    // Sizes in pixels follow the painter's scale whatever the screen's resolution: 14 becomes 28
    // at double size. Points would make the text drift from the shapes.
    nombre.setPixelSize(14);
    nombre.setBold(true);
    p.setFont(nombre);
    p.setPen(ui::colours::kGreen);
    p.drawText(QRectF(52, 12, 90, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VOLTANERA"));
    QFont lema(QStringLiteral("Arial"));
    lema.setPixelSize(8);
    p.setFont(lema);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRectF(53, 33, 90, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("distribución eléctrica"));

    // Pen widths are scaled too, so these lines of 2 are 4 pixels thick at double size.
    p.setPen(QPen(ui::colours::kGreen, 2));
    p.drawLine(QPointF(4, 62), QPointF(138, 62));
    p.setPen(QPen(kAmarillo, 2));
    p.drawLine(QPointF(4, 66), QPointF(100, 66));
    return pixmap;
}
