/*
 * Polls the application's active modal widget from timers, so that a test blocked in a dialog's
 * own event loop can still act on it. Actions wait in a first-in, first-out queue; a new modal
 * widget takes one after its title, text and buttons are recorded, and is remembered until it
 * hides so that it does not take a second. A separate single-shot deadline closes windows left
 * open and keeps a description of them for the failure message.
 */
#include "tests/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

namespace testing {

ModalAnswerer::ModalAnswerer()
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer_.start();
}

ModalAnswerer::~ModalAnswerer() { timer_.stop(); }

ModalAnswerer &ModalAnswerer::press(const QString &buttonText)
{
    return then([buttonText](QWidget *modal) { pressButton(modal, buttonText); });
}

ModalAnswerer &ModalAnswerer::acknowledge()
{
    // Any other number of buttons only warns: the box stays open, and its queue entry is already
    // spent.
    return then([](QWidget *modal) {
        const QList<QAbstractButton *> buttons = modal->findChildren<QAbstractButton *>();
        if (buttons.size() == 1)
            buttons.first()->click();
        else
            qWarning("ModalAnswerer: a box with %d buttons to acknowledge", int(buttons.size()));
    });
}

ModalAnswerer &ModalAnswerer::then(std::function<void(QWidget *)> action)
{
    queue_.push_back(std::move(action));
    return *this;
}

void ModalAnswerer::answerNested(std::function<void(QWidget *)> action)
{
    // The window already open is excluded, so that one opened on top of it gets the action. With
    // none open the pointer is null and the first visible modal widget matches.
    const QPointer<QWidget> below = QApplication::activeModalWidget();
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, below, action = std::move(action)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == below || !modal->isVisible())
            return;
        // Stopped before the action, which may run an event loop of its own; deleteLater keeps the
        // timer, and the action its slot holds, alive until control is back in the present loop.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

QStringList ModalAnswerer::texts() const
{
    QStringList result;
    for (const Seen &s : seen_)
        result.append(s.text);
    return result;
}

void ModalAnswerer::pressButton(QWidget *modal, const QString &buttonText)
{
    for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
        // Both sides lose their ampersands, so "&Yes" on the button matches "Yes" as well as
        // "Y&es".
        if (button->text().remove(QLatin1Char('&')) == QString(buttonText).remove(QLatin1Char('&'))) {
            button->click();
            return;
        }
    }
    // "OK" also names a box's standard OK button, whatever the translation
    // calls it ("Aceptar" in Qt's Spanish).
    if (auto *box = qobject_cast<QMessageBox *>(modal); box && buttonText == QLatin1String("OK")) {
        if (QAbstractButton *ok = box->button(QMessageBox::Ok)) {
            ok->click();
            return;
        }
    }
    qWarning("ModalAnswerer: no button '%s' in '%s'", qPrintable(buttonText), qPrintable(modal->windowTitle()));
}

bool ModalAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched == handled_) {
        watched->removeEventFilter(this);
        handled_ = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // With an empty queue the box is left alone and not recorded, so seen() lists only boxes that
    // were given an action.
    if (!modal || modal == handled_ || queue_.empty() || !modal->isVisible())
        return;
    Seen seen;
    seen.objectName = modal->objectName();
    seen.title = modal->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton *button : box->buttons())
            seen.buttons.append(button->text());
    }
    seen_.append(seen);
    // Set, with the filter below, before the action runs: a click may hide the box inside the
    // action, and eventFilter must already be there to clear the mark.
    handled_ = modal;
    // A kept window shown modally again is a new box to answer.
    modal->installEventFilter(this);
    auto action = std::move(queue_.front());
    queue_.pop_front();
    action(modal);
}

QString describeWidget(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    const auto named = [](const QWidget *w) {
        return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    };
    QString text = named(widget);
    // A top-level widget is its own window and is named once.
    if (const QWidget *window = widget->window(); window != widget)
        text += QStringLiteral(" in ") + named(window);
    return text;
}

ModalDeadline::ModalDeadline(int milliseconds)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ModalDeadline::expire);
    timer_.start(milliseconds);
}

ModalDeadline::~ModalDeadline() { timer_.stop(); }

QString ModalDeadline::report() const
{
    return closed_.isEmpty() ? QString()
                             : QStringLiteral("still showing when the time was up: ") + closed_.join(QStringLiteral("; "));
}

void ModalDeadline::expire()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    // Described before it is closed, since closing can move the focus.
    QString seen = describeWidget(modal);
    if (const QString title = modal->windowTitle(); !title.isEmpty())
        seen += QStringLiteral(" «%1»").arg(title);
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        seen += QStringLiteral(" saying «%1»").arg(box->text());
    seen += QStringLiteral(", the focus on ") + describeWidget(QApplication::focusWidget());
    closed_.append(seen);
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->hide();
    // A window below it, modal too, is closed at the next turn.
    timer_.start(100);
}

} // namespace testing
