#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class MailboxAnimation;
class QPushButton;
class QTimer;
class TDatos;

namespace mail {
class SmtpClient;
struct Message;
} // namespace mail

// "Enviando correo electrónico": sends the sheet PDF of the installation
// DSinstalacion stands on, with its attached files (DSadjuntos), to its
// manager through the installer's SMTP server, keeps the proof of the
// sending in Impresos (the message as sent, a line in the sending log), and
// marks it sent on success. A sign of activity: it starts by itself half a second after its
// creation, asks nothing, cannot be closed by the user, and closes itself
// when the work has ended, whatever its outcome. Its one control,
// "Cancelar", abandons a sending that waits for the server, as the end of
// the run does: the connection is dropped, nothing is marked.
class TFemailenviar : public QDialog {
    Q_OBJECT
public:
    // impresos: the folder of the sheet PDF files (the setting Impresos).
    TFemailenviar(TDatos &datos, const QString &impresos, QWidget *parent = nullptr);
    ~TFemailenviar() override;

    // Creates a new window and shows it modally; returns once it has sent
    // (or failed) and closed.
    static void sendSheet(TDatos &datos, const QString &impresos);

    void FormCreate();
    void Timer1Timer();
    // Composes and sends the message; handles all its failures itself and
    // always ends by closing the window.
    void EnviarCorreo();
    void FormClose();

    // While the work runs the window refuses to close.
    bool working() const { return working_; }

    // Abandons the sending: before it starts, nothing is done; while it
    // waits, the dialogue with the server is dropped. Either way the window
    // then closes, with the installation not marked as sent.
    void cancel();

    MailboxAnimation *RxGIFAnimator1 = nullptr;
    QPushButton *Cancelar = nullptr;
    QTimer *Timer1 = nullptr;
    mail::SmtpClient *IdSMTP1 = nullptr;

public slots:
    void reject() override;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    bool passwordReadable();
    void connectionStage();
    void sendingStage();
    QStringList keepProof(const QByteArray &mime, const QString &recipient, const QString &acceptance);
    void fitOuterSize();

    TDatos &datos_;
    QString impresos_;
    bool working_ = false;
};
