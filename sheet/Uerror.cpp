/*
 * Runs a small fixed-size dialog that shows one failure message and waits for the user to dismiss
 * it. The constructor places the controls by hand from the pixel rectangles below, and showFailure
 * fills the detail box before entering the modal loop. The button closes the window through
 * closeEvent, which asks for its deletion, while Esc leaves it alive, so showFailure has to cope
 * with both endings.
 */
#include "sheet/Uerror.h"

#include "platform/ui/Application.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/WindowKit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The window's layout, in pixels of its client area.
constexpr QSize kClient(360, 189);
constexpr QRect kLabel1(8, 8, 344, 18);
constexpr QRect kLabel2(8, 30, 344, 14);
constexpr QRect kError(6, 46, 347, 101);
// Anchored to the bottom right corner with 8 pixels of margin: x = 360 - 8 - 85 = 267 and y = 189
// - 8 - 26 = 155. The detail box ends at row 146, which leaves 8 free rows above the button.
constexpr QRect kCerrar(360 - 8 - 85, 189 - 8 - 26, 85, 26);
constexpr int kTitlePixels = 13;
constexpr int kTextPixels = 11;
// The system's scroll-bar colour (COLOR_SCROLLBAR of the classic scheme).
const QColor kScrollBar(200, 200, 200);

QFont face(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TFerror::TFerror(QWidget *parent)
    : QDialog(parent)
{
    ui::setUpFixedDialog(this, "Ferror", QStringLiteral("ERROR"), kClient.width(), kClient.height());
    setFont(face(kTextPixels));

    Label1 = new QLabel(QStringLiteral("No se ha podido ejecutar o enviar el informe"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(face(kTitlePixels));
    Label1->setGeometry(kLabel1);

    Label2 = new QLabel(QStringLiteral("Detalle:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(kLabel2);

    error = new QPlainTextEdit(this);
    error->setObjectName(QStringLiteral("error"));
    error->setGeometry(kError);
    error->setReadOnly(true);
    // Must follow setReadOnly, which sets interaction flags of its own. Keyboard selection lets
    // the detail be copied without a mouse.
    error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    error->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui::fixBase(error, kScrollBar);
    Label2->setBuddy(error);

    BitBtn1 = new QPushButton(ui::icons::themed(ui::icons::kClose), QStringLiteral("&Cerrar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(kCerrar);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
}

void TFerror::FormClose() { setAttribute(Qt::WA_DeleteOnClose); }

void TFerror::closeEvent(QCloseEvent *event)
{
    // Qt looks at the attribute once the close event has been handled, so setting it here still
    // takes effect for this close.
    FormClose();
    QDialog::closeEvent(event);
}

void showFailure(const QString &message)
{
    // The pointer turns null if the window is destroyed first, and deleting null does nothing, so
    // the window can't be freed twice.
    const QPointer<TFerror> window = new TFerror;
    window->error->setPlainText(ui::lineBreaks(message));
    ui::showModal(window);
    // Closed by Esc (which only hides a dialog) it is freed here.
    delete window.data();
}
