#pragma once

// How the band, the location group and the first page draw their fields:
// small white captions over the controls, bold data on white, white units
// to the right. Controls sit at fixed pixel positions, as the window was
// drawn; only the pages' groups are stacked by a layout.

#include "platform/ui/Caption.h"

#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace campos {

inline const QColor kVerde(72, 126, 22);
inline const QColor kAzul(8, 96, 179);

// Height of an edit or list.
constexpr int kAlto = 21;

inline QFont arial(int points, bool bold)
{
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

// A coloured area whose own texts (group titles, radio buttons, captions)
// are white.
inline void pintar(QWidget *area, const QColor &fondo)
{
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, fondo);
    palette.setColor(QPalette::WindowText, Qt::white);
    area->setPalette(palette);
    area->setAutoFillBackground(true);
}

// A blue group of the first page, with its bold white title.
inline QGroupBox *grupo(QWidget *parent, const char *name, const QString &title, int height)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    group->setFixedHeight(height);
    group->setFont(arial(8, true));
    pintar(group, kAzul);
    return group;
}

// Places a data control at x, y, width (bold Arial 8 on white) and its
// caption just above it.
template <typename Control>
Control *colocar(QWidget *parent, const char *name, const QString &caption, int x, int y, int width)
{
    auto *control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setFont(arial(8, true));
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    control->setPalette(palette);
    control->setGeometry(x, y, width, kAlto);
    if (!caption.isEmpty()) {
        QLabel *label = ui::captionFor(control, caption, parent);
        label->setFont(arial(7, true));
        label->adjustSize();
        label->move(x, y - label->height() + 1);
    }
    return control;
}

// A free caption (not naming one control) at x, y.
inline QLabel *rotulo(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setFont(arial(7, true));
    label->adjustSize();
    label->move(x, y);
    return label;
}

// The unit right of its control: "kW", "m", "A", "V", "mm2".
inline QLabel *unidad(QWidget *control, const QString &unit)
{
    auto *label = new QLabel(unit, control->parentWidget());
    label->setFont(arial(8, false));
    label->adjustSize();
    const QRect at = control->geometry();
    label->move(at.right() + 4, at.top() + (at.height() - label->height()) / 2);
    return label;
}

} // namespace campos
