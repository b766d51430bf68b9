#include "platform/ui/ServerWait.h"

#include "platform/db/CallThread.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace ui {

namespace {

const QString kNotAnswering = QStringLiteral("El servidor no responde…");
const QString kNotAnsweringDetail = QStringLiteral(
    "La base de datos no contesta desde hace %1. Puede seguir esperando, o desconectar y volver a "
    "conectar después sin perder lo que no ha grabado.");
const QString kKeepWaiting = QStringLiteral("Seguir esperando");
const QString kDisconnect = QStringLiteral("Desconectar");

// The question, shown without a loop of its own: the wait's loop goes on
// until the call ends, and the user's answer is read from it.
class NotAnsweringBox {
public:
    explicit NotAnsweringBox(int seconds)
        : box_(QMessageBox::Warning, QString::fromLatin1(kApplicationTitle), kNotAnswering, QMessageBox::NoButton,
               QApplication::activeWindow())
    {
        box_.setObjectName(QStringLiteral("ServerNotAnswering"));
        box_.setInformativeText(kNotAnsweringDetail.arg(
            seconds == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(seconds)));
        wait_ = box_.addButton(kKeepWaiting, QMessageBox::AcceptRole);
        disconnect_ = box_.addButton(kDisconnect, QMessageBox::RejectRole);
        box_.setDefaultButton(wait_);
        box_.setEscapeButton(wait_);
        box_.setWindowModality(Qt::ApplicationModal);
        box_.show();
    }

    bool answered() const { return box_.clickedButton() != nullptr || !box_.isVisible(); }
    bool disconnect() const { return box_.clickedButton() == disconnect_; }

private:
    QMessageBox box_;
    QPushButton *wait_ = nullptr;
    QPushButton *disconnect_ = nullptr;
};

void waitVisibly(const std::function<bool(int)> &waitForEnd, int patienceMs)
{
    QElapsedTimer unanswered;
    unanswered.start();
    std::unique_ptr<NotAnsweringBox> question;
    bool disconnecting = false;
    while (!waitForEnd(10)) {
        // Painting and moving, not input: the windows must not start
        // anything while the call runs. The question is modal, so it may
        // take the user's answer while the windows behind it do not.
        QCoreApplication::processEvents(question ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (question && question->answered()) {
            if (question->disconnect() && !disconnecting) {
                disconnecting = true;
                db::cancelOperations();
            }
            question.reset();
            unanswered.restart();
        }
        if (!question && !disconnecting && unanswered.elapsed() >= patienceMs)
            question = std::make_unique<NotAnsweringBox>(patienceMs / 1000);
    }
}

} // namespace

void waitForTheServerWithoutFreezing(int patienceMs)
{
    db::setSlowCallWait([patienceMs](const std::function<bool(int)> &waitForEnd) { waitVisibly(waitForEnd, patienceMs); });
}

} // namespace ui
