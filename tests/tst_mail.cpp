// The mail layer on its own: the server setting, the reply reader, the data
// block, the MIME message read back by a mail parser, and the SMTP dialogue
// with a real server (aiosmtpd, under TLS from a throw-away authority) and
// with a scripted one for the refusals a real server will not make.
#include "platform/Error.h"
#include "platform/mail/Endpoint.h"
#include "platform/mail/MimeMessage.h"
#include "platform/mail/SmtpClient.h"
#include "platform/mail/SmtpReply.h"
#include "tests/support/MimeReader.h"
#include "tests/support/ScriptedSmtpPeer.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/TempFiles.h"

#include <QDir>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testing::ReadMessage;
using testing::ScriptedSmtpPeer;
using testing::SmtpPeer;

// Makes the enum a type QVariant can hold, which the tls column of endpoints_data and its QFETCH
// rely on.
Q_DECLARE_METATYPE(mail::Tls)

namespace {

const QString kUser = QStringLiteral("instalador@moncayo.example");
// Accents and blanks in the password mean that a client encoding it as anything but UTF-8, or
// cutting it at a blank, fails the comparison with what the server received.
const QString kPassword = QStringLiteral("Clave del año ñ 2026");

// Runs the operation and hands back the message of the platform::Error it throws, or an empty
// string when it finishes. Tests can therefore compare with an empty string to assert success.
// Exceptions of other types are not caught here.
template <typename Operation>
QString failure(Operation &&operation)
{
    try {
        operation();
    } catch (const platform::Error &error) {
        return error.message();
    }
    return {};
}

// The limits of the mail layer, put back at the end of a test.
struct LimitsKept {
    // The copy is taken on construction and written back by the destructor, so the limits also
    // return when a failed QCOMPARE leaves the test early. Without it a shortened timeout would
    // carry over into the tests that follow, since mail::limits() is shared.
    mail::Limits saved = mail::limits();
    ~LimitsKept() { mail::limits() = saved; }
};

const QString kNoMechanism = QStringLiteral(
    "El servidor de correo no ofrece un método de autenticación admitido (LOGIN o PLAIN); no se ha enviado nada");

// The name this computer greets a server on 127.0.0.1 with.
QString localGreeting()
{
    // Computed and not written out, because the host and domain names vary from machine to
    // machine; the rows of greetingName_data pin down the function itself. The peers are reached
    // on the loopback, hence the address given.
    return mail::SmtpClient::greetingName(QHostInfo::localHostName(), QHostInfo::localDomainName(),
                                          QHostAddress(QHostAddress::LocalHost));
}

// A small message with awkward pieces: a comma inside the recipient's name, which unquoted would
// split the address in two, a body line starting with a dot, an empty line, and accents in the
// text. Tests that need something else change single fields of a fresh copy.
mail::Message plainMessage()
{
    mail::Message message;
    message.from = {QStringLiteral("Instalaciones Moncayo"), QStringLiteral("oficina@moncayo.example")};
    message.to = {QStringLiteral("Lafuente Giménez, Pilar"), QStringLiteral("pilar@voltanera.example")};
    message.subject = QStringLiteral("Prueba");
    message.body = {QStringLiteral("Primera línea"), QStringLiteral(".empieza por punto"), QString(),
                    QStringLiteral("Última")};
    return message;
}

} // namespace

// Goes from the parts to the whole: the server setting, replies, framing and composition first,
// then full sessions. One SmtpPeer serves the whole class and keeps what it has received, so tests
// note the count first and look for one more, or none. A ScriptedSmtpPeer is made afresh where a
// test needs given replies or the exact list of commands. mail::limits() is shared state:
// initTestCase sets it, and LimitsKept guards the tests that alter it later.
class MailTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SmtpPeer> peer_;

private slots:
    void initTestCase()
    {
        // Started before the limits are set, because its authority is what extraAuthorities gets;
        // the listeners under TLS depend on that to pass the certificate check.
        peer_ = std::make_unique<SmtpPeer>(kUser, kPassword);
        QVERIFY2(peer_->started(), "the aiosmtpd peer did not start");
        mail::limits().extraAuthorities = peer_->authority();
        // A peer that stops answering fails the test in seconds, not minutes.
        mail::limits().replyMs = 20000;
        mail::limits().dataEndMs = 20000;
        // An empty authority would otherwise surface later as puzzling certificate errors; a
        // failure here stops the rest of the class.
        QVERIFY(!mail::limits().extraAuthorities.isEmpty());
    }

    void endpoints_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<mail::Tls>("tls");
        // With no port written the result is 25, and TLS is used if the server offers it. The port
        // decides the mode: 587 makes STARTTLS compulsory, 465 starts under TLS, and 2525 behaves
        // like 25.
        QTest::newRow("bare name") << "smtp.example.com" << true << "smtp.example.com" << 25 << mail::Tls::WhenOffered;
        QTest::newRow("blanks around") << " smtp.example.com " << true << "smtp.example.com" << 25
                                       << mail::Tls::WhenOffered;
        QTest::newRow("submission") << "smtp.example.com:587" << true << "smtp.example.com" << 587
                                    << mail::Tls::Required;
        QTest::newRow("implicit TLS") << "smtp.example.com:465" << true << "smtp.example.com" << 465
                                      << mail::Tls::Implicit;
        QTest::newRow("other port") << "smtp.example.com:2525" << true << "smtp.example.com" << 2525
                                    << mail::Tls::WhenOffered;
        QTest::newRow("port 25 written") << "10.0.0.5:25" << true << "10.0.0.5" << 25 << mail::Tls::WhenOffered;
        // Brackets set the address apart from the port. Without them, as in the next row, the last
        // group of 2001:db8::1 is part of the address and not port 1.
        QTest::newRow("IPv6 with port") << "[2001:db8::1]:587" << true << "2001:db8::1" << 587 << mail::Tls::Required;
        QTest::newRow("bare IPv6") << "2001:db8::1" << true << "2001:db8::1" << 25 << mail::Tls::WhenOffered;
        // The host, port and mode after false are fillers: the test returns before fetching them.
        // 0 and 70000 fall outside 1 to 65535; cut to 16 bits, 70000 would pass as port 4464.
        QTest::newRow("port zero") << "smtp.example.com:0" << false << "" << 0 << mail::Tls::WhenOffered;
        QTest::newRow("port too big") << "smtp.example.com:70000" << false << "" << 0 << mail::Tls::WhenOffered;
        QTest::newRow("port not a number") << "smtp.example.com:smtp" << false << "" << 0 << mail::Tls::WhenOffered;
        QTest::newRow("no host") << ":587" << false << "" << 0 << mail::Tls::WhenOffered;
        // Blanks around the name are trimmed, but a blank or line break within it makes the whole
        // setting invalid.
        QTest::newRow("blank inside") << "smtp example.com" << false << "" << 0 << mail::Tls::WhenOffered;
        QTest::newRow("line break inside") << "smtp.example.com\r\nRSET" << false << "" << 0
                                           << mail::Tls::WhenOffered;
    }

    void endpoints()
    {
        QFETCH(QString, server);
        QFETCH(bool, valid);
        const std::optional<mail::Endpoint> endpoint = mail::parseEndpoint(server);
        QCOMPARE(endpoint.has_value(), valid);
        if (!valid)
            return;
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(mail::Tls, tls);
        QCOMPARE(endpoint->host, host);
        QCOMPARE(int(endpoint->port), port);
        QCOMPARE(endpoint->tls, tls);
    }

    // Replies of several lines are assembled; a line over 16 384 characters,
    // complete or still arriving, is a failure, as is a line without a code.
    void replies()
    {
        mail::ReplyReader reader;
        reader.feed("250-peer.test\r\n250-SIZE 1000\r\n");
        // A hyphen after the code announces more lines, so two such lines make no reply yet and
        // next() returns nothing.
        QVERIFY(!reader.next());
        // One chunk can finish a reply and carry another one whole. next() hands them out singly,
        // in order of arrival: first the three lines of code 250, then 354.
        reader.feed("250 AUTH LOGIN\r\n354 go on\r\n");
        const std::optional<mail::Reply> first = reader.next();
        QVERIFY(first);
        QCOMPARE(first->code, 250);
        QCOMPARE(first->lines, QStringList({"250-peer.test", "250-SIZE 1000", "250 AUTH LOGIN"}));
        QCOMPARE(reader.next()->code, 354);

        mail::ReplyReader longest;
        // The limit counts the code and its blank but not CR LF: 4 + 16380 characters make exactly
        // 16384 and pass.
        longest.feed("250 " + QByteArray(mail::ReplyReader::kMaxLine - 4, 'x') + "\r\n");
        QCOMPARE(longest.next()->lines.first().size(), mail::ReplyReader::kMaxLine);

        const QString tooLong = QStringLiteral(
            "El servidor de correo ha enviado una línea de respuesta de más de 16384 caracteres");
        mail::ReplyReader whole;
        // One character more, 4 + 16381, is refused, and by feed itself, before next() is called.
        QCOMPARE(failure([&] { whole.feed("250 " + QByteArray(mail::ReplyReader::kMaxLine - 3, 'x') + "\r\n"); }),
                 tooLong);
        mail::ReplyReader arriving;
        // No line end has come, yet feed already fails: a server that does not end its line cannot
        // make the reader collect text without limit.
        QCOMPARE(failure([&] { arriving.feed("250 " + QByteArray(mail::ReplyReader::kMaxLine, 'x')); }), tooLong);
        mail::ReplyReader malformed;
        QCOMPARE(failure([&] { malformed.feed("hello\r\n"); }),
                 QStringLiteral("Respuesta del servidor de correo no válida: hello"));
    }

    void dataBlock_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("wire");
        // The expected form ends in a line holding a lone dot, which closes DATA. A message that
        // already ends in CR LF gets no extra line end before it.
        QTest::newRow("CRLF kept") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n.\r\n");
        QTest::newRow("bare LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n.\r\n");
        // A lone CR counts as a line end, and the missing one at the end is added: a, CR, b
        // becomes two full lines.
        QTest::newRow("bare CR") << QByteArray("a\rb") << QByteArray("a\r\nb\r\n.\r\n");
        QTest::newRow("no final line end") << QByteArray("a") << QByteArray("a\r\n.\r\n");
        // A dot is doubled at the start of a line, the first line of the message included,
        // whatever follows it: ..b becomes ...b. The dot of c. stays single because it does not
        // open its line.
        QTest::newRow("leading dot") << QByteArray(".a\r\n..b\r\nc.\r\n")
                                     << QByteArray("..a\r\n...b\r\nc.\r\n.\r\n");
        // Sent as it stands, this line would end the message after x and leave y to be read as a
        // command.
        QTest::newRow("a lone dot line") << QByteArray("x\r\n.\r\ny\r\n") << QByteArray("x\r\n..\r\ny\r\n.\r\n");
    }

    void dataBlock()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, wire);
        QCOMPARE(mail::SmtpClient::dataBlock(message), wire);
    }

    // Names, subject and file names outside ASCII come back as written; the
    // text is UTF-8 in a 7-bit encoding, the files base64 with their type
    // guessed from the name; Date and Message-ID are there.
    void composedMessageReadsBack()
    {
        QTemporaryDir dir;
        const QByteArray pdf("%PDF-1.4\n\x01\x02\xff binary\r\n.\r\n", 26);
        mail::Message message = plainMessage();
        message.subject = QStringLiteral("VoltaneraIEE - Hoja Expte.:  2601000450 (Señal)");
        message.attachments = {{testing::writeFile(dir, QStringLiteral("a.pdf"), pdf), QStringLiteral("año plano.pdf")},
                               {testing::writeFile(dir, QStringLiteral("b.txt"), "notas\n"), QStringLiteral("b.txt")}};
        // Fixed, so that the Date header can be checked to the second. The comparison below leaves
        // out the zone, which depends on where the test runs.
        const QDateTime when(QDate(2026, 12, 14), QTime(11, 30, 5));
        const QByteArray mime = mail::composeMessage(message, when);

        const ReadMessage read = testing::readMessage(mime);
        QVERIFY(read.parsed);
        QCOMPARE(read.fromName, message.from.name);
        QCOMPARE(read.fromAddress, message.from.address);
        QCOMPARE(read.toName, message.to.name);
        QCOMPARE(read.toAddress, message.to.address);
        QCOMPARE(read.subject, message.subject);
        QCOMPARE(read.bodyLines(), message.body);
        QVERIFY2(read.textEncoding == QLatin1String("quoted-printable") ||
                     read.textEncoding == QLatin1String("base64"),
                 qPrintable(read.textEncoding));
        QVERIFY(read.header(QStringLiteral("Content-Type")).startsWith(QLatin1String("multipart/mixed")));
        QCOMPARE(read.attachments.size(), 2);
        QCOMPARE(read.attachments[0].name, QStringLiteral("año plano.pdf"));
        QCOMPARE(read.attachments[0].contentType, QStringLiteral("application/pdf"));
        QCOMPARE(read.attachments[0].encoding, QStringLiteral("base64"));
        QCOMPARE(read.attachments[0].contents, pdf);
        QCOMPARE(read.attachments[1].contentType, QStringLiteral("text/plain"));
        QCOMPARE(read.attachments[1].contents, QByteArray("notas\n"));
        QVERIFY(read.date.contains(QLatin1String("14 Dec 2026 11:30:05")));
        QVERIFY(read.messageId.endsWith(QLatin1String("@moncayo.example")));
        // As encoded words and RFC 2231 parameters, never raw 8-bit headers.
        QVERIFY(mime.left(mime.indexOf("\r\n\r\n")).contains("=?"));
        // UTF-8 whatever the name's letters, in both forms.
        QVERIFY(mime.contains("filename*=UTF-8''a%C3%B1o%20plano.pdf"));
        // Byte for byte: ñ is C3 B1 in UTF-8, the blank is written as an underscore and the dot as
        // =2E.
        QVERIFY(mime.contains("name=\"=?UTF-8?Q?a=C3=B1o_plano=2Epdf?=\""));
        // Compared as unsigned char, since where char is signed a byte above 127 would be negative
        // and pass as less than 128.
        for (const char c : mime)
            QVERIFY(static_cast<unsigned char>(c) < 128);
        // CRLF line ends throughout.
        QVERIFY(!QByteArray(mime).replace("\r\n", "").contains('\n'));
    }

    // A file name with accents, signs and letters from other scripts comes
    // back exactly from the mail readers people use: Python's email (strict),
    // ripmime, and munpack (which decodes no encoded form: it keeps the name's
    // encoded words, with its own replacement for the characters it will not
    // write, here '?' for '?').
    void attachmentNameEveryReaderDecodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("accents and guillemets") << QStringLiteral("Plano de situación Ñ «Peñón».pdf");
        // (ripmime keeps at most 127 bytes of a name.)
        QTest::newRow("long, cut into sections")
            << QStringLiteral("Plano de situación de la instalación eléctrica, Ñ «Peñón», portal 3, 4.º izq. (año 2026).pdf");
        // The camera takes a surrogate pair in QString and four bytes in UTF-8, so cutting the
        // name into sections must not split it. The equals sign, semicolon, percent sign and
        // brackets mean something in header syntax and have to come through as part of the name.
        QTest::newRow("outside the BMP") << QStringLiteral("Foto 📷 配電盤 ü (1+1=2; 50%).pdf");
    }

    // Composes one message and gives it to four readers: the tests' own, Python over standard
    // input, and ripmime and munpack from a file. The machine needs /usr/bin/python3, ripmime and
    // munpack; a missing one fails the test and does not skip it.
    void attachmentNameEveryReaderDecodes()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QByteArray pdf("%PDF-1.4\n\x01\x02\xff contents\n", 23);
        mail::Message message = plainMessage();
        message.attachments = {{testing::writeFile(dir, QStringLiteral("a.pdf"), pdf), name}};
        const QByteArray mime = mail::composeMessage(message, QDateTime::currentDateTime());
        const QString eml = testing::writeFile(dir, QStringLiteral("message.eml"), mime);
        // Every header line within 78 characters, 7-bit.
        for (const QByteArray &line : mime.left(mime.indexOf("\r\n\r\n--")).split('\n'))
            QVERIFY2(line.size() <= 79, line.constData());
        for (const char c : mime)
            QVERIFY(static_cast<unsigned char>(c) < 128);

        // value(0) gives an empty attachment when the list is empty, so a message without one
        // fails the comparison instead of reading past the list.
        QCOMPARE(testing::readMessage(mime).attachments.value(0).name, name);

        // Python: the disposition's RFC 2231 form is read without a defect;
        // the type's `name` (encoded words in quotes, as mail programs write
        // them) decodes to the same name.
        const QString python = QStringLiteral(
            "import email, email.policy, json, sys\n"
            "m = email.message_from_binary_file(sys.stdin.buffer, policy=email.policy.strict)\n"
            "p = list(m.iter_attachments())\n"
            "print(json.dumps({'count': len(p), 'filename': p[0].get_filename(),\n"
            "  'name': p[0]['content-type'].params.get('name'),\n"
            "  'disposition': p[0]['content-disposition'].params.get('filename'),\n"
            "  'defects': [str(d) for d in p[0]['content-disposition'].defects],\n"
            "  'contents': p[0].get_content().hex()}))\n");
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), python});
        reader.write(mime);
        // Python reads its input to the end; with the channel left open it would go on waiting
        // until the 30 seconds are up.
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(30000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QCOMPARE(read.value(QLatin1String("count")).toInt(), 1);
        QCOMPARE(read.value(QLatin1String("filename")).toString(), name);
        QCOMPARE(read.value(QLatin1String("disposition")).toString(), name);
        QCOMPARE(read.value(QLatin1String("name")).toString(), name);
        QCOMPARE(read.value(QLatin1String("defects")).toArray().size(), 0);
        // The contents travel through JSON as hexadecimal, because the file's raw bytes are not
        // valid text.
        QCOMPARE(read.value(QLatin1String("contents")).toString().toLatin1(), pdf.toHex());

        // ripmime writes the file under its name, in UTF-8, once.
        const QString ripped = dir.filePath(QStringLiteral("ripmime"));
        QVERIFY(QDir().mkpath(ripped));
        // execute gives the exit code, or a negative number when the program cannot start or
        // crashes, so 0 covers both its presence and its success.
        QCOMPARE(QProcess::execute(QStringLiteral("ripmime"),
                                   {QStringLiteral("-i"), eml, QStringLiteral("-d"), ripped}),
                 0);
        // The filter sets aside whatever ripmime writes for the other parts. A single match also
        // shows that the two forms of the name, in the type and in the disposition, did not
        // produce two files.
        const QStringList rippedFiles = QDir(ripped).entryList(QDir::Files).filter(QStringLiteral(".pdf"));
        QCOMPARE(rippedFiles, QStringList{name});
        QFile rippedFile(QDir(ripped).filePath(name));
        QVERIFY(rippedFile.open(QIODevice::ReadOnly));
        QCOMPARE(rippedFile.readAll(), pdf);

        // munpack finds the name (before, it fell back to "part2") and keeps
        // every encoded word of it; the fold between two words becomes its
        // replacement characters too.
        const QString unpacked = dir.filePath(QStringLiteral("munpack"));
        QVERIFY(QDir().mkpath(unpacked));
        QCOMPARE(QProcess::execute(QStringLiteral("munpack"), {QStringLiteral("-q"), QStringLiteral("-r"),
                                                               QStringLiteral("?"), QStringLiteral("-C"),
                                                               unpacked, eml}),
                 0);
        // The lookahead drops names ending in .desc, so that a description file written beside the
        // attachment does not count as a second one.
        const QStringList unpackedFiles =
            QDir(unpacked).entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("^(?!.*\\.desc$)")));
        QCOMPARE(unpackedFiles.size(), 1);
        QString words = unpackedFiles.first();
        words.replace(QRegularExpression(QStringLiteral("\\?=\\?+=\\?")), QStringLiteral("?= =?"));
        QCOMPARE(testing::decodedHeaderText(words.toLatin1()), name);
        QFile unpackedFile(QDir(unpacked).filePath(unpackedFiles.first()));
        QVERIFY(unpackedFile.open(QIODevice::ReadOnly));
        QCOMPARE(unpackedFile.readAll(), pdf);
    }

    // A line break in a name, the subject or a file name cannot start a
    // header of its own; an address holding one is refused.
    void lineBreaksInTheDataAddNoHeader()
    {
        QTemporaryDir dir;
        mail::Message message = plainMessage();
        message.from.name = QStringLiteral("Moncayo\r\nBcc: robado@example.com");
        message.to.name = QStringLiteral("Pilar\nX-Injected: 1");
        message.subject = QStringLiteral("Hoja Expte.:  2601\r\n000450\r\nBcc: otro@example.com");
        message.attachments = {{testing::writeFile(dir, QStringLiteral("p.pdf"), "x"),
                                QStringLiteral("plano\r\nContent-Type: text/html.pdf")}};
        const ReadMessage read = testing::readMessage(mail::composeMessage(message, QDateTime::currentDateTime()));
        QVERIFY(read.parsed);
        // Looks at the header lines themselves, since a smuggled header would show up as a line of
        // its own even where the name and subject still read well.
        for (const QString &line : read.headerLines) {
            QVERIFY2(!line.startsWith(QLatin1String("Bcc"), Qt::CaseInsensitive), qPrintable(line));
            QVERIFY2(!line.startsWith(QLatin1String("X-Injected"), Qt::CaseInsensitive), qPrintable(line));
        }
        // CR and LF turn into a blank apiece, so a CR LF leaves two: 2601 and 000450 stand two
        // blanks apart, and the text after the second break stays inside the subject.
        QCOMPARE(read.subject, QStringLiteral("Hoja Expte.:  2601  000450  Bcc: otro@example.com"));
        QCOMPARE(read.fromName, QStringLiteral("Moncayo  Bcc: robado@example.com"));
        QCOMPARE(read.attachments.size(), 1);
        QCOMPARE(read.attachments[0].name, QStringLiteral("plano  Content-Type: text/html.pdf"));

        message = plainMessage();
        // Put into RCPT TO as it stands, this text would close the address and add a second
        // recipient. An address is not repaired as a name is: composing stops with an error.
        message.to.address = QStringLiteral("pilar@voltanera.example>\r\nRCPT TO:<otro@example.com");
        const QString refused = failure([&] { mail::composeMessage(message, QDateTime::currentDateTime()); });
        QVERIFY2(refused.startsWith(QStringLiteral("La dirección de correo electrónico no es válida")),
                 qPrintable(refused));
    }

    void unreadableAttachment()
    {
        mail::Message message = plainMessage();
        // The path to read and the name to show are separate, and the error carries the path. The
        // file is read while composing, so the failure comes before any connection.
        message.attachments = {{QStringLiteral("/no/such/folder/plano.pdf"), QStringLiteral("plano.pdf")}};
        const QString error = failure([&] { mail::composeMessage(message, QDateTime::currentDateTime()); });
        QVERIFY2(error.startsWith(QLatin1String("No se puede leer el fichero adjunto /no/such/folder/plano.pdf")),
                 qPrintable(error));
    }

    // STARTTLS before anything else, the certificate checked against the
    // trusted authority, AUTH LOGIN under TLS with the password, and the
    // message arriving exactly as composed.
    void sendsUnderStartTls()
    {
        const QList<SmtpPeer::Received> before = peer_->received();
        const QByteArray mime = mail::composeMessage(plainMessage(), QDateTime::currentDateTime());
        mail::SmtpClient client;
        client.open(*mail::parseEndpoint(peer_->server(QStringLiteral("starttls"))));
        QVERIFY(client.encrypted());
        int asked = 0;
        // The password comes through a callback, so the client can ask for it at the moment it is
        // needed; the counter shows a single call.
        client.login(kUser, [&] {
            ++asked;
            return kPassword;
        });
        QCOMPARE(asked, 1);
        const mail::Reply accepted =
            client.send(QStringLiteral("oficina@moncayo.example"), QStringLiteral("pilar@voltanera.example"), mime);
        client.close();
        // The server's own acceptance, for the sender's records.
        QCOMPARE(accepted.code, 250);
        QVERIFY2(accepted.text().startsWith(QLatin1String("250 OK queued as ")), qPrintable(accepted.text()));

        const QList<SmtpPeer::Received> after = peer_->received();
        QCOMPARE(after.size(), before.size() + 1);
        const SmtpPeer::Received &got = after.last();
        QCOMPARE(got.meta.value(QStringLiteral("listener")).toString(), QStringLiteral("starttls"));
        QCOMPARE(got.meta.value(QStringLiteral("tls")).toBool(), true);
        QCOMPARE(got.meta.value(QStringLiteral("login")).toString(), kUser);
        QCOMPARE(got.meta.value(QStringLiteral("password")).toString(), kPassword);
        QCOMPARE(got.meta.value(QStringLiteral("mail_from")).toString(), QStringLiteral("oficina@moncayo.example"));
        QCOMPARE(got.meta.value(QStringLiteral("rcpt_tos")).toArray().first().toString(),
                 QStringLiteral("pilar@voltanera.example"));
        QCOMPARE(got.data, mime);
        QCOMPARE(got.meta.value(QStringLiteral("greeting")).toString(), localGreeting());
    }

    void sendsUnderImplicitTls()
    {
        const qsizetype before = peer_->received().size();
        mail::Endpoint endpoint = *mail::parseEndpoint(peer_->server(QStringLiteral("implicit")));
        // The mode would otherwise follow from the peer's port number, so it is set by hand to
        // start under TLS at once.
        endpoint.tls = mail::Tls::Implicit;
        mail::SmtpClient client;
        client.open(endpoint);
        QVERIFY(client.encrypted());
        client.login(kUser, [] { return kPassword; });
        client.send(QStringLiteral("a@moncayo.example"), QStringLiteral("b@voltanera.example"),
                    mail::composeMessage(plainMessage(), QDateTime::currentDateTime()));
        client.close();
        const QList<SmtpPeer::Received> after = peer_->received();
        QCOMPARE(after.size(), before + 1);
        QCOMPARE(after.last().meta.value(QStringLiteral("listener")).toString(), QStringLiteral("implicit"));
        QCOMPARE(after.last().meta.value(QStringLiteral("tls")).toBool(), true);
    }

    // A certificate from an authority nobody trusts ends it before the
    // password is asked for; nothing arrives.
    void untrustedCertificateEndsTheSending()
    {
        const qsizetype before = peer_->received().size();
        mail::SmtpClient client;
        const QString error =
            failure([&] { client.open(*mail::parseEndpoint(peer_->server(QStringLiteral("badcert")))); });
        QVERIFY2(error.startsWith(QLatin1String("El certificado del servidor de correo localhost no es de confianza")),
                 qPrintable(error));
        QVERIFY2(error.endsWith(QStringLiteral("no se ha enviado la contraseña ni el mensaje")), qPrintable(error));
        QVERIFY(!client.isOpen());
        int asked = 0;
        // The client remembers why open failed, and login repeats that reason after its own words.
        // The comma expression counts the call and yields the password; a counter still at 0 shows
        // that the callback did not run.
        const QString login = failure([&] { client.login(kUser, [&] { return ++asked, kPassword; }); });
        QCOMPARE(login, QStringLiteral("No hay conexión con el servidor de correo: ") + error);
        QCOMPARE(asked, 0);
        QCOMPARE(peer_->received().size(), before);
    }

    // Without STARTTLS on offer: in clear where the server decides (port 25
    // and others); refused before anything is sent where TLS is required.
    void serverWithoutTls()
    {
        const qsizetype before = peer_->received().size();
        mail::Endpoint endpoint = *mail::parseEndpoint(peer_->server(QStringLiteral("plain")));
        // Guards the premise: a peer on port 587 or 465 would get another mode, and the first half
        // would test something else.
        QCOMPARE(endpoint.tls, mail::Tls::WhenOffered);
        mail::SmtpClient clear;
        clear.open(endpoint);
        QVERIFY(!clear.encrypted());
        clear.send(QStringLiteral("a@moncayo.example"), QStringLiteral("b@voltanera.example"),
                   mail::composeMessage(plainMessage(), QDateTime::currentDateTime()));
        clear.close();
        QCOMPARE(peer_->received().size(), before + 1);
        QCOMPARE(peer_->received().last().meta.value(QStringLiteral("tls")).toBool(), false);

        // Set by hand to stand for port 587 without needing a listener there; the message names
        // the port in use.
        endpoint.tls = mail::Tls::Required;
        mail::SmtpClient required;
        QCOMPARE(failure([&] { required.open(endpoint); }),
                 QStringLiteral("El servidor de correo no ofrece STARTTLS, necesario en el puerto %1; no se ha "
                                "enviado nada")
                     .arg(endpoint.port));
        QCOMPARE(peer_->received().size(), before + 1);
    }

    // A password goes only under TLS. The real server's "plain" listener
    // offers AUTH LOGIN without STARTTLS, as any server does to a client
    // whose STARTTLS someone on the way has stripped: standing for a distant
    // server, it gets no AUTH and the password is never asked for (the
    // message sent after shows the session unauthenticated); as what it is,
    // a server on the loopback, it is the exception and gets the login.
    void passwordOnlyUnderTls_data()
    {
        QTest::addColumn<bool>("loopbackException");
        QTest::newRow("distant server") << false;
        QTest::newRow("server on the loopback") << true;
    }

    void passwordOnlyUnderTls()
    {
        QFETCH(bool, loopbackException);
        LimitsKept kept;
        // The peer is on this computer in both rows. Switching the exception off makes the client
        // treat it like a distant server.
        mail::limits().clearAuthOnLoopback = loopbackException;
        const qsizetype before = peer_->received().size();
        mail::Endpoint endpoint = *mail::parseEndpoint(peer_->server(QStringLiteral("plain")));
        QCOMPARE(endpoint.tls, mail::Tls::WhenOffered);
        mail::SmtpClient client;
        client.open(endpoint);
        QVERIFY(!client.encrypted());
        // Shows that LOGIN is on offer in clear, so a refusal below comes from the missing TLS and
        // not from a missing mechanism.
        QVERIFY(client.offersAuth(QStringLiteral("LOGIN")));
        int asked = 0;
        const QString error = failure([&] { client.login(kUser, [&] { return ++asked, kPassword; }); });
        // A refused login leaves the connection usable, so the message still goes out and the
        // peer's record can show the session's state.
        client.send(QStringLiteral("a@moncayo.example"), QStringLiteral("b@voltanera.example"),
                    mail::composeMessage(plainMessage(), QDateTime::currentDateTime()));
        client.close();
        const QList<SmtpPeer::Received> after = peer_->received();
        QCOMPARE(after.size(), before + 1);
        const QJsonObject meta = after.last().meta;
        QCOMPARE(meta.value(QStringLiteral("tls")).toBool(), false);
        if (loopbackException) {
            QCOMPARE(error, QString());
            QCOMPARE(asked, 1);
            QCOMPARE(meta.value(QStringLiteral("login")).toString(), kUser);
        } else {
            QCOMPARE(error, QStringLiteral("El servidor de correo no ofrece STARTTLS en el puerto %1 y la contraseña "
                                           "no se envía sin cifrar; escriba el servidor con el puerto 587 (STARTTLS) "
                                           "o 465 (TLS); no se ha enviado nada")
                                .arg(endpoint.port));
            QCOMPARE(asked, 0);
            // isNull is false for a key that is absent, so the peer has to record login and
            // password as explicit nulls.
            QVERIFY(meta.value(QStringLiteral("login")).isNull());
            QVERIFY(meta.value(QStringLiteral("password")).isNull());
        }
    }

    // Where STARTTLS is on offer, the exception changes nothing: AUTH goes
    // under TLS, to a distant server as to a local one.
    void passwordUnderStartTlsWhenDistant()
    {
        LimitsKept kept;
        mail::limits().clearAuthOnLoopback = false;
        const qsizetype before = peer_->received().size();
        mail::SmtpClient client;
        client.open(*mail::parseEndpoint(peer_->server(QStringLiteral("starttls"))));
        QVERIFY(client.encrypted());
        client.login(kUser, [] { return kPassword; });
        client.send(QStringLiteral("a@moncayo.example"), QStringLiteral("b@voltanera.example"),
                    mail::composeMessage(plainMessage(), QDateTime::currentDateTime()));
        client.close();
        QCOMPARE(peer_->received().size(), before + 1);
        QCOMPARE(peer_->received().last().meta.value(QStringLiteral("password")).toString(), kPassword);
    }

    // The name of EHLO: the fully qualified one, completed by the domain
    // name when the host name has no dot; else the address literal.
    void greetingName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("name");
        QTest::newRow("host and domain") << "pc-ana" << "moncayo.example" << "192.0.2.5" << "pc-ana.moncayo.example";
        // A dot in the host name makes it complete, and the domain is not appended.
        QTest::newRow("host fully qualified") << "pc.moncayo.example" << "otro.example" << "192.0.2.5"
                                              << "pc.moncayo.example";
        QTest::newRow("domain with final dot") << "pc" << "moncayo.example." << "192.0.2.5" << "pc.moncayo.example";
        QTest::newRow("bare host name") << "vm" << "" << "192.0.2.5" << "[192.0.2.5]";
        QTest::newRow("no name at all") << "" << "" << "127.0.0.1" << "[127.0.0.1]";
        // An underscore is not allowed in a host name, and in the next row a last label of digits
        // would look like part of an address; both fall back to the address literal.
        QTest::newRow("not a domain name") << "pc_ana" << "moncayo.example" << "192.0.2.5" << "[192.0.2.5]";
        QTest::newRow("digits only at the end") << "10.0" << "" << "192.0.2.5" << "[192.0.2.5]";
        QTest::newRow("IPv6") << "vm" << "" << "2001:db8::5" << "[IPv6:2001:db8::5]";
        QTest::newRow("IPv6 with a scope") << "vm" << "" << "fe80::1%lo" << "[IPv6:fe80::1]";
        QTest::newRow("IPv4 mapped to IPv6") << "vm" << "" << "::ffff:192.0.2.5" << "[192.0.2.5]";
    }

    void greetingName()
    {
        QFETCH(QString, host);
        QFETCH(QString, domain);
        QFETCH(QString, local);
        QFETCH(QString, name);
        QCOMPARE(mail::SmtpClient::greetingName(host, domain, QHostAddress(local)), name);
    }

    // The order of the dialogue: EHLO with the local name, AUTH LOGIN with
    // user and password in base64, RSET, MAIL FROM, RCPT TO, DATA (stuffed),
    // QUIT.
    void dialogueInOrder()
    {
        ScriptedSmtpPeer peer;
        mail::SmtpClient client;
        client.open(*mail::parseEndpoint(peer.server()));
        client.login(QStringLiteral("ana"), [] { return QStringLiteral("sésamo"); });
        // A reply of several lines is kept whole.
        peer.replies.insert(".", "250-2.0.0 Ok\r\n250 2.0.0 queued as 4F2A91C03B\r\n");
        const mail::Reply accepted =
            client.send(QStringLiteral("a@x.example"), QStringLiteral("b@y.example"), ".una\r\n..dos\r\ntres");
        client.close();
        QCOMPARE(accepted.text(), QStringLiteral("250-2.0.0 Ok 250 2.0.0 queued as 4F2A91C03B"));
        // The peer lives in this same process and may read QUIT after close has returned;
        // QTRY_VERIFY keeps processing events until it arrives.
        QTRY_VERIFY(peer.commands.contains("QUIT"));
        // EHLO, AUTH LOGIN, two lines of credentials, RSET, MAIL FROM, RCPT TO, DATA and QUIT make
        // nine, so an extra command fails here.
        QCOMPARE(peer.commands.size(), 9);
        QCOMPARE(peer.commands[0], "EHLO " + localGreeting().toLatin1());
        QCOMPARE(peer.commands.mid(1), QList<QByteArray>({"AUTH LOGIN", QByteArray("ana").toBase64(),
                                                           QStringLiteral("sésamo").toUtf8().toBase64(), "RSET",
                                                           "MAIL FROM:<a@x.example>", "RCPT TO:<b@y.example>", "DATA",
                                                           "QUIT"}));
        // The peer keeps the lines as they travelled: the doubled dots are still there, a line end
        // follows tres, and the closing dot is not included.
        QCOMPARE(peer.data, QByteArray("..una\r\n...dos\r\ntres\r\n"));
    }

    // Each refusal of the server ends the step with the server's own reply.
    void refusals_data()
    {
        // The command column names the step that gets the reply: a verb, a dot for the end of the
        // message, or greeting for the server's first line, which no command precedes.
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("greeting") << QByteArray("greeting") << QByteArray("554 5.3.2 no service here\r\n")
                                  << "El servidor de correo ha rechazado la conexión: 554 5.3.2 no service here";
        // HELO is sent after a refused EHLO, so for this row the test makes the peer refuse both.
        QTest::newRow("EHLO and HELO") << QByteArray("HELO") << QByteArray("501 5.5.4 who are you\r\n")
                                       << "El servidor de correo ha rechazado HELO: 501 5.5.4 who are you";
        QTest::newRow("AUTH") << QByteArray("AUTH") << QByteArray("535 5.7.8 Authentication credentials invalid\r\n")
                              << "El servidor de correo ha rechazado AUTH LOGIN: 535 5.7.8 Authentication "
                                 "credentials invalid";
        QTest::newRow("MAIL FROM") << QByteArray("MAIL") << QByteArray("550 5.1.8 sender refused\r\n")
                                   << "El servidor de correo ha rechazado MAIL FROM: 550 5.1.8 sender refused";
        QTest::newRow("RCPT TO") << QByteArray("RCPT")
                                 << QByteArray("550-5.1.1 no such user\r\n550 5.1.1 try another\r\n")
                                 << "El servidor de correo ha rechazado RCPT TO: 550-5.1.1 no such user 550 5.1.1 "
                                    "try another";
        QTest::newRow("DATA") << QByteArray("DATA") << QByteArray("554 5.5.1 no valid recipients\r\n")
                              << "El servidor de correo ha rechazado DATA: 554 5.5.1 no valid recipients";
        QTest::newRow("the message") << QByteArray(".") << QByteArray("552 5.3.4 message too big\r\n")
                                     << "El servidor de correo ha rechazado el mensaje: 552 5.3.4 message too big";
        // The reply reader's limit holds inside a session as well: 4 + 20000 characters go over
        // 16384, and the error speaks of the line, not of MAIL FROM.
        QTest::newRow("reply too long") << QByteArray("MAIL") << QByteArray("250 " + QByteArray(20000, 'x') + "\r\n")
                                        << "El servidor de correo ha enviado una línea de respuesta de más de 16384 "
                                           "caracteres";
    }

    void refusals()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        ScriptedSmtpPeer peer;
        if (command == "greeting")
            peer.greeting = reply;
        else if (command == "HELO")
            peer.replies = {{"EHLO", "502 5.5.2 EHLO not known\r\n"}, {"HELO", reply}};
        else
            peer.replies[command] = reply;
        mail::SmtpClient client;
        // The three steps share one failure call, so the first that throws skips the rest and its
        // message is the one compared.
        const QString seen = failure([&] {
            client.open(*mail::parseEndpoint(peer.server()));
            client.login(QStringLiteral("ana"), [] { return QStringLiteral("x"); });
            client.send(QStringLiteral("a@x.example"), QStringLiteral("b@y.example"), "text");
        });
        client.close();
        QCOMPARE(seen, error);
    }

    // A message to nobody goes nowhere: refused before RSET.
    void noRecipient()
    {
        ScriptedSmtpPeer peer;
        mail::SmtpClient client;
        client.open(*mail::parseEndpoint(peer.server()));
        QCOMPARE(failure([&] { client.send(QStringLiteral("a@x.example"), QString(), "text"); }),
                 QStringLiteral("El mensaje no tiene dirección de destinatario"));
        client.close();
        // In the other sessions send begins with RSET, so its absence shows that the check came
        // before the first command.
        QVERIFY(!peer.commands.contains("RSET"));
        QVERIFY(peer.data.isEmpty());
    }

    // EHLO refused: HELO with the same name follows, and a sending without
    // authentication goes on.
    void heloAfterRefusedEhlo()
    {
        ScriptedSmtpPeer peer;
        peer.replies["EHLO"] = "500 5.5.1 command unrecognized\r\n";
        mail::SmtpClient client;
        client.open(*mail::parseEndpoint(peer.server()));
        client.send(QStringLiteral("a@x.example"), QStringLiteral("b@y.example"), "text");
        client.close();
        // value(1) is the second command, after the refused EHLO, and gives an empty array when
        // there is none. No login was called, so RSET comes next.
        QCOMPARE(peer.commands.value(1), "HELO " + localGreeting().toLatin1());
        QCOMPARE(peer.commands.value(2), QByteArray("RSET"));
        QCOMPARE(peer.data, QByteArray("text\r\n"));
    }

    // Authentication asked is authentication done: LOGIN where listed, else
    // PLAIN (no authorization identity); a server that lists neither (or no
    // AUTH, or answers HELO only) gets no password and no MAIL FROM.
    void mechanisms_data()
    {
        const QByteArray user = QByteArray("ana").toBase64();
        const QByteArray password = QStringLiteral("sésamo").toUtf8().toBase64();
        // RFC 4616: authorization identity (none), NUL, user, NUL, password.
        const QByteArray plain = "AUTH PLAIN " + (QByteArray("\0ana\0", 5) + QStringLiteral("sésamo").toUtf8()).toBase64();
        // What follows a successful login, up to close. The rows that expect an error have QUIT
        // alone, because close still takes leave of the server.
        const QList<QByteArray> sending = {"RSET", "MAIL FROM:<a@x.example>", "RCPT TO:<b@y.example>", "DATA", "QUIT"};
        QTest::addColumn<QByteArray>("ehlo"); // empty: EHLO refused
        QTest::addColumn<QList<QByteArray>>("commands"); // after the greeting
        QTest::addColumn<QString>("error");
        // PLAIN comes first in the server's list and LOGIN is taken all the same: the client's
        // preference decides, not the order offered.
        QTest::newRow("LOGIN and PLAIN: LOGIN") << QByteArray("250-scripted\r\n250 AUTH PLAIN LOGIN\r\n")
                                                << QList<QByteArray>{"AUTH LOGIN", user, password} + sending << QString();
        QTest::newRow("AUTH=LOGIN, the old form") << QByteArray("250-scripted\r\n250 AUTH=LOGIN\r\n")
                                                  << QList<QByteArray>{"AUTH LOGIN", user, password} + sending
                                                  << QString();
        // AUTH sits in a middle line here, and CRAM-MD5 is passed over. PLAIN sends its
        // credentials on the AUTH line itself, so there are no separate lines for user and
        // password.
        QTest::newRow("PLAIN without LOGIN") << QByteArray("250-scripted\r\n250-AUTH PLAIN CRAM-MD5\r\n250 8BITMIME\r\n")
                                             << QList<QByteArray>{plain} + sending << QString();
        QTest::newRow("neither LOGIN nor PLAIN")
            << QByteArray("250-scripted\r\n250 AUTH CRAM-MD5 XOAUTH2\r\n") << QList<QByteArray>{"QUIT"} << kNoMechanism;
        QTest::newRow("no AUTH at all") << QByteArray("250-scripted\r\n250 8BITMIME\r\n") << QList<QByteArray>{"QUIT"}
                                        << kNoMechanism;
        QTest::newRow("HELO only") << QByteArray() << QList<QByteArray>{"QUIT"} << kNoMechanism;
    }

    void mechanisms()
    {
        QFETCH(QByteArray, ehlo);
        QFETCH(QList<QByteArray>, commands);
        QFETCH(QString, error);
        ScriptedSmtpPeer peer;
        if (ehlo.isEmpty())
            peer.replies["EHLO"] = "500 5.5.1 command unrecognized\r\n";
        else
            peer.ehlo = ehlo;
        mail::SmtpClient client;
        client.open(*mail::parseEndpoint(peer.server()));
        int asked = 0;
        // login throws when no mechanism fits, so send is not reached and neither RSET nor MAIL
        // FROM appears.
        QCOMPARE(failure([&] {
                     client.login(QStringLiteral("ana"), [&] { return ++asked, QStringLiteral("sésamo"); });
                     client.send(QStringLiteral("a@x.example"), QStringLiteral("b@y.example"), "text");
                 }),
                 error);
        client.close();
        QTRY_VERIFY(peer.commands.contains("QUIT"));
        QList<QByteArray> seen = peer.commands;
        // The greeting lines vary with the computer and with the row, so they are removed before
        // the comparison.
        seen.removeIf([](const QByteArray &line) { return line.startsWith("EHLO ") || line.startsWith("HELO "); });
        QCOMPARE(seen, commands);
        QCOMPARE(asked, error.isEmpty() ? 1 : 0);
    }

    // A server that accepts the connection and never answers ends the
    // sending at the reply limit (shortened here), without QUIT.
    void silentServer()
    {
        LimitsKept kept;
        // The 300 ms show up as 1 segundos in the message, so the figure is rounded up to whole
        // seconds.
        mail::limits().replyMs = 300;
        ScriptedSmtpPeer peer;
        peer.greeting.clear();
        mail::SmtpClient client;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failure([&] { client.open(*mail::parseEndpoint(peer.server())); }),
                 QStringLiteral("El servidor de correo no ha respondido en 1 segundos"));
        // Five seconds leave room for a slow machine and are still under the 20 set in
        // initTestCase, so the shortened limit must be the one that acted.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!peer.commands.contains("QUIT"));

        // The end of DATA has its own, longer limit.
        mail::limits().replyMs = 5000;
        // With 5000 ms for ordinary replies and 300 for the end of the message, a reported wait of
        // 1 second has to come from this limit.
        mail::limits().dataEndMs = 300;
        ScriptedSmtpPeer slow;
        // An empty reply keeps the peer silent after the final dot, once it has answered the steps
        // before.
        slow.replies["."] = QByteArray();
        mail::SmtpClient second;
        second.open(*mail::parseEndpoint(slow.server()));
        QCOMPARE(failure([&] {
                     second.send(QStringLiteral("a@x.example"), QStringLiteral("b@y.example"), "text");
                 }),
                 QStringLiteral("El servidor de correo no ha respondido en 1 segundos"));
    }

    void connectionRefused()
    {
        QTcpServer closed;
        // Port 0 lets the system pick a free one. Listening and then closing gives a number on
        // which, as a rule, nobody listens, so the connection is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        // Read while still listening, as a closed QTcpServer reports 0.
        const quint16 port = closed.serverPort();
        closed.close();
        mail::SmtpClient client;
        const QString error =
            failure([&] { client.open(*mail::parseEndpoint(QStringLiteral("127.0.0.1:%1").arg(port))); });
        QVERIFY2(error.startsWith(QStringLiteral("No se ha podido conectar con 127.0.0.1, puerto %1: ").arg(port)),
                 qPrintable(error));
        QVERIFY(!client.isOpen());
    }
};

QTEST_MAIN(MailTest)
#include "tst_mail.moc"
