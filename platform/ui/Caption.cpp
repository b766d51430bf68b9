/*
 * Derives the accessible name from the caption the label shows, so the seen and the spoken text
 * agree.
 */
#include "platform/ui/Caption.h"

#include <QLabel>
#include <QWidget>

namespace ui {

QString accessibleCaption(const QString &caption)
{
    QString name;
    name.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // "&x" reads "x" and "&&" reads "&"; a lone trailing '&' reads nothing.
        if (caption.at(i) == QLatin1Char('&')) {
            // Steps past the mark and takes the next character unexamined: "A&&B" gives "A&B",
            // "&Nombre" gives "Nombre".
            if (++i < caption.size())
                name.append(caption.at(i));
            continue;
        }
        name.append(caption.at(i));
    }
    return name;
}

QLabel *captionFor(QWidget *control, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(control);
    if (control)
        control->setAccessibleName(accessibleCaption(caption));
    return label;
}

} // namespace ui
