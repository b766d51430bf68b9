#pragma once

#include <QTimer>
#include <QWidget>

// The e-mail window's animated picture: a letter going into a mailbox with
// "Mail" on it, 21 frames drawn here, looping while the widget is shown.
class MailboxAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrames = 21;
    static constexpr int kFrameMs = 100;
    static constexpr QSize kSize{90, 70};

    explicit MailboxAnimation(QWidget *parent = nullptr);

    int frame() const { return frame_; }
    // One frame, as painted.
    static QPixmap picture(int frame);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static void draw(QPainter &painter, int frame);

    QTimer timer_;
    int frame_ = 0;
};
