// The main window's print and e-mail buttons: pending edits are saved first,
// then the sheet is produced in its mode; a refused save stops it.
#include "platform/mail/MailLimits.h"
#include "platform/report/OutputOptionsDialog.h"
#include "sheet/Uconfirmacion.h"
#include "sheet/Uemailenviar.h"
#include "sheet/Uerror.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/MimeReader.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PdfText.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/SmtpPeer.h"

#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>
#include <QScopeGuard>
#include <QToolButton>

using namespace Qt::StringLiterals;
using testing::MainWindowFixture;
using testing::ModalAnswerer;

namespace {

// The real SMTP server of one test, trusted by the mail layer while it lives.
struct TrustedPeer {
    // Members are built in the order they are declared, and peer's initializer reads user and
    // password, so both have to stand above it.
    const QString user = u"oficina@moncayo.example"_s;
    const QString password = u"clave de prueba"_s;
    testing::SmtpPeer peer{user, password};
    // A copy taken before the constructor's body changes the limits, so the destructor puts back
    // what the test found.
    const mail::Limits saved = mail::limits();
    // limits() is shared by the process, so the peer's authority holds until the destructor runs;
    // a TrustedPeer has to outlive the sending that relies on it.
    TrustedPeer() { mail::limits().extraAuthorities = peer.authority(); }
    ~TrustedPeer() { mail::limits() = saved; }
};

} // namespace

// The tests build a window fixture each, but the folder impresos_ belongs to the class: a sheet
// written by one slot is still there for the slots that run after it.
class TestMainImprimir : public QObject {
    Q_OBJECT

    QTemporaryDir impresos_;

    // A failed QVERIFY returns from this helper alone, with the failure recorded against the
    // running test.
    void prepare(MainWindowFixture &f)
    {
        QVERIFY(f.started);
        f.settings.Directory = QStringLiteral(VOLTANERA_REPORTS_DIR);
        f.settings.Impresos = impresos_.path();
        // A pending change of the note, which the buttons save first.
        f.datos->DSinstalacion.edit();
        // Set but not posted: the record stays in edit and the table keeps the old note. A test
        // that needs the record at rest posts it itself.
        f.datos->DSinstalacion.fieldByName(u"SOLICITANTE_NOTA"_s).setValue(u"NOTA PENDIENTE"_s);
    }
    static QString storedNote(const MainWindowFixture &f, int id)
    {
        // Asks the table by SQL, not the data set, whose field shows the pending note whether it
        // was saved or not.
        return testing::stored(f, u"select SOLICITANTE_NOTA from INSTALACION where ID = %1"_s.arg(id)).toString();
    }

    // The installation's installer sends through this peer, with its account.
    static void useAccount(TDatos &d, testing::SmtpPeer &peer, const QString &user, const QString &password)
    {
        // The installer is found through the current installation, so the caller must first put
        // DSinstalacion on the record it is going to send.
        QVERIFY(d.DSinstalador.locate(u"ID"_s, d.DSinstalacionINSTALADOR->asInteger()));
        d.DSinstalador.edit();
        d.DSinstalador.fieldByName(u"SMTP_SERVIDOR"_s).setValue(peer.server(u"starttls"_s));
        d.DSinstalador.fieldByName(u"SMTP_AUTENTIFICACION"_s).setValue(u"S"_s);
        d.DSinstalador.fieldByName(u"SMTP_USUARIO"_s).setValue(user);
        d.DSinstalador.fieldByName(u"SMTP_CLAVE"_s).setValue(password);
        d.DSinstalador.post();
    }

    // The e-mail button pressed, "&Si" in the confirmation, then every box
    // of the road read and closed (Ferror as "Ferror: " and its detail); the
    // boxes in order. Whether the e-mail window opened goes to emailWindow.
    static QStringList emailRoad(MainWindowFixture &f, bool &emailWindow)
    {
        QStringList boxes;
        ModalAnswerer answerer;
        // The answers are queued before the click, which does not return until the windows it
        // opens have been dealt with.
        answerer.press(u"&Si"_s);
        // A ceiling, not a count: both callers expect a single box, so answers may be left over
        // and allAnswered() is not asked here.
        for (int i = 0; i < 6; ++i) {
            answerer.then([&boxes, &emailWindow](QWidget *modal) {
                // Only noted: nothing is pressed in this window, so the sending goes on without
                // help from the test.
                if (qobject_cast<TFemailenviar *>(modal)) {
                    emailWindow = true;
                    return; // modal too, but no box
                }
                if (auto *failure = qobject_cast<TFerror *>(modal)) {
                    // The prefix tells an error shown by TFerror from a plain box with the same
                    // words, so comparing the list also checks which window spoke. The text is
                    // read before the click that closes it.
                    boxes.append(u"Ferror: "_s + failure->error->toPlainText());
                    failure->BitBtn1->click();
                } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                    boxes.append(box->text());
                    ModalAnswerer::pressButton(box, u"OK"_s);
                }
            });
        }
        f.control<QToolButton>(u"email"_s)->click();
        return boxes;
    }

private slots:
    void printButtonSavesThenOffersThePreview()
    {
        MainWindowFixture f;
        prepare(f);
        const int id = f.datos->DSinstalacion.fieldByName(u"ID"_s).asInteger();
        ModalAnswerer answerer;
        bool options = false, previewChosen = false;
        QString noteWhileAsking;
        answerer.then([&](QWidget *modal) {
            // The handler only records. A failed QVERIFY in here would return before Cancelar is
            // pressed and leave the window open.
            options = qobject_cast<report::OutputOptionsDialog *>(modal);
            if (auto *preview = modal->findChild<QRadioButton *>(u"previewRadio"_s))
                previewChosen = preview->isChecked();
            // Read while the window still stands: only then does the stored note prove that the
            // save came before the question.
            noteWhileAsking = storedNote(f, id);
            ModalAnswerer::pressButton(modal, u"Cancelar"_s);
        });
        f.control<QToolButton>(u"Imprimir"_s)->click();
        QVERIFY(answerer.allAnswered());
        QVERIFY(options);
        QVERIFY(previewChosen);
        QCOMPARE(noteWhileAsking, u"NOTA PENDIENTE"_s);
        QCOMPARE(f.datos->DSinstalacion.fieldByName(u"ID"_s).asInteger(), id);
        // The set must not be left narrowed to the one installation that was going to be printed.
        QVERIFY(f.datos->DSinstalacion.recordCount() > 1);
    }

    void emailButtonSavesThenAsksForConfirmation()
    {
        MainWindowFixture f;
        prepare(f);
        const int id = f.datos->DSinstalacion.fieldByName(u"ID"_s).asInteger();
        ModalAnswerer answerer;
        bool confirmation = false;
        QString noteWhileAsking;
        answerer.then([&](QWidget *modal) {
            confirmation = qobject_cast<TFconfirmacion *>(modal);
            noteWhileAsking = storedNote(f, id);
            f.screenshot(u"main-email-confirmacion"_s);
            ModalAnswerer::pressButton(modal, u"&No"_s);
        });
        f.control<QToolButton>(u"email"_s)->click();
        QVERIFY(answerer.allAnswered());
        QVERIFY(confirmation);
        QCOMPARE(noteWhileAsking, u"NOTA PENDIENTE"_s);
        // The folder is shared by the class, so this holds only while no earlier slot has produced
        // a sheet in it.
        QVERIFY(QDir(impresos_.path()).isEmpty());
        QCOMPARE(f.datos->DSinstalacion.fieldByName(u"ID"_s).asInteger(), id);
    }

    // The whole road: the button, the confirmation, the date, the PDF, the
    // e-mail window sending it through a real SMTP server, the sent mark.
    void emailButtonSendsTheSheetToTheManager()
    {
        TrustedPeer trusted;
        testing::SmtpPeer &peer = trusted.peer;
        QVERIFY2(peer.started(), "the aiosmtpd peer did not start");

        MainWindowFixture f;
        prepare(f);
        TDatos &d = *f.datos;
        // Ends the edit begun by prepare(), so that the move to installation 1 starts from a
        // record at rest.
        d.DSinstalacion.post();
        QVERIFY(d.DSinstalacion.locate(u"ID"_s, 1));
        const QString expediente = d.DSinstalacionEXPEDIENTE->asString();
        useAccount(d, peer, trusted.user, trusted.password);
        const qsizetype before = peer.received().size();

        bool emailWindow = false;
        const QStringList boxes = emailRoad(f, emailWindow);
        QVERIFY(emailWindow);
        // One box and no more: a failure along the road would add its own text to the list and
        // show it in the comparison.
        QCOMPARE(boxes, QStringList{u"El envío de la Hoja Expte.: %1\nse realizado con exito."_s.arg(expediente)});

        // The expected name is rebuilt from the expediente: 1234 would give Exp1234.pdf in the
        // folder.
        const QString pdf = impresos_.path() + u"/Exp"_s + expediente + u".pdf"_s;
        QVERIFY(testing::pdfText(pdf).contains(expediente));
        QCOMPARE(peer.received().size(), before + 1);
        const testing::ReadMessage read = testing::readMessage(peer.received().last().data);
        QVERIFY(read.parsed);
        QVERIFY(!read.attachments.isEmpty());
        QCOMPARE(read.attachments.last().name, QFileInfo(pdf).fileName());
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Byte for byte: the attachment has to be the file on disk, not just a PDF of the same
        // name.
        QCOMPARE(read.attachments.last().contents, written.readAll());
        QCOMPARE(testing::stored(f, u"select ENVIADO from INSTALACION where ID = 1"_s).toString(), u"S"_s);
        // The date is stored as today at 00:00, so a time of day left in FECHA would fail here.
        QCOMPARE(testing::stored(f, u"select FECHA from INSTALACION where ID = 1"_s).toDateTime(),
                 QDateTime(QDate::currentDate(), QTime(0, 0)));
        // The main window stands on the installation again, among all of them.
        QCOMPARE(d.DSinstalacion.fieldByName(u"ID"_s).asInteger(), 1);
        QVERIFY(d.DSinstalacion.sql.value(1).isEmpty());
    }

    // On a full disk the sheet is not written: Ferror says so, the e-mail
    // window never opens, nothing reaches the server, nothing is marked as
    // sent, and the sheet of an earlier sending keeps its bytes.
    void aFullDiskStopsBeforeTheEmail()
    {
        // Declared first, so it is destroyed last, after the window that writes on it. Where such
        // a disk cannot be had, the test is skipped before a server or a window is started.
        testing::SmallDisk disk;
        if (!disk.unavailable().isEmpty())
            QSKIP(qPrintable(disk.unavailable()));
        TrustedPeer trusted;
        testing::SmtpPeer &peer = trusted.peer;
        QVERIFY2(peer.started(), "the aiosmtpd peer did not start");

        MainWindowFixture f;
        prepare(f);
        // Replaces the folder that prepare() sets, so it has to follow that call.
        f.settings.Impresos = disk.path();
        TDatos &d = *f.datos;
        d.DSinstalacion.post();
        QVERIFY(d.DSinstalacion.locate(u"ID"_s, 1));
        const QString expediente = d.DSinstalacionEXPEDIENTE->asString();
        useAccount(d, peer, trusted.user, trusted.password);
        const QString pdf = disk.filePath(u"Exp"_s + expediente + u".pdf"_s);
        // 30 bytes of heading and 2000 of filling: 2030 known bytes, in which a cut or a partial
        // overwriting would show.
        const QByteArray earlier = "%PDF-1.4 la hoja enviada ayer\n" + QByteArray(2000, 'h');
        // Written before the disk is filled, while there is still room for it.
        QVERIFY(disk.write(QFileInfo(pdf).fileName(), earlier));
        QVERIFY(disk.fill(4096));
        // Listed after the filling, so that the comparison at the end shows a partial or temporary
        // file left by the refused writing.
        const QStringList files = disk.entries();
        const qsizetype before = peer.received().size();

        bool emailWindow = false;
        const QStringList boxes = emailRoad(f, emailWindow);

        QVERIFY(!emailWindow);
        QCOMPARE(boxes, QStringList{u"Ferror: No queda espacio en el disco de la carpeta %1: el archivo %2 no se ha "
                                    "escrito"_s.arg(disk.path(), pdf)});
        QCOMPARE(peer.received().size(), before);
        QCOMPARE(testing::stored(f, u"select ENVIADO from INSTALACION where ID = 1"_s).toString(), u"N"_s);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        QCOMPARE(disk.entries(), files);
        QCOMPARE(d.DSinstalacion.fieldByName(u"ID"_s).asInteger(), 1);
    }

    void refusedSaveProducesNoSheet()
    {
        MainWindowFixture f;
        prepare(f);
        // The record is still in edit from prepare(), so the save that each button tries first
        // meets an empty required field.
        f.datos->DSinstalacionEXPEDIENTE->clear();
        // Both buttons work on the same pending record, so the second pass also checks that the
        // first refusal kept the edit alive.
        for (const char *button : {"Imprimir", "email"}) {
            ModalAnswerer answerer;
            answerer.acknowledge();
            f.control<QToolButton>(QLatin1String(button))->click();
            QVERIFY(answerer.allAnswered());
            // A single text means that neither the output options nor the confirmation came after
            // the refusal.
            QCOMPARE(answerer.texts(), QStringList{u"El Expediente debe tener un valor."_s});
        }
        // Drops the edit, so that no record with an empty expediente is still pending when the
        // fixture closes.
        f.datos->DSinstalacion.cancel();
    }
};

QTEST_MAIN(TestMainImprimir)
#include "tst_main_imprimir.moc"
