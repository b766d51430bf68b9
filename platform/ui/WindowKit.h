#pragma once

// How every window is built: its fonts and colours, data controls at fixed
// pixel positions under (or beside) their captions, regions described as
// tables of captioned controls, fixed dialogs, and handlers connected
// through the guard. The geometry is the windows' own: what they must look
// like.

#include "platform/ui/Guard.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class QLabel;
class QWidget;

namespace db {
class DataSource;
}

namespace ui {

// --- fonts and palette -------------------------------------------------------------------

QFont arial(int points, bool bold = false);

namespace colours {
inline const QColor kGreen(72, 126, 22); // the main window's band and location group
inline const QColor kBlue(8, 96, 179);   // the groups of the first page
} // namespace colours

// Wherever a background is fixed its text colour is fixed with it: a dark
// desktop theme gives light text, which over a fixed white or yellow would
// not be read.
// The contrast ratio of two colours (WCAG 2: 1 to 21; text wants 4.5).
double contrastRatio(const QColor &a, const QColor &b);
// Black or white, whichever reads better on the colour.
QColor textOn(const QColor &background);
// A style sheet giving a control of this type a fixed background with its text.
QString fixedBackgroundStyle(const char *type, const QColor &background);
// Base and text of an edit, a memo or a grid fixed to this colour.
void fixBase(QWidget *control, const QColor &base);

// A widget filled with a colour, its texts (captions, group titles, radio
// buttons) in black or white to match.
void fillBackground(QWidget *widget, const QColor &colour);
// A coloured area whose own texts are white: the green and the blue.
void paintArea(QWidget *area, const QColor &colour);

// --- captioned controls ------------------------------------------------------------------

// Height of an edit or list.
constexpr int kControlHeight = 21;

enum class CaptionAt {
    Above,         // its bottom on the control's top
    AboveTouching, // one pixel lower, over the control's frame
    Left,          // at its left, centred on its height
};

// How a window draws its captioned controls.
struct ControlLook {
    std::optional<QFont> controlFont; // none: the parent's
    bool whiteBase = false;           // data in black on white
    bool whiteButtons = false;        // a list's button white too
    bool strongFocus = false;         // Tab and a click focus it, the wheel does not
    QFont captionFont;
    CaptionAt captionAt = CaptionAt::Above;
    int captionGap = 6; // Left: pixels between the caption and its control
};

// The caption of a placed control, set as its buddy and accessible name.
QLabel *placeCaption(QWidget *control, const QString &caption, const ControlLook &look);
// The look applied to a new control.
void applyLook(QWidget *control, const ControlLook &look);

// One control of a region: its name, caption (UTF-8; empty for none),
// position, width and the field it shows (none when bound by hand).
struct Captioned {
    const char *name;
    const char *caption;
    int x;
    int y;
    int width;
    const char *field = nullptr;
};

// Controls waiting for their data source: the main window binds them once
// the data module exists, a detail window at once.
class Bindings {
public:
    template <typename Control>
    Control *add(Control *control, const QString &field)
    {
        binds_.push_back([control, field](db::DataSource *source) { control->bind(source, field); });
        return control;
    }
    void bindTo(db::DataSource *source) const;

private:
    std::vector<std::function<void(db::DataSource *)>> binds_;
};

// A control at x, y, width, height in the look, with its caption.
template <typename Control>
Control *place(QWidget *parent, const char *name, const QString &caption, const QRect &at, const ControlLook &look)
{
    auto *control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    applyLook(control, look);
    control->setGeometry(at);
    if (!caption.isEmpty())
        placeCaption(control, caption, look);
    return control;
}

// One row of a table; its field, if any, joins the bindings.
template <typename Control>
Control *place(QWidget *parent, const Captioned &row, const ControlLook &look, Bindings *bindings = nullptr,
               int height = kControlHeight)
{
    auto *control = place<Control>(parent, row.name, QString::fromUtf8(row.caption),
                                   QRect(row.x, row.y, row.width, height), look);
    if (bindings && row.field)
        bindings->add(control, QLatin1String(row.field));
    return control;
}

// A whole table, in order (creation order is the default tab order).
template <typename Control>
std::vector<Control *> placeAll(QWidget *parent, std::span<const Captioned> rows, const ControlLook &look,
                                Bindings *bindings = nullptr)
{
    std::vector<Control *> controls;
    controls.reserve(rows.size());
    for (const Captioned &row : rows)
        controls.push_back(place<Control>(parent, row, look, bindings));
    return controls;
}

// A free caption (not naming one control) at x, y.
QLabel *placeText(QWidget *parent, const QString &text, const QFont &font, int x, int y);
// A unit right of its control: "kW", "m", "A", "V", "mm2".
QLabel *placeUnit(QWidget *control, const QString &unit);

// --- windows -----------------------------------------------------------------------------

// A fixed, modal dialog with the close box as its only title-bar button.
void setUpFixedDialog(QDialog *window, const char *name, const QString &caption, int width, int height);

// The tab order of the controls, first to last.
void chainTabOrder(std::initializer_list<QWidget *> order);

// --- handlers ----------------------------------------------------------------------------

// Connects a signal to a handler of the receiver, run inside the guard: an
// error it raises goes to the error box, not across the event loop. The
// handler takes the signal's arguments it names, none or all.
template <typename Sender, typename Signal, typename Receiver, typename Class, typename... Args>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, Receiver *receiver,
                                       void (Class::*handler)(Args...))
{
    return QObject::connect(sender, signal, receiver, [receiver, handler](Args... args) {
        guard([&] { (receiver->*handler)(args...); });
    });
}

} // namespace ui
