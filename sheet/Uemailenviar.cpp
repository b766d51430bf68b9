#include "sheet/Uemailenviar.h"

#include "data/UDatos.h"
#include "platform/Error.h"
#include "platform/mail/MimeMessage.h"
#include "platform/mail/SmtpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/OrderlyExit.h"
#include "platform/ui/WindowKit.h"
#include "sheet/MailboxAnimation.h"
#include "sheet/SendingRecord.h"
#include "sheet/SheetMessage.h"
#include "sheet/Uerror.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

// The window: its outer size (frame included) and the picture, centred.
constexpr QSize kOuter(195, 125);
constexpr int kTimerMs = 500;
constexpr int kMargin = 8;

const QString kFaltaServidor = QStringLiteral(
    "Es necesario indicar cumplimentar en la ficha del instalador\n\rla dirección de correo electrónico y el "
    "servidor SMTP");
const QString kSinConexion = QStringLiteral("No se ha podido conectar con el servidor de correo: ");
const QString kServidorNoValido = QStringLiteral("El nombre del servidor de correo no es válido: ");
const QString kEnviado = QStringLiteral("El envío de la Hoja Expte.: %1\n\rse realizado con exito.");

QString installerText(TDatos &datos, const char *field)
{
    return datos.DSinstalador.fieldByName(QLatin1String(field)).asString();
}

} // namespace

TFemailenviar::TFemailenviar(TDatos &datos, const QString &impresos, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), datos_(datos), impresos_(impresos)
{
    setObjectName(QStringLiteral("Femailenviar"));
    setWindowTitle(QStringLiteral("Enviando correo electrónico"));
    setModal(true);
    ui::fillBackground(this, Qt::white);

    RxGIFAnimator1 = new MailboxAnimation(this);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));

    Cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    Cancelar->setObjectName(QStringLiteral("Cancelar"));
    Cancelar->setAutoDefault(false);
    connect(Cancelar, &QPushButton::clicked, this, &TFemailenviar::cancel);

    IdSMTP1 = new mail::SmtpClient(this);
    IdSMTP1->setObjectName(QStringLiteral("IdSMTP1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerMs);
    ui::connectGuarded(Timer1, &QTimer::timeout, this, &TFemailenviar::Timer1Timer);
    Timer1->start();

    FormCreate();
}

TFemailenviar::~TFemailenviar() = default;

void TFemailenviar::sendSheet(TDatos &datos, const QString &impresos)
{
    ui::showModal(new TFemailenviar(datos, impresos));
}

void TFemailenviar::FormCreate() { fitOuterSize(); }

// The frame's thickness is known once the window system has the window.
void TFemailenviar::fitOuterSize()
{
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    setFixedSize(kOuter.width() - frame.left() - frame.right(), kOuter.height() - frame.top() - frame.bottom());
    // The picture on the left, "Cancelar" beside it: both fit the height
    // that the window's size leaves under a title bar.
    RxGIFAnimator1->move(kMargin, (height() - RxGIFAnimator1->height()) / 2);
    const int left = RxGIFAnimator1->geometry().right() + 1 + kMargin;
    const int buttonHeight = Cancelar->sizeHint().height();
    Cancelar->setGeometry(left, (height() - buttonHeight) / 2, width() - left - kMargin, buttonHeight);
}

void TFemailenviar::showEvent(QShowEvent *event)
{
    fitOuterSize();
    QDialog::showEvent(event);
}

// A window manager frames the window after it is shown, and moves it then.
void TFemailenviar::moveEvent(QMoveEvent *event)
{
    if (frameGeometry().size() != kOuter)
        fitOuterSize();
    QDialog::moveEvent(event);
}

void TFemailenviar::Timer1Timer()
{
    Timer1->stop();
    EnviarCorreo();
}

void TFemailenviar::EnviarCorreo()
{
    working_ = true;
    try {
        // Without a connection the sending stage fails, saying why.
        if (passwordReadable()) {
            connectionStage();
            sendingStage();
        }
    } catch (const platform::Abort &) {
        // Cancelled while a step waited: nothing sent, nothing marked.
    }
    IdSMTP1->close();
    working_ = false;
    close();
}

void TFemailenviar::cancel()
{
    if (working_) {
        IdSMTP1->abort();
        return;
    }
    // Not started yet: it never will.
    Timer1->stop();
    close();
}

// A password stored under another workstation's key is no password: it is
// refused before any connection, so that neither it nor the user name goes
// to the server.
bool TFemailenviar::passwordReadable()
{
    if (installerText(datos_, "SMTP_AUTENTIFICACION") != QLatin1String("S"))
        return true;
    try {
        datos_.smtpLoginPassword();
        return true;
    } catch (const platform::Error &error) {
        showFailure(error.message());
        return false;
    }
}

// Server, account, connection. A failure is told in a message box, with its
// reason on the next line, and the sending stage still runs (and fails, for
// want of a connection).
void TFemailenviar::connectionStage()
{
    const QString servidor = installerText(datos_, "SMTP_SERVIDOR");
    if (servidor.isEmpty()) {
        ui::showMessage(kFaltaServidor);
        return;
    }
    try {
        const std::optional<mail::Endpoint> endpoint = mail::parseEndpoint(servidor);
        if (!endpoint)
            throw platform::Error(kServidorNoValido + servidor);
        IdSMTP1->open(*endpoint);
    } catch (const platform::Error &error) {
        // The reason goes with it at once: the certificate, the refusal, the
        // time limit or the missing STARTTLS.
        ui::showMessage(kSinConexion + servidor + QStringLiteral("\n\r") + error.message());
    }
}

// The proof of an accepted sending, kept in Impresos beside the PDF: the
// message as sent and the log's line. Either failing does not undo the
// sending (the server has the message); what failed is told after the
// success box.
QStringList TFemailenviar::keepProof(const QByteArray &mime, const QString &recipient, const QString &acceptance)
{
    const QString expediente = datos_.DSinstalacionEXPEDIENTE->asString();
    QStringList failures;
    try {
        sheet::keepSentMessage(impresos_, expediente, mime);
    } catch (const platform::Error &error) {
        failures.append(error.message());
    }
    try {
        sheet::logSending(impresos_, {QDateTime::currentDateTime(), expediente, recipient,
                                      installerText(datos_, "SMTP_SERVIDOR"), acceptance});
    } catch (const platform::Error &error) {
        failures.append(error.message());
    }
    return failures;
}

// Message, authentication, sending, the proof of the sending, the sent mark
// and the success box. A
// failure opens Ferror with its message; with authentication asked, a server
// that offers no mechanism the client speaks gets no MAIL FROM.
//
// The installation is marked sent as soon as the server has accepted the
// message, before the success box: marked only once the user closed the
// box, a crash or a box left open would leave a sheet that went out
// editable and sendable again from every workstation. A failed mark is told
// after the success box, as the mail did go out.
void TFemailenviar::sendingStage()
{
    try {
        const mail::Message message = sheet::sheetMessage(datos_, impresos_);
        const QByteArray mime = mail::composeMessage(message, QDateTime::currentDateTime());
        if (installerText(datos_, "SMTP_AUTENTIFICACION") == QLatin1String("S"))
            IdSMTP1->login(installerText(datos_, "SMTP_USUARIO"), [this] { return datos_.smtpLoginPassword(); });
        const mail::Reply accepted = IdSMTP1->send(message.from.address, message.to.address, mime);
        const QStringList proofFailures = keepProof(mime, message.to.address, accepted.text());
        QString markFailure;
        try {
            datos_.DSinstalacion.edit();
            datos_.DSinstalacionENVIADO->setValue(QStringLiteral("S"));
            datos_.DSinstalacion.post();
        } catch (const platform::Abort &) {
            // The data module's post-error rule has told the user.
        } catch (const platform::Error &error) {
            markFailure = error.message();
        }
        ui::showMessage(kEnviado.arg(datos_.DSinstalacionEXPEDIENTE->asString()));
        for (const QString &failure : proofFailures)
            showFailure(failure);
        if (!markFailure.isEmpty())
            showFailure(markFailure);
    } catch (const platform::Abort &) {
        // The data module's post-error rule has told the user, or the
        // sending was cancelled.
    } catch (const platform::Error &error) {
        showFailure(error.message());
    } catch (const std::exception &error) {
        showFailure(QString::fromLocal8Bit(error.what()));
    }
}

void TFemailenviar::FormClose() { setAttribute(Qt::WA_DeleteOnClose); }

void TFemailenviar::reject()
{
    if (!working_)
        QDialog::reject();
}

bool TFemailenviar::event(QEvent *event)
{
    if (event->type() == ui::endOfRunEvent()) {
        cancel();
        return true;
    }
    return QDialog::event(event);
}

void TFemailenviar::closeEvent(QCloseEvent *event)
{
    if (working_) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}
