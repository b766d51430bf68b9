#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

namespace testing {

// Answers the real modal boxes a test provokes: it waits for the active
// modal widget, records its caption, text, icon and buttons, and does what
// the test queued for it (press a button by its text, or anything else).
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString objectName;
        QString title;
        QString text;
        int icon = 0; // QMessageBox::Icon
        QStringList buttons;
    };

    ModalAnswerer();
    ~ModalAnswerer() override;

    // Queues pressing the button with this text (ampersands ignored).
    ModalAnswerer &press(const QString &buttonText);
    // Queues pressing the next box's one button, whatever the translation
    // calls it (a QMessageBox's standard "Aceptar", the program's boxes' "OK").
    ModalAnswerer &acknowledge();
    // Queues any action on the next modal widget.
    ModalAnswerer &then(std::function<void(QWidget *)> action);

    const QList<Seen> &seen() const { return seen_; }
    bool allAnswered() const { return queue_.empty(); }
    // Texts of the boxes seen, in order.
    QStringList texts() const;

    static void pressButton(QWidget *modal, const QString &buttonText);

    // For a box that opens inside an action (the answerer's own timer does
    // not fire again until the action returns): the next modal widget on
    // top of the one active now gets `action`, from a timer of its own.
    static void answerNested(std::function<void(QWidget *)> action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();

    QTimer timer_;
    std::deque<std::function<void(QWidget *)>> queue_;
    QList<Seen> seen_;
    QPointer<QWidget> handled_;
};

// A bound on the modal windows a test opens: a window left showing (its
// answer never came, or came before the window could take it) would hold the
// test in its event loop until ctest kills it, saying nothing. When the time
// is up, whatever modal window is showing is closed, one after another, and
// what was showing and where the keyboard focus was are kept for the test to
// fail with.
class ModalDeadline : public QObject {
    Q_OBJECT
public:
    explicit ModalDeadline(int milliseconds = 20000);
    ~ModalDeadline() override;

    // Empty while nothing had to be closed.
    const QStringList &closed() const { return closed_; }
    QString report() const;

private:
    void expire();

    QTimer timer_;
    QStringList closed_;
};

// A widget as a failure names it: object name, class and window.
QString describeWidget(const QWidget *widget);

} // namespace testing
