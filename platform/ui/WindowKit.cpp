/*
 * Colours widgets and lays out controls, captions and dialogs at fixed pixel positions. The
 * background helpers derive the text colour from the background by contrast and write both into
 * the palette or style sheet together. Labels are sized from their font first and then placed from
 * the control's current geometry, so a control needs its final position before it gets a caption
 * or unit.
 */
#include "platform/ui/WindowKit.h"

#include "platform/ui/Caption.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ui {

QFont arial(int points, bool bold)
{
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

namespace {

double luminance(const QColor &colour)
{
    // Undoes the sRGB curve for a channel from 0 to 1: linear near black, a power above. The
    // weights below add up to 1, so white gives 1 and black 0.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double first = luminance(a), second = luminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter. Black and white
    // give 1.05 / 0.05 = 21, equal colours 1.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor textOn(const QColor &background)
{
    // A tie goes to black. kGreen has a luminance of about 0.164, which gives 4.3 against black
    // and 4.9 against white, so its text is white.
    return contrastRatio(background, Qt::black) >= contrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                          : QColor(Qt::white);
}

QString fixedBackgroundStyle(const char *type, const QColor &background)
{
    // name() writes #rrggbb, so any transparency of the background is dropped.
    return QStringLiteral("%1 { background: %2; color: %3; }")
        .arg(QLatin1String(type), background.name(), textOn(background).name());
}

void fixBase(QWidget *control, const QColor &base)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, textOn(base));
    control->setPalette(palette);
}

void fillBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, textOn(colour));
    widget->setPalette(palette);
    // Without this a child widget would not paint its Window colour.
    widget->setAutoFillBackground(true);
}

void paintArea(QWidget *area, const QColor &colour) { fillBackground(area, colour); }

void applyLook(QWidget *control, const ControlLook &look)
{
    if (look.controlFont)
        control->setFont(*look.controlFont);
    // With neither flag set the control's palette is not touched.
    if (look.whiteBase || look.whiteButtons) {
        QPalette palette = control->palette();
        if (look.whiteBase) {
            palette.setColor(QPalette::Base, Qt::white);
            palette.setColor(QPalette::Text, textOn(Qt::white));
        }
        if (look.whiteButtons) {
            palette.setColor(QPalette::Button, Qt::white);
            palette.setColor(QPalette::ButtonText, textOn(Qt::white));
        }
        control->setPalette(palette);
    }
    if (look.strongFocus)
        control->setFocusPolicy(Qt::StrongFocus);
}

QLabel *placeCaption(QWidget *control, const QString &caption, const ControlLook &look)
{
    QLabel *label = captionFor(control, caption, control->parentWidget());
    label->setFont(look.captionFont);
    label->adjustSize();
    const QRect at = control->geometry();
    switch (look.captionAt) {
    case CaptionAt::Above:
        label->move(at.x(), at.y() - label->height());
        break;
    case CaptionAt::AboveTouching:
        // For a control at y 100 and a label 13 high, Above gives 87 and this gives 88.
        label->move(at.x(), at.y() - label->height() + 1);
        break;
    case CaptionAt::Left:
        // A label 40 wide with a gap of 6 starts at x 54 for a control at 100; 13 high beside 21,
        // it sits 4 lower than the control's top.
        label->move(at.x() - label->width() - look.captionGap, at.y() + (at.height() - label->height()) / 2);
        break;
    }
    return label;
}

void Bindings::bindTo(db::DataSource *source) const
{
    // Runs in the order of the add calls and keeps the list, so a second call binds again. The
    // controls are held as plain pointers and must still exist.
    for (const auto &bind : binds_)
        bind(source);
}

QLabel *placeText(QWidget *parent, const QString &text, const QFont &font, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->adjustSize();
    label->move(x, y);
    return label;
}

QLabel *placeUnit(QWidget *control, const QString &unit)
{
    auto *label = new QLabel(unit, control->parentWidget());
    label->setFont(arial(8));
    label->adjustSize();
    const QRect at = control->geometry();
    // right() is x + width - 1: a control at 10, 50 wide, puts the unit at 63, with three pixels
    // free between.
    label->move(at.right() + 4, at.top() + (at.height() - label->height()) / 2);
    return label;
}

void setUpFixedDialog(QDialog *window, const char *name, const QString &caption, int width, int height)
{
    window->setObjectName(QLatin1String(name));
    // Replaces the earlier flags; the customize hint turns off the default title bar, so the parts
    // wanted are named. Changing flags hides a visible window, so this belongs before showing it.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint);
    window->setWindowTitle(caption);
    window->setModal(true);
    window->setFixedSize(width, height);
    window->setFont(arial(8));
}

void chainTabOrder(std::initializer_list<QWidget *> order)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : order) {
        // Links neighbours in pairs, first to last: A to B, then B to C. A single widget makes no
        // call.
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace ui
