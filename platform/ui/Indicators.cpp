/*
 * Replaces the application's style with a proxy that paints check boxes and radio buttons itself
 * and passes other primitives to the style it wraps. Two palette colours, the window's background
 * and its text, give the outline, fill and mark; the option's state flags fade them, tint them and
 * choose the mark.
 */
#include "platform/ui/Indicators.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

namespace ui {

namespace {

// Mixes channel by channel, ofA being the share of a: black over white at 0.45 gives 0.55 in each
// channel, a mid grey. The result is opaque.
QColor blend(const QColor &a, const QColor &b, double ofA)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() * ofA + b.redF() * (1 - ofA)),
                            static_cast<float>(a.greenF() * ofA + b.greenF() * (1 - ofA)),
                            static_cast<float>(a.blueF() * ofA + b.blueF() * (1 - ofA)));
}

class IndicatorStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The Active group is read whatever the widget's state, so that a disabled control fades
        // only through the blend below.
        const QColor ground = option->palette.color(QPalette::Active, QPalette::Window);
        QColor ink = option->palette.color(QPalette::Active, QPalette::WindowText);
        // Off: fainter, as its caption is.
        if (!(option->state & State_Enabled))
            ink = blend(ink, ground, 0.45);
        // Pressed: a tint of the ink, so the press is seen before the release.
        const QColor fill = option->state & State_Sunken ? blend(ink, ground, 0.2) : ground;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The 1.6 pen is centred on the edge and reaches 0.8 outwards; the inset of 1 keeps it
        // inside the option's rectangle.
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        painter->setPen(QPen(ink, 1.6));
        painter->setBrush(fill);
        if (element == PE_IndicatorRadioButton) {
            const qreal side = std::min(box.width(), box.height());
            const QRectF circle(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            painter->drawEllipse(circle);
            if (option->state & State_On) {
                // Filled without a pen, which would enlarge the dot. Insets of 0.27 leave 0.46 of
                // the side: 7.36 for a circle 16 wide.
                painter->setPen(Qt::NoPen);
                painter->setBrush(ink);
                painter->drawEllipse(circle.adjusted(side * 0.27, side * 0.27, -side * 0.27, -side * 0.27));
            }
        } else {
            painter->drawRoundedRect(box, 1.5, 1.5);
            const QRectF mark = box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22,
                                             -box.height() * 0.22);
            if (option->state & State_On) {
                painter->setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter->setBrush(Qt::NoBrush);
                QPainterPath tick;
                tick.moveTo(mark.left(), mark.center().y());
                tick.lineTo(mark.left() + mark.width() * 0.38, mark.bottom());
                tick.lineTo(mark.right(), mark.top());
                painter->drawPath(tick);
            } else if (option->state & State_NoChange) {
                // The partly checked state: a bar 2 high across the middle of the mark's area.
                painter->setPen(Qt::NoPen);
                painter->setBrush(ink);
                painter->drawRect(QRectF(mark.left(), mark.center().y() - 1, mark.width(), 2));
            }
        }
        painter->restore();
    }
};

} // namespace

void drawClearIndicators()
{
    // A second call finds the proxy in place and does not wrap it again.
    if (dynamic_cast<IndicatorStyle *>(QApplication::style()))
        return;
    // Wrapped by name, the base is a fresh instance owned by the proxy; setStyle deletes the old
    // style, which therefore cannot serve as the base.
    QApplication::setStyle(new IndicatorStyle(QApplication::style()->name()));
}

} // namespace ui
