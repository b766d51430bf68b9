/*
 * Walks the widget tree of a window and describes geometry faults as lines of text. layoutFaults
 * polishes the window and hands it to inspect, which compares each shown child with its parent and
 * with its later siblings, then calls itself for plain containers. One list is passed down through
 * all levels and collects the faults.
 */
#include "tests/support/Layout.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>

namespace testing {

namespace {

QString nameOf(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

bool isContainer(const QWidget *widget)
{
    // The exact class name is compared because a cast to QFrame would also accept its subclasses,
    // QLabel among them. Subclasses of QGroupBox do count as containers.
    const char *kind = widget->metaObject()->className();
    return widget->isWindow() || qobject_cast<const QGroupBox *>(widget) || qstrcmp(kind, "QWidget") == 0 ||
           qstrcmp(kind, "QFrame") == 0;
}

// The rectangle of a group box's title, in its own coordinates.
QRect titleRect(const QGroupBox *group)
{
    // QGroupBox keeps its own initStyleOption protected, so the option is filled by hand with what
    // the style needs to place the title.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.features = group->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
}

void inspect(const QWidget *parent, QStringList &faults)
{
    QList<const QWidget *> shown;
    for (const QObject *object : parent->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        // isVisibleTo tells whether the child would show along with its parent, so the check also
        // works on a window that has not been shown.
        if (child && !child->isWindow() && child->isVisibleTo(parent) && !child->geometry().isEmpty())
            shown.append(child);
    }
    const auto *group = qobject_cast<const QGroupBox *>(parent);
    if (group) {
        const QString title = group->title();
        if (!title.isEmpty() && titleRect(group).right() > group->rect().right())
            faults << nameOf(group) + QStringLiteral(": its title is wider than the group");
    }
    const QRect inside = group ? group->contentsRect() : parent->rect();
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget *child = shown[i];
        // A child outside the parent is reported only as leaving it, though it is off the group's
        // contents too. In a group 100 wide, a child at x = 90 with width 20 gets one line, not
        // two.
        if (!parent->rect().contains(child->geometry()))
            faults << nameOf(child) + QStringLiteral(" leaves ") + nameOf(parent);
        else if (group && !inside.contains(child->geometry()))
            faults << nameOf(child) + QStringLiteral(" lies on the title or frame of ") + nameOf(parent);
        // Starting at i + 1 reports each pair once. Controls that merely touch pass: one covering
        // columns 0 to 9 does not intersect one that starts at 10.
        for (int j = i + 1; j < shown.size(); ++j) {
            if (child->geometry().intersects(shown[j]->geometry()))
                faults << nameOf(child) + QStringLiteral(" overlaps ") + nameOf(shown[j]);
        }
        if (isContainer(child))
            inspect(child, faults);
    }
}

} // namespace

QStringList layoutFaults(QWidget *window)
{
    QStringList faults;
    // Polishing applies the style and its fonts, on which the title's measured width depends.
    window->ensurePolished();
    inspect(window, faults);
    return faults;
}

} // namespace testing
