// The e-mail window Femailenviar and the error window Ferror: the sheet of an
// installation of a real database sent through a real SMTP server (aiosmtpd,
// STARTTLS under a throw-away authority) and read back from its mailbox; the
// refusals through a scripted server; what the user sees in every case.
#include "data/SmtpPasswordCipher.h"
#include "platform/Error.h"
#include "platform/mail/MailLimits.h"
#include "platform/ui/Application.h"
#include "sheet/MailboxAnimation.h"
#include "sheet/SheetMessage.h"
#include "sheet/Uemailenviar.h"
#include "sheet/Uerror.h"
#include "tests/support/Layout.h"
#include "tests/support/MimeReader.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ScriptedSmtpPeer.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/TempFiles.h"
#include "tests/support/DatosRules.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using testing::DatosFixture;
using testing::ModalAnswerer;
using testing::ReadMessage;
using testing::ScriptedSmtpPeer;
using testing::Session;
using testing::SmtpPeer;
using testing::stored;

namespace {

// The peer is built with this pair and account() writes it by default, so a login succeeds unless
// a test changes one of the two. The password holds a letter outside ASCII and spaces, which makes
// the comparison in sendsTheSheet check its encoding as well.
const QString kUser = QStringLiteral("oficina@moncayo.example");
const QString kPassword = QStringLiteral("Contraseña del año 2026");
// Names the sheet PDF that Sending writes and fills the expected texts. Several expectations spell
// the same number out in a literal, for example "Exp2601000450.eml", so a change here has to be
// carried over to them.
const QString kExpediente = QStringLiteral("2601000450");
const QString kSinConexion = QStringLiteral("No se ha podido conectar con el servidor de correo: ");
// @PORT is no part of the message: failures() puts in its place the port of the server used, which
// is known only when the test runs.
const QString kNoStartTls =
    QStringLiteral("El servidor de correo no ofrece STARTTLS, necesario en el puerto @PORT; no se ha enviado nada");

using testing::saveScreenshot;

db::Field &field(db::DataSet &dataSet, const char *name) { return dataSet.fieldByName(QLatin1String(name)); }

// The limits of the mail layer, put back at the end of a test.
struct LimitsKept {
    // A copy of the whole structure, taken on construction, so what initTestCase set (the
    // authority, the 20 second waits) comes back too. Declare it before the first change to the
    // limits; otherwise the changed values would be the ones put back and would leak into later
    // tests.
    mail::Limits saved = mail::limits();
    ~LimitsKept() { mail::limits() = saved; }
};

// The program as the sheet routine leaves it before the e-mail window:
// the demo database, DSinstalacion on installation 1 ("2601000450", manager
// "LAFUENTE GIMÉNEZ, PILAR"), the installer's SMTP account, the sheet PDF in
// the Impresos folder.
struct Sending {
    // The members are built in this order and depend on it: d refers to the data module inside f,
    // and session opens the database file that f provides. Moving f below them would use it before
    // it exists.
    DatosFixture f;
    TDatos &d = *f.datos;
    // A second session on the same database, apart from the one behind d. It plays the other
    // workstation: it changes rows behind the program's back and reads back what the program has
    // stored.
    Session session{f.database.path()};
    QTemporaryDir impresos;
    QTemporaryDir files;
    // Holds line feeds and bytes outside ASCII, so comparing the received attachment with it shows
    // whether the contents went through a text conversion on the way.
    QByteArray pdf = QByteArray("%PDF-1.4 hoja ") + kExpediente.toLatin1() + "\n\xe2\x82\xac\n";
    // The Impresos folder the window is given.
    QString folder = impresos.path();

    Sending()
    {
        QVERIFY(f.started);
        standOn(1);
        testing::writeFile(impresos, QStringLiteral("Exp") + kExpediente + QStringLiteral(".pdf"), pdf);
    }

    // The proof of the sendings kept in the folder: the copies (by name) and
    // the log's lines.
    QStringList copies() const
    {
        // Hidden files are listed too, so a leftover .eml file with a leading dot would show up as
        // an unexpected copy instead of going unnoticed.
        return QDir(folder).entryList({QStringLiteral("*.eml")}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList logLines() const
    {
        // A log that does not exist counts as no lines, so the tests of failed sendings can
        // compare with an empty list whether or not the file was ever created.
        QFile log(QDir(folder).filePath(QStringLiteral("Envios.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // The last line feed is cut before splitting: "a\nb\n" would otherwise give three items,
        // the last one empty. An empty text is returned as an empty list because split() would
        // make one empty item of it.
        QString text = QString::fromUtf8(log.readAll());
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    void standOn(int id)
    {
        // Closing and opening again makes the data set read its rows anew, which drops the current
        // position; locate() then finds the installation again. An id that is not there fails the
        // test.
        d.DSinstalacion.close();
        d.DSinstalacion.open();
        QVERIFY(d.DSinstalacion.locate(QStringLiteral("ID"), id));
    }

    // The installer's account, written as the installer window writes it.
    void account(const QString &server, const QString &authentication, const QString &user = kUser,
                 const QString &password = kPassword)
    {
        // Goes through the program's own data set rather than SQL, because the password is to be
        // stored encrypted, as sendsTheSheet checks afterwards. An SQL update of SMTP_CLAVE would
        // store the text exactly as given.
        d.DSinstalador.edit();
        field(d.DSinstalador, "SMTP_SERVIDOR").setValue(server);
        field(d.DSinstalador, "SMTP_AUTENTIFICACION").setValue(authentication);
        // An empty user or password is stored as null, not as an empty text.
        field(d.DSinstalador, "SMTP_USUARIO").setValue(user.isEmpty() ? QVariant() : QVariant(user));
        field(d.DSinstalador, "SMTP_CLAVE").setValue(password.isEmpty() ? QVariant() : QVariant(password));
        d.DSinstalador.post();
    }

    // Another workstation changes the data; this one reads it again.
    void storeAndReread(const QString &sql, const QVariantMap &params = {})
    {
        // The order matters: the change is committed before the data sets are opened again, or
        // they could still read the old rows. The retaining commit leaves the session's
        // transaction usable for the next statement.
        db::executeSql(*session.transaction, sql, params);
        session.transaction->commitRetaining();
        d.DSinstalador.close();
        d.DSinstalador.open();
        d.DSgestores.close();
        d.DSgestores.open();
        // DSinstalacion is still open here on its old rows, so its current ID can be read and
        // handed to standOn(), which reopens it on the same installation. Closing it together with
        // the two above would lose that ID.
        standOn(d.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger());
    }

    // An attached file of installation 1, written into the files folder under
    // `name` (which may hold a "\"), with its note.
    QString attach(int id, const QString &name, const QByteArray &contents, const QVariant &note)
    {
        // The file is written first, since the row stores its full path. The row then goes in
        // through the second session and is read again, so d sees the new attachment at once. The
        // caller chooses the ID, which must not repeat within a test.
        const QString path = testing::writeFile(files, name, contents);
        storeAndReread(QStringLiteral("insert into INSTALACION_ADJUNTOS (ID, INSTALACION, DIRECCION, NOTA) "
                                      "values (:ID, 1, :P, :N)"),
                       {{QStringLiteral("ID"), id}, {QStringLiteral("P"), path}, {QStringLiteral("N"), note}});
        return path;
    }

    // Reads through the second session and not through d, so the answer is what has been stored
    // and committed, not what the program's data set holds in memory.
    QString enviado() { return stored(session, QStringLiteral("select ENVIADO from INSTALACION where ID = 1")).toString(); }
};

// What one sending showed: the boxes in order (message boxes by their text,
// Ferror as "Ferror: " and its detail), and whether the window is gone.
struct Outcome {
    // boxes, titles and markAtEachBox grow together, one entry per box, so the same index speaks
    // of the same box. A modal window that is neither a message box nor a Ferror would add a title
    // and a mark but no text, and the list sizes would differ.
    QStringList boxes;
    bool windowGone = false;
    QStringList titles;
    QString caption; // the e-mail window's
    QStringList markAtEachBox; // ENVIADO as another workstation reads it while each box is shown
};

// Runs the e-mail window as the sheet routine does, answering every box it
// raises; `during` runs once the window is on screen, before its work starts.
Outcome send(Sending &s, const QString &screenshots = {}, const std::function<void(TFemailenviar *)> &during = {})
{
    // The answers are queued first, because showModal() below blocks until the window has closed
    // and the boxes come up inside that call. The results gather in outcome through references
    // held by the two lambdas, which stay valid since this function does not return before the
    // window is done.
    Outcome outcome;
    ModalAnswerer answer;
    int shown = 0;
    const auto onBox = [&](QWidget *modal) {
        // The e-mail window is modal too: it is no box.
        if (qobject_cast<TFemailenviar *>(modal))
            return;
        // Title and mark are read while the box is still up, before it is answered; this is what
        // lets a test tell a mark stored before the success box from one stored after it.
        outcome.titles.append(modal->windowTitle());
        outcome.markAtEachBox.append(s.enviado());
        // The detail is kept behind a "Ferror: " prefix so that a test can tell the error window
        // from a message box with the same text. The click on its button closes it; without it the
        // sending would stay blocked in the box.
        if (auto *failure = qobject_cast<TFerror *>(modal)) {
            outcome.boxes.append(QStringLiteral("Ferror: ") + failure->error->toPlainText());
            if (!screenshots.isEmpty())
                saveScreenshot(failure, screenshots + QStringLiteral("_ferror"));
            QTest::mouseClick(failure->BitBtn1, Qt::LeftButton);
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            outcome.boxes.append(box->text());
            // The number counts message boxes alone and grows only when pictures are asked for:
            // with the name "sheet_failure" the first one is saved as "sheet_failure_box1" and the
            // error window as "sheet_failure_ferror".
            if (!screenshots.isEmpty())
                saveScreenshot(box, screenshots + QStringLiteral("_box%1").arg(++shown));
            ModalAnswerer::pressButton(box, QStringLiteral("OK"));
        }
    };
    // Twelve is more than any test here needs: the longest case shows three boxes besides the
    // e-mail window itself. Nothing checks that the answers were used up, so spare ones do no
    // harm.
    for (int i = 0; i < 12; ++i)
        answer.then(onBox);

    // There is no delete for this new: the window is expected to free itself once closed. The
    // QPointer turns null when that happens, and that is how windowGone is found.
    const QPointer<TFemailenviar> window = new TFemailenviar(s.d, s.folder);
    // The 100 ms have to stay shorter than the delay after which the window starts its work, or
    // `during` would come too late to prepare anything. With the window as context object, the
    // timer does not fire if the window has already been destroyed.
    QTimer::singleShot(100, window, [&] {
        outcome.caption = window->windowTitle();
        if (!screenshots.isEmpty())
            saveScreenshot(window, screenshots);
        if (during)
            during(window);
    });
    ui::showModal(window);
    // The window may be freed only after showModal() has returned, when the event loop runs again,
    // so the wait keeps the loop turning for up to two seconds. A window that is still alive then
    // leaves windowGone false.
    outcome.windowGone = QTest::qWaitFor([&] { return window.isNull(); }, 2000);
    return outcome;
}

QString successText() { return QStringLiteral("El envío de la Hoja Expte.: %1\nse realizado con exito.").arg(kExpediente); }

} // namespace

// One real SMTP peer serves the whole class and its mailbox is not emptied between tests. A test
// therefore notes the number of messages before it sends and compares with that, or looks at the
// last message; an absolute count would depend on which tests ran earlier.
class SheetEmailTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SmtpPeer> peer_;

private slots:
    void initTestCase()
    {
        ui::Application::useSpanish();
        peer_ = std::make_unique<SmtpPeer>(kUser, kPassword);
        QVERIFY2(peer_->started(), "the aiosmtpd peer did not start");
        // The peer's certificate comes from an authority of its own, which the mail layer would
        // not know otherwise. Without this line the STARTTLS sendings would end like the "badcert"
        // case.
        mail::limits().extraAuthorities = peer_->authority();
        // A peer that stops answering fails the test in seconds, not minutes.
        mail::limits().replyMs = 20000;
        mail::limits().dataEndMs = 20000;
    }

    // The sheet with two attached files reaches the manager through STARTTLS
    // with AUTH LOGIN: subject, sender and recipient with their names, the
    // body lines, the files named by their names and the sheet last. The
    // success box, then ENVIADO "S" stored; the window gone.
    void sendsTheSheet()
    {
        Sending s;
        // The backslash is part of the name given to attach(), while the third file below uses a
        // real sub folder with "/". Both end in "plano.pdf", so the test also shows that two
        // attachments with the same name both arrive, told apart by their contents and notes.
        const QString back = s.attach(900, QStringLiteral("planos\\plano.pdf"), "primero", QStringLiteral("ALZADO"));
        s.attach(901, QStringLiteral("sin nota.txt"), "segundo", QVariant());
        QDir(s.files.path()).mkpath(QStringLiteral("sub"));
        s.attach(902, QStringLiteral("sub/plano.pdf"), "tercero", QStringLiteral("PLANTA BAJA"));
        s.account(peer_->server(QStringLiteral("starttls")), QStringLiteral("S"));
        // The password is stored encrypted, never in clear.
        const QString stored = testing::stored(s.session, QStringLiteral("select SMTP_CLAVE from INSTALADOR where ID = 1")).toString();
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(kPassword));
        // The starting point: without it, finding "S" at the end would not prove that this sending
        // stored it.
        QCOMPARE(s.enviado(), QStringLiteral("N"));

        const qsizetype before = peer_->received().size();
        const Outcome outcome = send(s, QStringLiteral("sheet_femailenviar"));
        // The list is compared as a whole, so an extra box, such as an error window after the
        // success, fails here too.
        QCOMPARE(outcome.boxes, QStringList{successText()});
        QCOMPARE(outcome.titles, QStringList{QStringLiteral("VoltaneraIEE")});
        // Marked and committed before the success box: a crash or a power
        // cut while it is shown leaves the installation sent.
        QCOMPARE(outcome.markAtEachBox, QStringList{QStringLiteral("S")});
        QVERIFY(outcome.windowGone);
        QCOMPARE(s.enviado(), QStringLiteral("S"));
        QCOMPARE(outcome.caption, QStringLiteral("Enviando correo electrónico"));

        const QList<SmtpPeer::Received> received = peer_->received();
        QCOMPARE(received.size(), before + 1);
        const SmtpPeer::Received &got = received.last();
        QCOMPARE(got.meta.value(QStringLiteral("tls")).toBool(), true);
        QCOMPARE(got.meta.value(QStringLiteral("login")).toString(), kUser);
        QCOMPARE(got.meta.value(QStringLiteral("password")).toString(), kPassword);
        // The envelope sender is the installer's e-mail address, which differs from the account
        // name checked two lines above. The account is used for the login alone.
        QCOMPARE(got.meta.value(QStringLiteral("mail_from")).toString(),
                 QStringLiteral("oficina@electricasmoncayo.example.com"));
        QCOMPARE(got.meta.value(QStringLiteral("rcpt_tos")).toArray().first().toString(),
                 QStringLiteral("pilar.lafuente@voltanera.example.com"));

        const ReadMessage read = testing::readMessage(got.data);
        QVERIFY(read.parsed);
        QCOMPARE(read.subject, QStringLiteral("VoltaneraIEE - Hoja Expte.:  2601000450"));
        QCOMPARE(read.fromName, QStringLiteral("INSTALACIONES ELÉCTRICAS MONCAYO, S.L."));
        QCOMPARE(read.toName, QStringLiteral("LAFUENTE GIMÉNEZ, PILAR"));
        QCOMPARE(read.toAddress, QStringLiteral("pilar.lafuente@voltanera.example.com"));
        QVERIFY(!read.date.isEmpty());
        QVERIFY(!read.messageId.isEmpty());
        const QStringList body = read.bodyLines();
        // Six lines counted from the end: a blank, the heading, two files, a blank and the
        // manager's remarks. There were three files, but "sin nota.txt" has no note and so gets no
        // line. The lines before these are checked in bodyLines().
        QCOMPARE(body.mid(body.size() - 6),
                 QStringList({QString(), QStringLiteral("Adjuntos:"), QStringLiteral("          plano.pdf -> ALZADO"),
                              QStringLiteral("          plano.pdf -> PLANTA BAJA"), QString(),
                              QStringLiteral("Observaciones del gestor: ")}));
        // Three attached files plus the sheet. The count is checked before the items are read by
        // index, since a failed comparison leaves the test before an index could run past the end.
        QCOMPARE(read.attachments.size(), 4);
        QCOMPARE(read.attachments[0].name, QStringLiteral("plano.pdf"));
        QCOMPARE(read.attachments[0].contents, QByteArray("primero"));
        QCOMPARE(read.attachments[1].name, QStringLiteral("sin nota.txt"));
        QCOMPARE(read.attachments[2].name, QStringLiteral("plano.pdf"));
        QCOMPARE(read.attachments[2].contents, QByteArray("tercero"));
        QCOMPARE(read.attachments[3].name, QStringLiteral("Exp2601000450.pdf"));
        QCOMPARE(read.attachments[3].contentType, QStringLiteral("application/pdf"));
        QCOMPARE(read.attachments[3].contents, s.pdf);
        // Confirms that the stored path really kept its backslash. If it had been changed on
        // writing, the short name "plano.pdf" above would not show that the program cuts at a
        // backslash.
        QVERIFY(back.endsWith(QLatin1String("planos\\plano.pdf")));
    }

    // Once the server has accepted it, the message exactly as it went out is
    // kept beside the PDF, and the sending is logged with the server's
    // acceptance: both private to the user. A second sending of the same
    // installation keeps both copies and adds a line.
    void keepsTheProofOfEachSending()
    {
        Sending s;
        s.account(peer_->server(QStringLiteral("starttls")), QStringLiteral("S"));
        const qsizetype before = peer_->received().size();
        // The log keeps whole seconds while the clock here has milliseconds. A sending begun at
        // 12:00:00.300 may be logged as 12:00:00, which is earlier than its own start; going back
        // one second avoids a false failure.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        QCOMPARE(send(s).boxes, QStringList{successText()});
        // Sent again (a sent installation is locked: here it was unmarked
        // first, as after a manager's refusal).
        s.storeAndReread(QStringLiteral("update INSTALACION set ENVIADO = 'N' where ID = 1"));
        QCOMPARE(send(s).boxes, QStringList{successText()});
        const QDateTime end = QDateTime::currentDateTime().addSecs(1);

        const QList<SmtpPeer::Received> received = peer_->received();
        QCOMPARE(received.size(), before + 2);
        // In order of name "-" comes before ".", so the second copy is listed first. The list
        // below puts the two back in the order of sending, which is also the order of the mailbox
        // and of the log.
        QCOMPARE(s.copies(), QStringList({QStringLiteral("Exp2601000450-2.eml"), QStringLiteral("Exp2601000450.eml")}));
        const QStringList copies = {QStringLiteral("Exp2601000450.eml"), QStringLiteral("Exp2601000450-2.eml")};
        const QStringList lines = s.logLines();
        QCOMPARE(lines.size(), 2);
        QStringList queued;
        for (int i = 0; i < 2; ++i) {
            QFile copy(QDir(s.folder).filePath(copies[i]));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // Byte for byte what the server received: the first copy against the message at index
            // before, the second against the one after it. A message built again for the copy,
            // with another date or identifier, would not match.
            QCOMPARE(copy.readAll(), received[before + i].data);
            // The owner's and the current user's read and write bits are masked out, and nothing
            // may remain. A right for the group or for others, or an execute bit, would be left
            // over and fail the comparison.
            QCOMPARE(copy.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                     QFile::Permissions());

            const QStringList fields = lines[i].split(QLatin1Char('\t'));
            // The moment, the sheet's number, the recipient, the server as written in the account
            // and the server's final reply, parted by tabs. A tab inside one of them would change
            // the count and fail here, before the fields are read by index.
            QCOMPARE(fields.size(), 5);
            // The moment with its offset from UTC.
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$"))
                         .match(fields[0])
                         .hasMatch(),
                     qPrintable(fields[0]));
            const QDateTime when = QDateTime::fromString(fields[0], Qt::ISODate);
            QVERIFY(when >= start && when <= end);
            QCOMPARE(fields[1], kExpediente);
            QCOMPARE(fields[2], QStringLiteral("pilar.lafuente@voltanera.example.com"));
            QCOMPARE(fields[3], peer_->server(QStringLiteral("starttls")));
            QVERIFY2(fields[4].startsWith(QLatin1String("250 OK queued as ")), qPrintable(fields[4]));
            queued.append(fields[4]);
        }
        // The server gives each message its own queue identifier, so two different replies show
        // that the second line holds the answer to the second sending and not the first one
        // repeated.
        QVERIFY(queued[0] != queued[1]);
        QFile log(QDir(s.folder).filePath(QStringLiteral("Envios.log")));
        QCOMPARE(log.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        // Nothing else left in the folder: no temporary file.
        QCOMPARE(QDir(s.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({QStringLiteral("Envios.log"), QStringLiteral("Exp2601000450-2.eml"),
                              QStringLiteral("Exp2601000450.eml"), QStringLiteral("Exp2601000450.pdf")}));
    }

    // The message went out but its proof cannot be kept (here Impresos is on
    // a full disk): the success box, the mark, then the error window saying
    // what was not kept; no half file is left.
    void aProofNotKeptIsToldAfterTheSuccessBox()
    {
        testing::SmallDisk disk("64k");
        // unavailable() gives the reason why the small disk cannot be used here, or an empty text
        // when it is ready. The test is then skipped with that reason rather than failed.
        if (!disk.unavailable().isEmpty())
            QSKIP(qPrintable(disk.unavailable()));
        Sending s;
        s.folder = disk.path();
        // The constructor put the PDF in the other folder, so it is written here again. This has
        // to come before the disk is filled, or the sheet itself would not fit and the sending
        // would fail for another reason.
        QVERIFY(disk.write(QStringLiteral("Exp") + kExpediente + QStringLiteral(".pdf"), s.pdf));
        s.account(peer_->server(QStringLiteral("starttls")), QStringLiteral("S"));
        QVERIFY(disk.fill(0));
        const qsizetype before = peer_->received().size();
        const Outcome outcome = send(s);
        QCOMPARE(peer_->received().size(), before + 1);
        // The copy and the log line fail separately: the log is still tried after the copy could
        // not be written, and each failure gets a window of its own. The success box makes the
        // third.
        QCOMPARE(outcome.boxes.size(), 3);
        QCOMPARE(outcome.boxes[0], successText());
        QCOMPARE(outcome.boxes[1], QStringLiteral("Ferror: No se ha podido guardar la copia del mensaje enviado %1: "
                                                  "no queda espacio en el disco")
                                       .arg(QDir(disk.path()).filePath(QStringLiteral("Exp2601000450.eml"))));
        QCOMPARE(outcome.boxes[2], QStringLiteral("Ferror: No se ha podido anotar el envío en %1: "
                                                  "no queda espacio en el disco")
                                       .arg(QDir(disk.path()).filePath(QStringLiteral("Envios.log"))));
        QCOMPARE(outcome.markAtEachBox, QStringList(3, QStringLiteral("S")));
        QVERIFY(outcome.windowGone);
        QCOMPARE(s.copies(), QStringList());
        QCOMPARE(s.logLines(), QStringList());
        // filter() finds ".eml" anywhere in the name. That also catches a temporary file with
        // something added after the extension, which the "*.eml" pattern of copies() would miss.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name).filter(QStringLiteral(".eml")),
                 QStringList());
    }

    // The body, line by line, as the manager reads it.
    void bodyLines_data()
    {
        // The setup is an SQL statement run before the message is built; an empty one leaves the
        // demo data as they are. Names that come from the database stand in the lines as "@TIPO",
        // "@MUNICIPIO" and so on, and bodyLines() looks them up.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("lines");
        const QString tipo = QStringLiteral("Tipo de suministro: %1");
        // Empty parts keep their separators. After the number 112 come two blanks for the missing
        // "bis" and its letter, a comma, then four blanks around the missing staircase, floor and
        // door before "(50011)". The third row shows the same places filled.
        QTest::newRow("stored location, no attachments")
            << QString() << QStringList({QStringLiteral("Tipo de suministro: @TIPO"), QString(),
                                         QStringLiteral("Potencia: 155,50kW"), QString(),
                                         QStringLiteral("Localización: 50 @MUNICIPIO - @ENTIDAD - AVENIDA DE NAVARRA, "
                                                        "112  ,    (50011)"),
                                         QString(), QStringLiteral("Instalador autorizado: INSTALACIONES ELÉCTRICAS "
                                                                   "MONCAYO, S.L."),
                                         QString(), QStringLiteral("Observaciones del gestor: ")});
        // With every place field null, nothing but the fixed separators is left of the location.
        // The power shows the format: 12345.5 gets a point for the thousands, a comma and two
        // decimals, "12.345,50kW".
        QTest::newRow("empty location, thousands")
            << QStringLiteral("update INSTALACION set POTENCIA = 12345.5, LOCALIZA_CODIGO_PROVINCIA = null, "
                              "LOCALIZA_CODIGO_MUNICIPIO = null, LOCALIZA_COD_ENTIDAD_POBLAC = null, "
                              "LOCALIZA_CALLE = null, LOCALIZA_PORTAL = null, LOCALIZA_CODIGO_POSTAL = null where ID = 1")
            << QStringList({QStringLiteral("Tipo de suministro: @TIPO"), QString(),
                            QStringLiteral("Potencia: 12.345,50kW"), QString(),
                            QStringLiteral("Localización:   -  - ,   ,    ()"), QString(),
                            QStringLiteral("Instalador autorizado: INSTALACIONES ELÉCTRICAS MONCAYO, S.L."), QString(),
                            QStringLiteral("Observaciones del gestor: ")});
        // A null power is written as "0,00kW" and not left blank. The remaining location fields
        // are filled here, so this row fixes the order in which they appear.
        QTest::newRow("every location field")
            << QStringLiteral("update INSTALACION set POTENCIA = null, LOCALIZA_TIPOBIS = 1, LOCALIZA_BIS = 'B', "
                              "LOCALIZA_ESCALERA = 'IZDA', LOCALIZA_PISO = '3º', LOCALIZA_PUERTA = 'C' where ID = 1")
            << QStringList({QStringLiteral("Tipo de suministro: @TIPO"), QString(), QStringLiteral("Potencia: 0,00kW"),
                            QString(),
                            QStringLiteral("Localización: 50 @MUNICIPIO - @ENTIDAD - AVENIDA DE NAVARRA, 112 @BIS B, "
                                           "IZDA 3º C (50011)"),
                            QString(), QStringLiteral("Instalador autorizado: INSTALACIONES ELÉCTRICAS MONCAYO, S.L."),
                            QString(), QStringLiteral("Observaciones del gestor: ")});
        Q_UNUSED(tipo);
    }

    void bodyLines()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, lines);
        Sending s;
        if (!setup.isEmpty())
            s.storeAndReread(setup);
        // The identifiers are those that installation 1 carries in the demo database, and the
        // fourth is the one the last row sets. The names are read from the database, so a reworded
        // catalogue entry does not break the test.
        const QVariantMap names = {
            {QStringLiteral("@TIPO"), stored(s.session, QStringLiteral("select DESCRIPCION from TIPO_SUMINISTRO where ID = 3"))},
            {QStringLiteral("@MUNICIPIO"), testing::nameOf(s.session, QStringLiteral("50"), QStringLiteral("2970000"))},
            {QStringLiteral("@ENTIDAD"), testing::nameOf(s.session, QStringLiteral("50"), QStringLiteral("2970001"))},
            {QStringLiteral("@BIS"), stored(s.session, QStringLiteral("select DESCRIPCION from TIPO_BIS where ID = 1"))},
        };
        // Every placeholder is tried on every line, since the location line holds several at once.
        // No placeholder is the beginning of another, so the order of the replacements does not
        // matter.
        for (QString &line : lines) {
            for (auto it = names.cbegin(); it != names.cend(); ++it)
                line.replace(it.key(), it.value().toString());
        }
        // The message is built directly from the data module, without a window or a server, which
        // is why these rows need no SMTP account.
        const mail::Message message = sheet::sheetMessage(s.d, s.impresos.path());
        QCOMPARE(message.body, lines);
        QCOMPARE(message.subject, QStringLiteral("VoltaneraIEE - Hoja Expte.:  2601000450"));
        QCOMPARE(message.attachments.size(), 1);
        QCOMPARE(message.attachments[0].path, s.impresos.path() + QStringLiteral("/Exp2601000450.pdf"));
    }

    // A file without a note is attached without a line; the display name is
    // cut at a last "/" as at a last "\", the attachment's name too.
    void attachmentNames()
    {
        QCOMPARE(sheet::displayName(QStringLiteral("C:\\Proyectos\\2601\\plano.pdf")), QStringLiteral("plano.pdf"));
        QCOMPARE(sheet::displayName(QStringLiteral("/home/ana/2601/plano.pdf")), QStringLiteral("plano.pdf"));
        QCOMPARE(sheet::displayName(QStringLiteral("plano.pdf")), QStringLiteral("plano.pdf"));
        // The two functions part ways here: with no slash or backslash to cut at, displayName()
        // keeps the drive letter, while attachmentName() also cuts after the colon and gives
        // "plano.pdf".
        QCOMPARE(sheet::displayName(QStringLiteral("C:plano.pdf")), QStringLiteral("C:plano.pdf"));
        QCOMPARE(sheet::attachmentName(QStringLiteral("C:\\Proyectos\\plano.pdf")), QStringLiteral("plano.pdf"));
        QCOMPARE(sheet::attachmentName(QStringLiteral("C:plano.pdf")), QStringLiteral("plano.pdf"));
        QCOMPARE(sheet::attachmentName(QStringLiteral("/home/ana/plano.pdf")), QStringLiteral("plano.pdf"));

        Sending s;
        s.attach(900, QStringLiteral("a.pdf"), "a", QVariant());
        s.attach(901, QStringLiteral("x\\plano.pdf"), "b", QStringLiteral("NOTA"));
        const mail::Message message = sheet::sheetMessage(s.d, s.impresos.path());
        // The first seven lines are skipped: supply type, power, location and installer with the
        // three blanks between them, indexes 0 to 6. What follows would begin with the same blank
        // if there were no attachments, and the list of files goes in after it.
        QCOMPARE(message.body.mid(7), QStringList({QString(), QStringLiteral("Adjuntos:"),
                                                   QStringLiteral("          plano.pdf -> NOTA"), QString(),
                                                   QStringLiteral("Observaciones del gestor: ")}));
        QCOMPARE(message.attachments.size(), 3);
        QCOMPARE(message.attachments[0].name, QStringLiteral("a.pdf"));
        QCOMPARE(message.attachments[1].name, QStringLiteral("plano.pdf"));
        QCOMPARE(message.attachments[2].name, QStringLiteral("Exp2601000450.pdf"));
    }

    // AUTH LOGIN only with "S": with "N" (or nothing) the user and password
    // filled in are not used, and the password is not even read.
    void noAuthenticationUnlessS_data()
    {
        QTest::addColumn<QString>("authentication");
        QTest::newRow("N") << QStringLiteral("N");
        QTest::newRow("empty") << QString();
    }

    void noAuthenticationUnlessS()
    {
        QFETCH(QString, authentication);
        Sending s;
        // The account is written with "N" in both rows, with a user and password filled in. The
        // null of the second row is then stored by SQL, because account() would write an empty
        // text instead.
        s.account(peer_->server(QStringLiteral("starttls")), QStringLiteral("N"));
        if (authentication.isEmpty())
            s.storeAndReread(QStringLiteral("update INSTALADOR set SMTP_AUTENTIFICACION = null"));
        const Outcome outcome = send(s);
        QCOMPARE(outcome.boxes, QStringList{successText()});
        QVERIFY(outcome.windowGone);
        const SmtpPeer::Received got = peer_->received().last();
        // The peer records an explicit null for a session without a login. A missing entry would
        // not pass, since isNull() is false for a value that is not there.
        QVERIFY(got.meta.value(QStringLiteral("login")).isNull());
        // Encryption does not hang on the login: the connection still goes through STARTTLS when
        // no password is sent.
        QCOMPARE(got.meta.value(QStringLiteral("tls")).toBool(), true);
        QCOMPARE(s.enviado(), QStringLiteral("S"));
    }

    // A manager's name with accents and a line break, and one outside ASCII
    // altogether, arrive as written; the break adds no header.
    void namesSurviveTheTrip()
    {
        Sending s;
        s.account(peer_->server(QStringLiteral("starttls")), QStringLiteral("S"));
        // A line break ends a header, so a name written raw would turn its second half into a Bcc
        // header of its own.
        s.storeAndReread(QStringLiteral("update GESTORES set NOMBRE = :N where ID = 1"),
                         {{QStringLiteral("N"), QStringLiteral("PEÑA MUÑOZ, MARÍA\r\nBcc: robado@example.com")}});
        const Outcome outcome = send(s);
        QCOMPARE(outcome.boxes, QStringList{successText()});
        const ReadMessage read = testing::readMessage(peer_->received().last().data);
        // The carriage return and the line feed each become a blank, hence the two blanks before
        // "Bcc", which stays inside the display name.
        QCOMPARE(read.toName, QStringLiteral("PEÑA MUÑOZ, MARÍA  Bcc: robado@example.com"));
        QCOMPARE(read.subject, QStringLiteral("VoltaneraIEE - Hoja Expte.:  2601000450"));
        for (const QString &line : read.headerLines)
            QVERIFY2(!line.startsWith(QLatin1String("Bcc"), Qt::CaseInsensitive), qPrintable(line));
        // The envelope is checked apart from the headers, since it is what decides who gets the
        // message: still one recipient.
        QCOMPARE(peer_->received().last().meta.value(QStringLiteral("rcpt_tos")).toArray().size(), 1);
    }

    // The mail went out but the mark cannot be stored (here another
    // workstation marked the installation meanwhile, which locks it): the
    // success box, then the error window with the refusal.
    void aFailedMarkIsToldAfterTheSuccessBox()
    {
        Sending s;
        s.account(peer_->server(QStringLiteral("starttls")), QStringLiteral("S"));
        const qsizetype before = peer_->received().size();
        // The other workstation commits after the window was opened and before its work starts.
        // The program's rows were read earlier and still say "N", so the message goes out and the
        // refusal comes only when the mark is stored.
        const Outcome outcome = send(s, {}, [&s](TFemailenviar *) {
            db::executeSql(*s.session.transaction, QStringLiteral("update INSTALACION set ENVIADO = 'S' where ID = 1"));
            s.session.transaction->commitRetaining();
        });
        QCOMPARE(peer_->received().size(), before + 1);
        // The outer parentheses are needed: the macro would take the comma inside the braces as
        // the start of another argument.
        QCOMPARE(outcome.boxes,
                 (QStringList{successText(), QStringLiteral("Ferror: ") + testing::kEnviada}));
        QVERIFY(outcome.windowGone);
        // The proof is kept before the mark is tried.
        QCOMPARE(s.copies(), QStringList{QStringLiteral("Exp2601000450.eml")});
        QCOMPARE(s.logLines().size(), 1);
    }

    // Every failure: the boxes the user sees (a failed connection with its
    // reason at once), ENVIADO still "N", the window gone.
    void failures_data()
    {
        // kind selects a branch in failures(), and a kind without one is taken as the SMTP command
        // that the scripted server refuses. A failure while connecting shows two boxes, the
        // message with the server's name and then the error window; once connected, the error
        // window alone.
        QTest::addColumn<QString>("kind");
        // "@PORT", "@FILE" and "@PDF" are filled in the same way. "@ANY" stands for wording that
        // comes from the system or a library: what precedes it has to match and something has to
        // follow.
        QTest::addColumn<QStringList>("boxes"); // "@SERVER" is the server written
        QTest::newRow("no server") << "no server"
                                   << QStringList({QStringLiteral("Es necesario indicar cumplimentar en la ficha del "
                                                                  "instalador\nla dirección de correo electrónico y el "
                                                                  "servidor SMTP"),
                                                   QStringLiteral("Ferror: No hay conexión con el servidor de correo")});
        QTest::newRow("connection refused")
            << "refused" << QStringList({kSinConexion + "@SERVER\nNo se ha podido conectar con 127.0.0.1, puerto @PORT: @ANY",
                                         QStringLiteral("Ferror: No hay conexión con el servidor de correo: No se ha "
                                                        "podido conectar con 127.0.0.1, puerto @PORT: @ANY")});
        QTest::newRow("greeting refused")
            << "greeting" << QStringList({kSinConexion + "@SERVER\nEl servidor de correo ha rechazado la conexión: 554 no "
                                                           "service",
                                          QStringLiteral("Ferror: No hay conexión con el servidor de correo: El "
                                                         "servidor de correo ha rechazado la conexión: 554 no service")});
        // The test sets the limit to 300 ms, and the message still tells it as 1 second rather
        // than 0.
        QTest::newRow("server silent")
            << "silent" << QStringList({kSinConexion + "@SERVER\nEl servidor de correo no ha respondido en 1 segundos",
                                        QStringLiteral("Ferror: No hay conexión con el servidor de correo: El servidor "
                                                       "de correo no ha respondido en 1 segundos")});
        // The comparison stops at "@ANY", so the parenthesis written after it in the second text
        // is not checked.
        QTest::newRow("untrusted certificate")
            << "badcert" << QStringList({kSinConexion + "@SERVER\nEl certificado del servidor de correo localhost no es "
                                                          "de confianza (@ANY",
                                         QStringLiteral("Ferror: No hay conexión con el "
                                                                                   "servidor de correo: El certificado "
                                                                                   "del servidor de correo localhost no "
                                                                                   "es de confianza (@ANY)")});
        QTest::newRow("no STARTTLS where required")
            << "no starttls" << QStringList({kSinConexion + "@SERVER\n" + kNoStartTls,
                                             "Ferror: No hay conexión con el servidor de correo: " + kNoStartTls});
        QTest::newRow("no mechanism spoken")
            << "no mechanism" << QStringList({QStringLiteral("Ferror: El servidor de correo no ofrece un método de "
                                                             "autenticación admitido (LOGIN o PLAIN); no se ha enviado "
                                                             "nada")});
        // This row and those for MAIL, DATA and "." refuse one step of the dialogue after another,
        // with the command as the kind. The error window must quote the server's own code and
        // text.
        QTest::newRow("authentication refused")
            << "AUTH" << QStringList({QStringLiteral("Ferror: El servidor de correo ha rechazado AUTH LOGIN: 535 5.7.8 "
                                                     "bad credentials")});
        QTest::newRow("wrong password, real server")
            << "wrong password" << QStringList({QStringLiteral("Ferror: El servidor de correo ha rechazado AUTH LOGIN: "
                                                               "535 5.7.8 Authentication credentials invalid")});
        QTest::newRow("sender refused")
            << "MAIL" << QStringList({QStringLiteral("Ferror: El servidor de correo ha rechazado MAIL FROM: 550 5.1.8 "
                                                     "sender refused")});
        // aiosmtpd takes "RCPT TO:<>": the sending must not count on a refusal.
        QTest::newRow("no manager, real server")
            << "no manager" << QStringList({QStringLiteral("Ferror: El mensaje no tiene dirección de destinatario")});
        QTest::newRow("DATA refused")
            << "DATA" << QStringList({QStringLiteral("Ferror: El servidor de correo ha rechazado DATA: 554 5.5.1 no "
                                                     "valid recipients")});
        QTest::newRow("message refused")
            << "." << QStringList({QStringLiteral("Ferror: El servidor de correo ha rechazado el mensaje: 552 5.3.4 too "
                                                  "big")});
        QTest::newRow("reply line too long")
            << "long" << QStringList({QStringLiteral("Ferror: El servidor de correo ha enviado una línea de respuesta "
                                                     "de más de 16384 caracteres")});
        QTest::newRow("password in clear")
            << "clear password"
            << QStringList({QStringLiteral("Ferror: El servidor de correo no ofrece STARTTLS en el puerto @PORT y la "
                                           "contraseña no se envía sin cifrar; escriba el servidor con el puerto 587 "
                                           "(STARTTLS) o 465 (TLS); no se ha enviado nada")});
        QTest::newRow("attached file missing")
            << "missing file" << QStringList({QStringLiteral("Ferror: No se puede leer el fichero adjunto @FILE: @ANY")});
        QTest::newRow("sheet PDF missing")
            << "missing pdf" << QStringList({QStringLiteral("Ferror: No se puede leer el fichero adjunto @PDF: @ANY")});
    }

    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, boxes);
        // Declared first and so destroyed last: the limits go back after the scripted server and
        // the data are gone.
        LimitsKept kept;
        Sending s;
        ScriptedSmtpPeer scripted;
        // The scripted server is the default; branches that need the real one, or a port where
        // nobody listens, replace the address. It is also what "@SERVER" and "@PORT" are filled
        // from further down.
        QString server = scripted.server();
        QString file;
        if (kind == QLatin1String("no server")) {
            // The account is complete except for the server, which is emptied by SQL. The common
            // account() call further down is left out for this kind, since it would write a server
            // again.
            s.account(peer_->server(QStringLiteral("starttls")), QStringLiteral("S"));
            s.storeAndReread(QStringLiteral("update INSTALADOR set SMTP_SERVIDOR = ''"));
        } else if (kind == QLatin1String("refused")) {
            QTcpServer closed;
            // Port 0 lets the system pick a free port. The number is read before close(), which
            // resets it; after that nobody listens there and the connection is refused.
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            server = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
            closed.close();
        } else if (kind == QLatin1String("greeting")) {
            scripted.greeting = "554 no service\r\n";
        } else if (kind == QLatin1String("silent")) {
            // An empty greeting makes the scripted server accept the connection and say nothing,
            // so the reply limit is what ends the wait. It is cut to 300 ms to keep the test
            // short.
            scripted.greeting.clear();
            mail::limits().replyMs = 300;
        } else if (kind == QLatin1String("no starttls")) {
            server = peer_->server(QStringLiteral("plain"));
            // Protection is decided by port, and the peer's port is a free one without a rule of
            // its own. This entry makes it count as a port where STARTTLS is required.
            mail::limits().portProtection[peer_->port(QStringLiteral("plain"))] = mail::Tls::Required;
        } else if (kind == QLatin1String("clear password")) {
            // The loopback stands for a distant server here.
            server = peer_->server(QStringLiteral("plain"));
            mail::limits().clearAuthOnLoopback = false;
        } else if (kind == QLatin1String("no mechanism")) {
            // The one mechanism offered is neither LOGIN nor PLAIN, so the client has nothing it
            // can use. The end of this test checks that it then sends neither AUTH nor MAIL.
            scripted.ehlo = "250-scripted\r\n250 AUTH CRAM-MD5\r\n";
        } else if (kind == QLatin1String("badcert")) {
            server = peer_->server(QStringLiteral("badcert"));
        } else if (kind == QLatin1String("wrong password")) {
            server = peer_->server(QStringLiteral("starttls"));
        } else if (kind == QLatin1String("no manager")) {
            server = peer_->server(QStringLiteral("starttls"));
            s.storeAndReread(QStringLiteral("update INSTALACION set GESTOR = null where ID = 1"));
        } else if (kind == QLatin1String("long")) {
            // A positive code, so the length alone makes the sending fail: 16400 characters after
            // "250 " exceed the limit of 16384.
            scripted.replies["RCPT"] = "250 " + QByteArray(16400, 'x') + "\r\n";
        } else if (kind == QLatin1String("missing file")) {
            server = peer_->server(QStringLiteral("starttls"));
            file = s.attach(900, QStringLiteral("plano.pdf"), "x", QStringLiteral("NOTA"));
            // The row with the path stays in the database while the file is gone, as when a user
            // moves or deletes a file after attaching it.
            QVERIFY(QFile::remove(file));
        } else if (kind == QLatin1String("missing pdf")) {
            server = peer_->server(QStringLiteral("starttls"));
            QVERIFY(QFile::remove(sheet::sheetPdf(s.impresos.path(), kExpediente)));
        } else {
            const QMap<QString, QByteArray> replies = {{"AUTH", "535 5.7.8 bad credentials\r\n"},
                                                       {"MAIL", "550 5.1.8 sender refused\r\n"},
                                                       {"DATA", "554 5.5.1 no valid recipients\r\n"},
                                                       {".", "552 5.3.4 too big\r\n"}};
            // The kind is both the command to refuse and the key of its reply. A kind that has no
            // branch above and no entry here would get an empty reply, which the scripted server
            // leaves unanswered, so a new row needs one or the other.
            scripted.replies[kind.toLatin1()] = replies.value(kind);
        }
        if (kind != QLatin1String("no server"))
            s.account(server, QStringLiteral("S"), kUser,
                      kind == QLatin1String("wrong password") ? QStringLiteral("otra") : kPassword);

        const qsizetype before = peer_->received().size();
        const Outcome outcome = send(s, kind == QLatin1String("greeting")         ? QStringLiteral("sheet_failure")
                                        : kind == QLatin1String("clear password") ? QStringLiteral("sheet_clear_password")
                                                                                  : QString());
        QCOMPARE(outcome.boxes.size(), boxes.size());
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            QString expected = boxes[i];
            expected.replace(QLatin1String("@SERVER"), server)
                .replace(QLatin1String("@PORT"), server.section(QLatin1Char(':'), -1))
                .replace(QLatin1String("@FILE"), file)
                .replace(QLatin1String("@PDF"), sheet::sheetPdf(s.impresos.path(), kExpediente));
            const qsizetype any = expected.indexOf(QLatin1String("@ANY"));
            // Without "@ANY" the texts must be equal. With it, the box has to begin with the part
            // before the mark and be longer than that part, so an empty reason after the colon
            // fails.
            if (any < 0)
                QCOMPARE(outcome.boxes[i], expected);
            else
                QVERIFY2(outcome.boxes[i].startsWith(expected.left(any)) && outcome.boxes[i].size() > any,
                         qPrintable(outcome.boxes[i]));
        }
        for (const QString &title : outcome.titles)
            QVERIFY2(title == QLatin1String("VoltaneraIEE") || title == QLatin1String("ERROR"), qPrintable(title));
        QVERIFY(outcome.windowGone);
        QCOMPARE(s.enviado(), QStringLiteral("N"));
        // Every case has to leave the real mailbox as it was, including those where the real
        // server had already accepted the connection and the login.
        QCOMPARE(peer_->received().size(), before);
        // Nothing accepted, nothing kept as sent.
        QCOMPARE(s.copies(), QStringList());
        QCOMPARE(s.logLines(), QStringList());
        if (kind == QLatin1String("no mechanism")) {
            for (const QByteArray &line : scripted.commands)
                QVERIFY2(!line.startsWith("AUTH") && !line.startsWith("MAIL"), line.constData());
        }
    }

    // While it works the window keeps its picture moving and refuses to be
    // closed, by the window system or by Esc; then it closes by itself. (The
    // work waits for the server on the event loop, so this test's timer runs
    // meanwhile.)
    void cannotBeClosedWhileWorking()
    {
        LimitsKept kept;
        // The scripted server takes the message but leaves its end unanswered, so the window goes
        // on working for this long. The 40 ticks of 20 ms below take about 800 ms, which puts the
        // attempt to close it well inside the wait.
        mail::limits().dataEndMs = 1500;
        Sending s;
        ScriptedSmtpPeer scripted;
        scripted.replies["."] = QByteArray();
        s.account(scripted.server(), QStringLiteral("N"));

        QSet<int> frames;
        int ticks = 0;
        bool stayedOpen = false;
        QSize outer;
        Qt::WindowFlags flags;
        QStringList layoutFaults;
        // The timer and the variables above live outside the callback because it returns at once,
        // while the ticks come later, during the sending.
        QTimer watch;
        watch.setInterval(20);
        const Outcome outcome = send(s, {}, [&](TFemailenviar *window) {
            outer = window->frameGeometry().size();
            flags = window->windowFlags();
            layoutFaults = testing::layoutFaults(window);
            const QPointer<TFemailenviar> watched(window);
            // The pointer is captured by value since it is local to the callback; the other
            // captures refer to variables of the test itself. It turns null when the window is
            // freed, so later ticks do nothing.
            QObject::connect(&watch, &QTimer::timeout, [&, watched] {
                if (!watched || !watched->working())
                    return;
                frames.insert(watched->RxGIFAnimator1->frame());
                // Equal, not greater: the attempt is made once. By then the picture has had time
                // to move on, and each frame seen has gone into the set.
                if (++ticks == 40) {
                    watched->close();
                    QTest::keyClick(watched, Qt::Key_Escape);
                    stayedOpen = watched->isVisible();
                }
            });
            watch.start();
        });
        QCOMPARE(outer, QSize(195, 125));
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
        QVERIFY2(layoutFaults.isEmpty(), qPrintable(layoutFaults.join(QLatin1Char('\n'))));
        // Guards the checks below: with fewer than 40 ticks the window was never asked to close,
        // and stayedOpen would say nothing about its refusal.
        QVERIFY2(ticks >= 40, qPrintable(QString::number(ticks)));
        // Five different pictures are enough to show movement. The bound is far below the number
        // of ticks, so a slow machine does not fail the test.
        QVERIFY2(frames.size() >= 5, qPrintable(QString::number(frames.size())));
        QVERIFY(stayedOpen);
        QCOMPARE(outcome.boxes.size(), 1);
        QVERIFY(outcome.boxes[0].startsWith(QLatin1String("Ferror: El servidor de correo no ha respondido")));
        QVERIFY(outcome.windowGone);
        QCOMPARE(s.enviado(), QStringLiteral("N"));
    }

    // "Cancelar" abandons a sending that waits for a silent server, at once:
    // the connection is dropped, no box is shown, nothing is marked, and the
    // server got no message; the program goes on.
    void cancelAbandonsAWaitingSending_data()
    {
        QTest::addColumn<QByteArray>("silentAt"); // the command left unanswered
        // The greeting is no command but the wait before the first one. The two rows cover both
        // ends of a sending: nothing sent yet, and the whole message handed over but not
        // confirmed.
        QTest::newRow("the greeting") << QByteArray("greeting");
        QTest::newRow("the end of the data") << QByteArray(".");
    }

    void cancelAbandonsAWaitingSending()
    {
        QFETCH(QByteArray, silentAt);
        Sending s;
        ScriptedSmtpPeer scripted;
        if (silentAt == "greeting")
            scripted.greeting.clear();
        else
            scripted.replies[silentAt] = QByteArray();
        s.account(scripted.server(), QStringLiteral("N"));

        // Not started means not cancelled yet: the timer doubles as the flag that lets the click
        // happen once.
        QElapsedTimer sinceCancel;
        bool connectedWhenCancelled = false;
        QTimer watch;
        watch.setInterval(20);
        const Outcome outcome = send(s, {}, [&](TFemailenviar *window) {
            const QPointer<TFemailenviar> watched(window);
            QObject::connect(&watch, &QTimer::timeout, [&, watched] {
                // For the greeting an open connection is enough. For the end of the data the
                // server must already have received some of the message, otherwise the click would
                // come too early in the dialogue.
                const bool waiting = silentAt == "greeting" ? scripted.clientConnected() : !scripted.data.isEmpty();
                if (!watched || !watched->working() || !waiting || sinceCancel.isValid())
                    return;
                // Read before the click, because cancelling drops the connection. The clock is
                // started before it too, so the time the click takes is counted.
                connectedWhenCancelled = scripted.clientConnected();
                sinceCancel.start();
                QTest::mouseClick(watched->Cancelar, Qt::LeftButton);
            });
            watch.start();
        });
        // Checked first: if it is false the click may never have happened, and the time measured
        // below would have no meaning.
        QVERIFY(connectedWhenCancelled);
        QVERIFY(outcome.windowGone);
        // The waits for a reply are set to 20 seconds in initTestCase, so an end within one second
        // can only come from the cancelling and not from a limit running out.
        QVERIFY2(sinceCancel.elapsed() < 1000, qPrintable(QString::number(sinceCancel.elapsed())));
        QCOMPARE(outcome.boxes, QStringList());
        QCOMPARE(s.enviado(), QStringLiteral("N"));
        // The server sees the connection go, without a QUIT.
        QTRY_VERIFY(!scripted.clientConnected());
        QVERIFY(!scripted.commands.contains("QUIT"));
    }

    // "Cancelar" before the work starts: it never starts.
    void cancelBeforeTheStartSendsNothing()
    {
        Sending s;
        ScriptedSmtpPeer scripted;
        s.account(scripted.server(), QStringLiteral("N"));
        QStringList boxes;
        ModalAnswerer answer;
        for (int i = 0; i < 3; ++i)
            answer.then([&boxes](QWidget *modal) {
                if (qobject_cast<TFemailenviar *>(modal))
                    return;
                boxes.append(modal->windowTitle());
                modal->close();
            });
        const QPointer<TFemailenviar> window = new TFemailenviar(s.d, s.impresos.path());
        QTimer::singleShot(0, window, [&] { QTest::mouseClick(window->Cancelar, Qt::LeftButton); });
        ui::showModal(window);
        QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
        // The window is gone already; the wait gives a start that was still pending the chance to
        // connect, which the count of connections below would show.
        QTest::qWait(700); // past the moment the work would have started
        QCOMPARE(scripted.connections, 0);
        QCOMPARE(boxes, QStringList());
        QCOMPARE(s.enviado(), QStringLiteral("N"));
    }

    // A password stored under another workstation's key is refused before
    // any connection: the server never sees the user name nor an AUTH.
    void anUnreadablePasswordIsRefusedBeforeConnecting()
    {
        Sending s;
        ScriptedSmtpPeer scripted;
        s.account(scripted.server(), QStringLiteral("S"));
        // Encrypted correctly, but under a key other than the program's own. It is stored by SQL
        // because the data set would encrypt what it is given under its own key, and the password
        // would then be readable.
        const QString elsewhere = SmtpPasswordCipher(QByteArray(32, '\x11')).encrypt(kPassword);
        s.storeAndReread(QStringLiteral("update INSTALADOR set SMTP_CLAVE = :C"), {{QStringLiteral("C"), elsewhere}});
        QString refusal;
        try {
            // The expected text is taken from the program by asking for the password directly.
            // That refusal stays empty unless the call throws, so the check after the block also
            // proves that this password cannot be read.
            s.d.smtpLoginPassword();
        } catch (const platform::Error &error) {
            refusal = error.message();
        }
        QVERIFY(!refusal.isEmpty());

        const Outcome outcome = send(s);
        QCOMPARE(outcome.boxes, QStringList{QStringLiteral("Ferror: ") + refusal});
        QVERIFY(outcome.windowGone);
        QCOMPARE(scripted.connections, 0);
        QVERIFY(scripted.commands.isEmpty());
        QCOMPARE(s.enviado(), QStringLiteral("N"));
    }

    // The picture: 21 frames of 90 x 70, each unlike the one before (the
    // letter travels into the box, then the flag rises), looping. A strip of
    // them is saved to be looked at.
    void mailboxFrames()
    {
        // The frames stand side by side: 21 of 90 pixels make a strip 1890 wide and 70 high, and
        // frame n is drawn at n times 90.
        QPixmap strip(MailboxAnimation::kSize.width() * MailboxAnimation::kFrames, MailboxAnimation::kSize.height());
        QPainter painter(&strip);
        // Starting from the last frame makes the first comparison frame 0 against frame 20, so the
        // step where the loop begins again is checked like the others.
        QImage previous = MailboxAnimation::picture(MailboxAnimation::kFrames - 1).toImage();
        for (int frame = 0; frame < MailboxAnimation::kFrames; ++frame) {
            const QPixmap picture = MailboxAnimation::picture(frame);
            QCOMPARE(picture.size(), QSize(90, 70));
            QVERIFY2(picture.toImage() != previous, qPrintable(QString::number(frame)));
            previous = picture.toImage();
            painter.drawPixmap(frame * MailboxAnimation::kSize.width(), 0, picture);
        }
        // Painting has to be finished before the pixmap is saved.
        painter.end();
        const QString folder = testing::outputFolder();
        strip.save(folder + QStringLiteral("/sheet_mailbox_frames.png"));
    }

    // Ferror: caption, client area, its texts and fonts, the failure in the
    // detail box; "&Cerrar" closes and frees it, Esc too.
    void errorWindow()
    {
        // A line feed followed by a carriage return, the reverse of the usual pair, must show as a
        // single line break in the detail box, as the comparison below expects.
        const QString message = QStringLiteral("Primera línea del fallo\n\rsegunda línea");
        QPointer<TFerror> seen;
        QString detail;
        QStringList faults;
        ModalAnswerer answer;
        // The checks run while the window is open, because showFailure() does not return before it
        // is closed. The detail and the layout faults are carried out in variables of the test and
        // compared afterwards.
        answer.then([&](QWidget *modal) {
            auto *window = qobject_cast<TFerror *>(modal);
            QVERIFY(window);
            seen = window;
            QCOMPARE(window->windowTitle(), QStringLiteral("ERROR"));
            // size() is the client area without the frame, unlike the outer size measured for the
            // e-mail window.
            QCOMPARE(window->size(), QSize(360, 189));
            QCOMPARE(window->Label1->text(), QStringLiteral("No se ha podido ejecutar o enviar el informe"));
            QCOMPARE(window->Label2->text(), QStringLiteral("Detalle:"));
            QCOMPARE(window->Label1->font().pixelSize(), 13);
            QCOMPARE(window->Label2->font().pixelSize(), 11);
            QCOMPARE(window->error->size(), QSize(347, 101));
            QCOMPARE(window->BitBtn1->text(), QStringLiteral("&Cerrar"));
            QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
            QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
            detail = window->error->toPlainText();
            faults = testing::layoutFaults(window);
            saveScreenshot(window, QStringLiteral("sheet_ferror"));
            QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
        });
        // Meant for the second showFailure() call below: the answers are used in the order they
        // were queued, the first by button and this one by Esc.
        answer.then([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        showFailure(message);
        QCOMPARE(detail, QStringLiteral("Primera línea del fallo\nsegunda línea"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The window is freed through the event loop after it has closed, so the check is repeated
        // until the pointer is null.
        QTRY_VERIFY(seen.isNull());
        showFailure(QStringLiteral("otro"));
        QVERIFY(answer.allAnswered());
        // No pointer was kept to the second window, so a search by name shows that closing it with
        // Esc removed it as well.
        QVERIFY(!ui::findWindow(QStringLiteral("Ferror")));
    }
};

// Provides main() with the Qt application and runs the private slots in the order they are
// declared, once per row where a slot has a matching _data function. The moc file included after
// it is needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(SheetEmailTest)
#include "tst_sheet_email.moc"
