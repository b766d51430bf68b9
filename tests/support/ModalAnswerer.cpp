#include "tests/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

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

ModalAnswerer &ModalAnswerer::then(std::function<void(QWidget *)> action)
{
    queue_.push_back(std::move(action));
    return *this;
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
        if (button->text().remove(QLatin1Char('&')) == QString(buttonText).remove(QLatin1Char('&'))) {
            button->click();
            return;
        }
    }
    qWarning("ModalAnswerer: no button '%s' in '%s'", qPrintable(buttonText), qPrintable(modal->windowTitle()));
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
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
    handled_ = modal;
    auto action = std::move(queue_.front());
    queue_.pop_front();
    action(modal);
}

} // namespace testing
