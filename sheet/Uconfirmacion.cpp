/*
 * Lays out a fixed-size question with two data-bound values and turns each way of answering into a
 * result code. The constructor places the controls but binds no data: bindData has to give the
 * values their source, as confirmSending does before showing the window. The buttons end the
 * dialog through done with Si or No, so a caller must compare with Si, not with QDialog::Accepted.
 */
#include "sheet/Uconfirmacion.h"

#include "platform/ui/DBText.h"
#include "platform/ui/Icons.h"
#include "platform/ui/WindowKit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kWidth = 365;
constexpr int kHeight = 88;
constexpr int kLeft = 12;
constexpr int kFirstRow = 12;
constexpr int kSecondRow = 32;
constexpr QSize kButton(80, 25);
constexpr int kButtonGap = 8;

// A caption and, right after it, the data-bound label sized to its text.
ui::DBText *placeRow(QWidget *window, QLabel *&caption, const char *name, const QString &text, int y)
{
    caption = ui::placeText(window, text, window->font(), kLeft, y);
    auto *value = new ui::DBText(window);
    value->setObjectName(QLatin1String(name));
    value->setFont(ui::arial(8, true));
    value->move(kLeft + caption->sizeHint().width(), y);
    // Takes the rest of the row up to a right margin equal to the left one: a value starting at
    // 280 gets 365 - 280 - 12 = 73.
    value->resize(kWidth - value->x() - kLeft, caption->sizeHint().height());
    return value;
}

QPushButton *placeButton(QWidget *window, const char *name, const char *icon, const QString &text, int x)
{
    auto *button = new QPushButton(ui::icons::themed(icon), text, window);
    button->setObjectName(QLatin1String(name));
    // Buttons sit 10 above the bottom edge: 88 - 25 - 10 puts their top at 53.
    button->setGeometry(QRect(QPoint(x, kHeight - kButton.height() - 10), kButton));
    return button;
}

} // namespace

TFconfirmacion::TFconfirmacion(QWidget *parent) : QDialog(parent)
{
    ui::setUpFixedDialog(this, "Fconfirmacion", QStringLiteral("Confirmación"), kWidth, kHeight);

    DBText1 = placeRow(this, Label1, "DBText1",
                       QStringLiteral("Desea enviar por correo electrónico el expediente nº: "), kFirstRow);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBText2 = placeRow(this, Label2, "DBText2", QStringLiteral("al gestor: "), kSecondRow);
    Label2->setObjectName(QStringLiteral("Label2"));

    // Placed from the right edge: No starts at 365 - 12 - 80 = 273, Si at 273 - 8 - 80 = 185.
    const int noX = kWidth - kLeft - kButton.width();
    BitBtn1 = placeButton(this, "BitBtn1", "dialog-ok", QStringLiteral("&Si"), noX - kButtonGap - kButton.width());
    BitBtn2 = placeButton(this, "BitBtn2", "dialog-cancel", QStringLiteral("&No"), noX);
    // Enter answers Si unless the focus has moved to the other button.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(Si); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(No); });
    ui::chainTabOrder({BitBtn1, BitBtn2});
}

void TFconfirmacion::bindData(db::DataSource *sinstalacion)
{
    // Called before each showing, so a source already bound is left alone. Checking one label is
    // enough, as both are bound together.
    if (DBText1->dataSource() == sinstalacion)
        return;
    DBText1->bind(sinstalacion, QStringLiteral("EXPEDIENTE"));
    DBText2->bind(sinstalacion, QStringLiteral("Ngestor"));
}

void TFconfirmacion::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is reused, so the focus could still be on the button used last time.
    BitBtn1->setFocus();
}

// Esc is the "&No" button's; only the close box answers Cancel.
void TFconfirmacion::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through the button so that the result is No; QDialog's own handling of Esc would
        // reject, which is Cancelar.
        BitBtn2->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
