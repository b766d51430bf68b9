// The mail layer and the e-mail window against a provider's kind of server:
// Debian's postfix on 127.0.0.1 with Dovecot's SASL, AUTH only under TLS,
// a greeting name checked, its certificate signed by an authority that only
// the system's store holds, put there as an administrator puts one
// (update-ca-certificates): the program is handed no authority of its own.
// What arrives is read back from the Maildir. Needs root; skipped otherwise.
#include "platform/mail/Endpoint.h"
#include "platform/mail/MailLimits.h"
#include "platform/mail/MimeMessage.h"
#include "platform/mail/SmtpClient.h"
#include "sheet/Uemailenviar.h"
#include "sheet/Uerror.h"
#include "tests/support/DatosRules.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/MimeReader.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PdfText.h"
#include "tests/support/PostfixPeer.h"
#include "tests/support/TempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHostInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using testing::PostfixPeer;
using testing::ReadMessage;

namespace {

const QString kUser = QStringLiteral("instalador@moncayo.example");
const QString kPassword = QStringLiteral("Clave del año ñ 2026");
// The manager of the demo installation 1, and another of the same domain
// that has no mailbox.
const QString kManager = QStringLiteral("pilar.lafuente@voltanera.example.com");
const QString kNobody = QStringLiteral("nadie@voltanera.example.com");
const QString kFrom = QStringLiteral("oficina@moncayo.example");
const QString kNoMechanism = QStringLiteral(
    "El servidor de correo no ofrece un método de autenticación admitido (LOGIN o PLAIN); no se ha enviado nada");
const QString kUntrusted = QStringLiteral("El certificado del servidor de correo localhost no es de confianza (");
const QString kNothingSent = QStringLiteral("no se ha enviado la contraseña ni el mensaje");

// The first header line of that name, unfolded, without the name.
QString header(const ReadMessage &read, const QString &name)
{
    for (const QString &line : read.headerLines) {
        if (line.startsWith(name + QLatin1Char(':'), Qt::CaseInsensitive))
            return line.mid(name.size() + 1).simplified();
    }
    return {};
}

// What the user saw of one sending through the main window's e-mail button.
struct SheetSending {
    QStringList boxes;
    QString expediente;
    QByteArray pdf;
    QString enviado;
};

} // namespace

class MailPostfixTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PostfixPeer> peer_;
    QTemporaryDir impresos_;

    // The installer of installation 1 sends through `server` with
    // authentication: the e-mail button, "Si", the sheet written and sent.
    void sendSheet(const QString &server, SheetSending &out)
    {
        testing::MainWindowFixture f;
        QVERIFY(f.started);
        f.settings.Directory = QStringLiteral(VOLTANERA_REPORTS_DIR);
        f.settings.Impresos = impresos_.path();
        TDatos &d = *f.datos;
        QVERIFY(d.DSinstalacion.locate(QStringLiteral("ID"), 1));
        out.expediente = d.DSinstalacionEXPEDIENTE->asString();
        QVERIFY(d.DSinstalador.locate(QStringLiteral("ID"), d.DSinstalacionINSTALADOR->asInteger()));
        d.DSinstalador.edit();
        d.DSinstalador.fieldByName(QStringLiteral("SMTP_SERVIDOR")).setValue(server);
        d.DSinstalador.fieldByName(QStringLiteral("SMTP_AUTENTIFICACION")).setValue(QStringLiteral("S"));
        d.DSinstalador.fieldByName(QStringLiteral("SMTP_USUARIO")).setValue(kUser);
        d.DSinstalador.fieldByName(QStringLiteral("SMTP_CLAVE")).setValue(kPassword);
        d.DSinstalador.post();

        testing::ModalAnswerer answerer;
        answerer.press(QStringLiteral("&Si"));
        for (int i = 0; i < 4; ++i) {
            answerer.then([&](QWidget *modal) {
                if (qobject_cast<TFemailenviar *>(modal))
                    return; // modal too, but no box
                if (auto *failure = qobject_cast<TFerror *>(modal)) {
                    out.boxes.append(QStringLiteral("Ferror: ") + failure->error->toPlainText());
                    failure->BitBtn1->click();
                } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                    out.boxes.append(box->text());
                    testing::ModalAnswerer::pressButton(box, QStringLiteral("OK"));
                }
            });
        }
        f.control<QToolButton>(QStringLiteral("email"))->click();
        QFile pdf(impresos_.filePath(QStringLiteral("Exp") + out.expediente + QStringLiteral(".pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        out.pdf = pdf.readAll();
        out.enviado = testing::stored(f, QStringLiteral("select ENVIADO from INSTALACION where ID = 1")).toString();
    }

    // How many SMTP sessions have ended, once none is going on: the logs of
    // a session cut short by a failed check are not taken for the next's.
    qsizetype sessionsEnded()
    {
        if (!QTest::qWaitFor([&] { return peer_->quiet(); }, 20000))
            qWarning("a session has not ended:\n%s", qPrintable(peer_->log()));
        return peer_->sessions().size();
    }

    // The log line of the SMTP session after the `before` first ones, once
    // postfix has written it.
    QString sessionAfter(qsizetype before)
    {
        if (!QTest::qWaitFor([&] { return peer_->sessions().size() > before; }, 20000))
            return QStringLiteral("(no session logged)\n") + peer_->log();
        return peer_->sessions().value(before);
    }

    bool deliveredAfter(qsizetype before)
    {
        return QTest::qWaitFor([&] { return peer_->delivered(kManager).size() > before; }, 20000);
    }

private slots:
    void initTestCase()
    {
        const QString unavailable = PostfixPeer::unavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        peer_ = std::make_unique<PostfixPeer>(kUser, kPassword, QStringList{kManager});
        QVERIFY2(peer_->started(), "postfix did not start (its messages are above)");
        // Nothing but the system's store tells the program whom to trust.
        QVERIFY(mail::limits().extraAuthorities.isEmpty());
        // The free ports stand for 587 and 465.
        mail::limits().portProtection = {{peer_->port(QStringLiteral("submission")), mail::Tls::Required},
                                         {peer_->port(QStringLiteral("smtps")), mail::Tls::Implicit}};
        mail::limits().replyMs = 30000;
        mail::limits().dataEndMs = 30000;
    }

    void cleanupTestCase()
    {
        // Postfix and Dovecot stop, the authority leaves the store.
        peer_.reset();
    }

    // The authority absent from the system's store: on both ports the
    // certificate is named as untrusted before anything is sent, at once in
    // the e-mail window's connection box; nothing arrives, nothing is marked.
    void withoutTheAuthorityNothingIsSent()
    {
        QVERIFY(peer_->trust(false));
        for (const QString &listener : {QStringLiteral("submission"), QStringLiteral("smtps")}) {
            const qsizetype sessions = sessionsEnded();
            mail::SmtpClient client;
            int asked = 0;
            const QString error = testing::refusal([&] {
                client.open(*mail::parseEndpoint(peer_->server(listener)));
                client.login(kUser, [&] { return ++asked, kPassword; });
            });
            QVERIFY2(error.startsWith(kUntrusted), qPrintable(error));
            QVERIFY2(error.endsWith(kNothingSent), qPrintable(error));
            QCOMPARE(asked, 0);
            const QString session = sessionAfter(sessions);
            QVERIFY2(!session.contains(QLatin1String("auth=")) && !session.contains(QLatin1String("mail=")),
                     qPrintable(session));
        }

        const QString server = peer_->server(QStringLiteral("submission"));
        SheetSending sent;
        sendSheet(server, sent);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sent.boxes.size(), 2);
        const QString box = QStringLiteral("No se ha podido conectar con el servidor de correo: ") + server +
                            QLatin1Char('\n') + kUntrusted;
        QVERIFY2(sent.boxes[0].startsWith(box) && sent.boxes[0].endsWith(kNothingSent), qPrintable(sent.boxes[0]));
        QVERIFY2(sent.boxes[1].startsWith(QStringLiteral("Ferror: No hay conexión con el servidor de correo: ") +
                                          kUntrusted),
                 qPrintable(sent.boxes[1]));
        QCOMPARE(sent.enviado, QStringLiteral("N"));
        QCOMPARE(peer_->delivered(kManager).size(), 0);
    }

    // The authority in the system's store: the sheet goes through the e-mail
    // button over STARTTLS as on 587 and over TLS from the first byte as on
    // 465, authenticated, and arrives in the manager's Maildir with the PDF
    // intact; the installation is marked sent.
    void sheetArrivesInTheMaildir_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::newRow("STARTTLS, as 587") << QStringLiteral("submission");
        QTest::newRow("TLS from the first byte, as 465") << QStringLiteral("smtps");
    }

    void sheetArrivesInTheMaildir()
    {
        QFETCH(QString, listener);
        QVERIFY(peer_->trust(true));
        const qsizetype before = peer_->delivered(kManager).size();
        SheetSending sent;
        sendSheet(peer_->server(listener), sent);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sent.boxes,
                 QStringList{QStringLiteral("El envío de la Hoja Expte.: %1\nse realizado con exito.").arg(sent.expediente)});
        QCOMPARE(sent.enviado, QStringLiteral("S"));
        QVERIFY2(deliveredAfter(before), qPrintable(peer_->log()));

        const ReadMessage read = testing::readMessage(peer_->delivered(kManager).value(before));
        QVERIFY(read.parsed);
        QCOMPARE(read.subject, QStringLiteral("VoltaneraIEE - Hoja Expte.:  ") + sent.expediente);
        QCOMPARE(read.toAddress, kManager);
        QCOMPARE(read.toName, QStringLiteral("LAFUENTE GIMÉNEZ, PILAR"));
        QCOMPARE(read.fromName, QStringLiteral("INSTALACIONES ELÉCTRICAS MONCAYO, S.L."));
        QCOMPARE(header(read, QStringLiteral("Delivered-To")), kManager);
        const QString received = header(read, QStringLiteral("Received"));
        QVERIFY2(received.contains(QStringLiteral("(Authenticated sender: ") + kUser + QLatin1Char(')')),
                 qPrintable(received));
        QVERIFY2(received.contains(QLatin1String("(using TLS")) && received.contains(QLatin1String("with ESMTPSA")),
                 qPrintable(received));
        QVERIFY(read.bodyLines().contains(QStringLiteral("Observaciones del gestor: ")));

        QVERIFY(!read.attachments.isEmpty());
        const ReadMessage::Part &sheet = read.attachments.last();
        QCOMPARE(sheet.name, QStringLiteral("Exp") + sent.expediente + QStringLiteral(".pdf"));
        QCOMPARE(sheet.contentType, QStringLiteral("application/pdf"));
        QCOMPARE(sheet.contents, sent.pdf);
        // The proof kept beside the sheet: one copy is the message as it went
        // out, which postfix delivered under the headers it put on top (the
        // Maildir keeps its lines with LF), and the sending log's last line
        // holds postfix's acceptance, with the queue id the message arrived
        // under.
        const auto lines = [](QByteArray bytes) { return bytes.replace("\r\n", "\n"); };
        const QByteArray delivered = lines(peer_->delivered(kManager).value(before));
        QDir folder(impresos_.path());
        bool copyFound = false;
        for (const QString &name : folder.entryList({QStringLiteral("Exp*.eml")}, QDir::Files)) {
            QFile copy(folder.filePath(name));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            const QByteArray sentBytes = copy.readAll();
            copyFound = copyFound || (sentBytes.size() > 100 && delivered.endsWith(lines(sentBytes)));
        }
        QVERIFY2(copyFound, qPrintable(folder.entryList().join(QLatin1Char(' '))));
        const QRegularExpressionMatch queued =
            QRegularExpression(QStringLiteral("with ESMTPSA id ([0-9A-Za-z]+)")).match(received);
        QVERIFY2(queued.hasMatch(), qPrintable(received));
        QFile log(folder.filePath(QStringLiteral("Envios.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString lastLine = QString::fromUtf8(log.readAll()).trimmed().section(QLatin1Char('\n'), -1);
        QVERIFY2(lastLine.contains(sent.expediente) && lastLine.contains(kManager) &&
                     lastLine.contains(QStringLiteral("queued as ") + queued.captured(1)),
                 qPrintable(lastLine));

        // The manager opens it.
        QTemporaryDir opened;
        const QString path = testing::writeFile(opened, sheet.name, sheet.contents);
        QVERIFY(testing::pdfPages(path) >= 1);
        QVERIFY(testing::pdfText(path).contains(sent.expediente));
    }

    // The dialogue itself, as postfix and Dovecot see it: the mechanism
    // chosen, the refusals, a greeting name postfix accepts.
    void dialogues_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("error");      // empty: delivered; "…" at the end: the error begins so
        QTest::addColumn<QStringList>("session"); // what postfix logs of the session: each there, or "!" absent
        QTest::addColumn<QString>("mechanism");   // the one Dovecot logged in with
        QTest::newRow("as 587: STARTTLS, then AUTH LOGIN")
            << "submission" << kPassword << kManager << QString()
            << QStringList{"starttls=1", "auth=1", "mail=1", "rcpt=1", "data=1"} << "LOGIN";
        QTest::newRow("as 465: TLS, then AUTH LOGIN")
            << "smtps" << kPassword << kManager << QString() << QStringList{"!starttls", "auth=1", "data=1"} << "LOGIN";
        QTest::newRow("STARTTLS offered on another port, AUTH PLAIN the only one")
            << "plain-only" << kPassword << kManager << QString() << QStringList{"starttls=1", "auth=1", "data=1"}
            << "PLAIN";
        QTest::newRow("wrong password")
            << "submission" << "otra" << kManager
            << "El servidor de correo ha rechazado AUTH LOGIN: 535 5.7.8 Error: authentication failed:…"
            << QStringList{"auth=0/1", "!mail="} << QString();
        QTest::newRow("unknown recipient")
            << "submission" << kPassword << kNobody
            << "El servidor de correo ha rechazado RCPT TO: 550 5.1.1 <nadie@voltanera.example.com>: Recipient "
               "address rejected: User unknown in virtual mailbox table"
            << QStringList{"auth=1", "mail=1", "rcpt=0/1", "!data="} << QString();
        QTest::newRow("no mechanism spoken: CRAM-MD5 only")
            << "cram-only" << kPassword << kManager << kNoMechanism << QStringList{"starttls=1", "!auth=", "!mail="}
            << QString();
    }

    void dialogues()
    {
        QFETCH(QString, listener);
        QFETCH(QString, password);
        QFETCH(QString, recipient);
        QFETCH(QString, error);
        QFETCH(QStringList, session);
        QFETCH(QString, mechanism);
        QVERIFY(peer_->trust(true));
        const qsizetype sessions = sessionsEnded();
        const qsizetype delivered = peer_->delivered(kManager).size();
        mail::Message message;
        message.from = {QStringLiteral("Instalaciones Moncayo"), kFrom};
        message.to = {QStringLiteral("Pilar"), recipient};
        message.subject = QStringLiteral("Prueba por %1").arg(listener);
        message.body = {QStringLiteral("Línea única")};
        const QByteArray mime = mail::composeMessage(message, QDateTime::currentDateTime());

        mail::SmtpClient client;
        const QString seen = testing::refusal([&] {
            client.open(*mail::parseEndpoint(peer_->server(listener)));
            client.login(kUser, [&] { return password; });
            client.send(kFrom, recipient, mime);
        });
        client.close();
        if (error.endsWith(QChar(0x2026)))
            QVERIFY2(seen.startsWith(error.chopped(1)), qPrintable(seen));
        else
            QCOMPARE(seen, error);

        const QString logged = sessionAfter(sessions);
        for (const QString &part : session) {
            if (part.startsWith(QLatin1Char('!')))
                QVERIFY2(!logged.contains(part.mid(1)), qPrintable(logged));
            else
                QVERIFY2(logged.contains(part), qPrintable(logged));
        }
        if (!error.isEmpty()) {
            QCOMPARE(peer_->delivered(kManager).size(), delivered);
            return;
        }
        QVERIFY2(deliveredAfter(delivered), qPrintable(peer_->log()));
        QVERIFY(peer_->log().contains(QStringLiteral("sasl_method=%1, sasl_username=%2").arg(mechanism, kUser)));
        const ReadMessage read = testing::readMessage(peer_->delivered(kManager).value(delivered));
        QCOMPARE(read.subject, message.subject);
        QCOMPARE(read.bodyLines(), message.body);
        // The greeting postfix took (it refuses a name that is not fully
        // qualified) is the one the client gives.
        const QString name = mail::SmtpClient::greetingName(QHostInfo::localHostName(), QHostInfo::localDomainName(),
                                                            QHostAddress(QHostAddress::LocalHost));
        const QString received = header(read, QStringLiteral("Received"));
        QVERIFY2(received.startsWith(QStringLiteral("from ") + name + QLatin1Char(' ')), qPrintable(received));
    }
};

QTEST_MAIN(MailPostfixTest)
#include "tst_mail_postfix.moc"
