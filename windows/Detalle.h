#pragma once

// What the cabinet and derivation windows share: the bar with the record
// navigator and "&Cerrar" across the top, and data controls at fixed pixel
// positions under their captions, as the windows were drawn.

#include "platform/ui/Caption.h"
#include "platform/ui/DBNavigator.h"

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QString>

namespace detalle {

// Height of an edit or list.
constexpr int kAlto = 21;
// Height of the top bar.
constexpr int kBarra = 30;

inline QFont arial(int points, bool bold)
{
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

// A fixed, modal dialog with the close box as its only title-bar button.
inline void ventanaFija(QDialog *window, const char *name, const QString &caption, int width, int height)
{
    window->setObjectName(QLatin1String(name));
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint);
    window->setWindowTitle(caption);
    window->setModal(true);
    window->setFixedSize(width, height);
    window->setFont(arial(8, false));
}

// The navigator at the left of the top bar, with every button and its hint.
inline ui::DBNavigator *navegador(QDialog *window)
{
    auto *navigator = new ui::DBNavigator(window);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    navigator->setGeometry(2, 2, 240, 25);
    return navigator;
}

// "&Cerrar" at the right of the top bar: closes the window with the result
// OK. Tab passes it by, and Enter in an edit does not press it.
inline QPushButton *botonCerrar(QDialog *window)
{
    auto *button = new QPushButton(QStringLiteral("&Cerrar"), window);
    button->setObjectName(QStringLiteral("BitBtn1"));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::ClickFocus);
    button->setGeometry(window->width() - 79, 2, 75, 25);
    QObject::connect(button, &QPushButton::clicked, window, &QDialog::accept);
    return button;
}

// A data control (bold, on white) at x, y, width, height, and its caption
// just above it in the given size.
template <typename Control>
Control *colocar(QWidget *parent, const char *name, const QString &caption, int captionPoints, int x, int y, int width,
                 int height = kAlto)
{
    auto *control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setFont(arial(8, true));
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    control->setPalette(palette);
    control->setFocusPolicy(Qt::StrongFocus);
    control->setGeometry(x, y, width, height);
    QLabel *label = ui::captionFor(control, caption, parent);
    label->setFont(arial(captionPoints, false));
    label->adjustSize();
    label->move(x, y - label->height());
    return control;
}

} // namespace detalle
