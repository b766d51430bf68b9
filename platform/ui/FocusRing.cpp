/*
 * Draws a ring around the control that has the keyboard focus, in a colour that stands out from
 * what lies beneath. showFocusRing() connects one Follower to the application's focus signal; the
 * Follower watches the focused control through an event filter and places the Ring again when it
 * moves, resizes, shows, hides or changes its look. Each window gets its own Ring on first need,
 * which is hidden and reused afterwards. focusRingLook() computes the picture, which the Ring then
 * only paints.
 */
#include "platform/ui/FocusRing.h"

#include "platform/ui/WindowKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace ui {

namespace {

// Drawn over the focused control, inside its window; it takes no clicks.
class Ring : public QWidget {
public:
    explicit Ring(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("focusRing")); // ringOf finds it by this name
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void follow(QWidget *control)
    {
        // Mapped to window coordinates, since the ring is a child of the window and not of the
        // control's own parent.
        QRect around(control->mapTo(parentWidget(), QPoint(0, 0)), control->size());
        // A check box or radio button has no frame to draw over: its ring
        // goes around it, clear of its box.
        if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control))
            around.adjust(-kFocusRingWidth, -kFocusRingWidth, kFocusRingWidth, kFocusRingWidth);
        // The colour is chosen on what the ring will cover, as it looks now.
        hide();
        // The ring is hidden first, or the grab would contain its old picture. On a display with
        // scale 2 a 100 x 20 area is grabbed as 200 x 40 pixels; scaling brings it back to one
        // pixel per widget unit.
        const QImage covered = parentWidget()->grab(around).toImage().scaled(around.size());
        look_ = focusRingLook(covered, control->palette().color(QPalette::Active, QPalette::Highlight));
        setGeometry(around);
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, look_);
    }

private:
    QImage look_;
};

const QString kRingName = QStringLiteral("focusRing");

Ring *ringOf(QWidget *window)
{
    // Ring has no Q_OBJECT, so qobject_cast cannot tell it apart; the cast relies on the name
    // belonging to rings alone.
    return static_cast<Ring *>(window->findChild<QWidget *>(kRingName, Qt::FindDirectChildrenOnly));
}

class Follower : public QObject {
public:
    using QObject::QObject;

    void focusChanged(QWidget *, QWidget *now)
    {
        // control_ is a QPointer and turns null when the control is destroyed, so a dead control
        // is never touched here.
        if (control_)
            control_->removeEventFilter(this);
        control_ = now;
        // A control that is itself a window has no parent area to draw the ring in, and popups get
        // none. With no ring due, hideRings(nullptr) hides those of all top-level windows.
        const bool ringed = now && !now->isWindow() && now->window()->windowType() != Qt::Popup;
        hideRings(ringed ? now->window() : nullptr);
        if (!ringed)
            return;
        now->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == control_) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::PaletteChange:
            case QEvent::StyleChange:
                place();
                break;
            default:
                break;
            }
        }
        // The filter only watches; returning false lets the control handle the event as usual.
        return false;
    }

private:
    void place()
    {
        if (!control_)
            return;
        QWidget *window = control_->window();
        auto *ring = ringOf(window);
        // Also reached through the Hide event, so a hidden control takes its ring away and a later
        // Show brings it back.
        if (!control_->isVisible()) {
            if (ring)
                ring->hide();
            return;
        }
        if (!ring)
            ring = new Ring(window);
        ring->follow(control_);
    }

    // Only the window where the keyboard is shows a ring.
    static void hideRings(const QWidget *except)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window == except)
                continue;
            if (Ring *ring = ringOf(window))
                ring->hide();
        }
    }

    QPointer<QWidget> control_;
};

} // namespace

QImage focusRingLook(const QImage &covered, const QColor &highlight)
{
    const QImage under = covered.convertToFormat(QImage::Format_RGB32);
    const QRect r = under.rect();
    const auto onBand = [&r](int x, int y) {
        // Distance to the nearest edge, counted from 0. In an image 10 pixels wide right() is 9,
        // so column 9 has distance 0 and column 8 distance 1.
        return std::min({x - r.left(), r.right() - x, y - r.top(), r.bottom() - y}) < kFocusRingWidth;
    };
    int places = 0, seen = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!onBand(x, y))
                continue;
            ++places;
            seen += contrastRatio(highlight, QColor(under.pixel(x, y))) >= 3 ? 1 : 0;
        }
    }
    // The highlight is used when at least 97 percent of the band contrasts with it: of 200 pixels,
    // 194 must. An empty image has no places and counts as not highlighted.
    const bool highlighted = places && seen >= places * 97 / 100;
    QImage look(under.size(), QImage::Format_ARGB32_Premultiplied);
    look.fill(Qt::transparent);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // Otherwise each pixel's colour is chosen from the one beneath it, so the ring may
            // change colour along its length. Inside the band the picture stays transparent and
            // the control shows through.
            if (onBand(x, y))
                look.setPixelColor(x, y, highlighted ? highlight : textOn(QColor(under.pixel(x, y))));
        }
    }
    return look;
}

void showFocusRing()
{
    static Follower *follower = nullptr;
    // Later calls do nothing; a second follower would place every ring twice.
    if (follower)
        return;
    follower = new Follower(qApp);
    QObject::connect(qApp, &QApplication::focusChanged, follower, &Follower::focusChanged);
    // The signal reports only later changes, so a control already focused is handed over by hand.
    if (QWidget *focus = QApplication::focusWidget())
        follower->focusChanged(nullptr, focus);
}

} // namespace ui
