/*
 * Paints a small waste bin with QPainter on a transparent pixmap, from the body up to the lid and
 * handle, in a fixed 32 by 32 grid scaled to the size asked for.
 */
#include "uninstaller/BinPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace uninstaller {

QPixmap binPicture(int size)
{
    QPixmap picture(size, size);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    const QColor outline(70, 70, 70);
    const QColor body(170, 178, 186);

    // The body narrows towards its foot.
    QPainterPath can;
    can.moveTo(8, 10);
    can.lineTo(24, 10);
    can.lineTo(22, 30);
    can.lineTo(10, 30);
    can.closeSubpath();
    p.setPen(QPen(outline, 1.2));
    p.setBrush(body);
    p.drawPath(can);
    // Its ribs.
    p.setPen(QPen(outline, 1.0));
    for (const double x : {12.5, 16.0, 19.5})
        p.drawLine(QPointF(x, 13), QPointF(x + (x - 16) * 0.1, 27));
    // The lid and its handle.
    p.setBrush(body.lighter(115));
    p.drawRoundedRect(QRectF(6, 6, 20, 4), 1, 1);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(13, 3, 6, 3), 1, 1);
    return picture;
}

} // namespace uninstaller
