/*
 * Paints a small looping picture in which a letter slides into a box and a flag then rises. A
 * timer started by showEvent and stopped by hideEvent steps frame_ and asks for a repaint, and
 * paintEvent hands that number to draw. Since draw takes all it needs from the frame number,
 * picture can paint the same image on a pixmap without a widget.
 */
#include "sheet/MailboxAnimation.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor kBox(200, 30, 30);
const QColor kBoxDark(140, 15, 15);
const QColor kPost(90, 90, 90);
const QColor kPaper(250, 248, 235);
const QColor kFlag(255, 200, 0);

// The letter travels for the first 14 frames, then the flag goes up.
constexpr int kTravel = 14;

} // namespace

MailboxAnimation::MailboxAnimation(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kSize);
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Frame 20 is followed by 0. Hiding the widget does not reset the count, so the next show
        // resumes from the same frame.
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
}

void MailboxAnimation::showEvent(QShowEvent *event)
{
    timer_.start();
    QWidget::showEvent(event);
}

void MailboxAnimation::hideEvent(QHideEvent *event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}

void MailboxAnimation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, frame_);
}

QPixmap MailboxAnimation::picture(int frame)
{
    QPixmap pixmap(kSize);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    draw(painter, frame);
    return pixmap;
}

void MailboxAnimation::draw(QPainter &p, int frame)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(QPoint(0, 0), kSize), Qt::white);

    // The post and the box, its slot facing the letter.
    p.setPen(Qt::NoPen);
    p.setBrush(kPost);
    p.drawRect(QRectF(57, 44, 6, 26));
    QPainterPath box;
    box.moveTo(40, 44);
    box.lineTo(40, 24);
    // Starts at (40, 24), where the left side ended, and sweeps clockwise over the top to (80,
    // 24).
    box.arcTo(QRectF(40, 12, 40, 24), 180, -180);
    box.lineTo(80, 44);
    box.closeSubpath();
    p.setBrush(kBox);
    p.drawPath(box);
    p.setBrush(kBoxDark);
    p.drawRect(QRectF(41, 22, 3, 8)); // the slot

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(44, 26, 36, 14), Qt::AlignCenter, QStringLiteral("Mail"));

    // The flag on the box's side: down while the letter travels, rising after.
    const int raised = std::clamp(frame - kTravel, 0, kFrames - kTravel - 1);
    // Six steps turn the flag from 90 degrees, lying to the right, to 0, upright: frame 14 gives
    // 90, frame 17 gives 45, frame 20 gives 0.
    const qreal angle = 90.0 - 90.0 * raised / (kFrames - kTravel - 1);
    // The moved and turned axes must be undone, as the letter below uses the picture's own
    // coordinates.
    p.save();
    p.translate(77, 38);
    p.rotate(angle);
    p.setPen(Qt::NoPen);
    p.setBrush(kFlag);
    p.drawRect(QRectF(-1.5, -12, 3, 12));
    p.drawRect(QRectF(-1.5, -12, 7, 5));
    p.restore();

    // The letter: from the left edge into the slot, shrinking as it goes in.
    if (frame < kTravel) {
        // Runs from 0 at frame 0 to 1 at frame 13, hence the minus one. The last letter is 14 by 8
        // at (36, 22), level with the slot.
        const qreal t = qreal(frame) / (kTravel - 1);
        const qreal width = 26 - 12 * t;
        const qreal height = 16 - 8 * t;
        const qreal x = 2 + (42 - width - 2) * t + 8 * t * t;
        const qreal y = 30 - 4 * t - height / 2;
        const QRectF letter(x, y, width, height);
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(kPaper);
        p.drawRect(letter);
        p.drawLine(letter.topLeft(), QPointF(letter.center().x(), letter.center().y() + 1));
        p.drawLine(letter.topRight(), QPointF(letter.center().x(), letter.center().y() + 1));
    }
}
