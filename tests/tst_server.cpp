// Databases shared through the Firebird server on 127.0.0.1, as several
// workstations use them.
#include "data/SmtpPasswordCipher.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Statement.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QTest>

using testing::Session;
using testing::TestDatabase;

// Runs the database layer and the data module against Firebird over TCP, with several attachments
// open on one database to stand for several workstations. The server password is read once into
// password_ before the tests run, and the sessions log in with it as SYSDBA. Tests that need a
// database build their own, so rows written or connections cut in one do not reach the next. In
// the data module tests, a plain Session looks at the file, or disturbs it, from outside.
class ServerTest : public QObject {
    Q_OBJECT

    QString password_;

    // The "localhost:" prefix sends the client through the network server; a bare path could be
    // opened by an embedded engine instead. The path is therefore resolved by the server process,
    // which must be able to reach the file.
    QString remote(const TestDatabase &database) const { return QStringLiteral("localhost:") + database.path(); }

private slots:
    void initTestCase()
    {
        password_ = qEnvironmentVariable("VOLTANERAIEE_TEST_SERVER_PASSWORD");
        // An unset variable and an empty one both give an empty string here. A skip in
        // initTestCase skips the whole class, so a run without a server reports no failures.
        if (password_.isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
    }

    void connectsThroughTheServer()
    {
        TestDatabase database;
        Session session(remote(database), QStringLiteral("SYSDBA"), password_);
        // Asks the server how this very attachment arrived. An embedded attachment has no remote
        // protocol, so it could not pass; the value also needs localhost to resolve to IPv4.
        QCOMPARE(db::selectValue(*session.transaction,
                                 QStringLiteral("select trim(MON$REMOTE_PROTOCOL) from MON$ATTACHMENTS "
                                                "where MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                     .toString(),
                 QStringLiteral("TCPv4"));
        QCOMPARE(db::selectValue(*session.transaction, QStringLiteral("select VERSION from PARAMETROS where ID = 1"))
                     .toInt(),
                 1);
    }

    void aWrongPasswordIsRefused()
    {
        TestDatabase database;
        try {
            Session session(remote(database), QStringLiteral("SYSDBA"), password_ + QStringLiteral("x"));
            QFAIL("connected with a wrong password");
        } catch (const db::DatabaseError &e) {
            // Looks for the word in the error so that a refusal for another reason, such as an
            // unreachable server, does not count as a pass.
            QVERIFY2(e.message().contains(QLatin1String("password"), Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

    void aMissingFileIsReportedByTheServer()
    {
        // The password is the right one, which leaves the file as the only thing wrong.
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, Session(QStringLiteral("localhost:/nonexistent/voltanera.fdb"),
                                                            QStringLiteral("SYSDBA"), password_));
    }

    void workstationsSeeEachOthersCommitsAtOnce()
    {
        TestDatabase database(TestDatabase::Contents::Demo);
        Session first(remote(database), QStringLiteral("SYSDBA"), password_);
        Session second(remote(database), QStringLiteral("SYSDBA"), password_);
        const QString count = QStringLiteral("select count(*) from GESTORES");
        // This read puts the second transaction to use before the insert. Under snapshot isolation
        // it would go on seeing this count after the first one's commit, so the later checks hold
        // only with read committed.
        const int before = db::selectValue(*second.transaction, count).toInt();

        db::executeSql(*first.transaction,
                       QStringLiteral("insert into GESTORES (ID, NOMBRE) values (77, 'LÓPEZ GARCÍA, MARÍA')"));
        QCOMPARE(db::selectValue(*second.transaction, count).toInt(), before); // not yet committed
        first.transaction->commitRetaining();
        // The second workstation's transaction stays open and still sees it.
        QCOMPARE(db::selectValue(*second.transaction, count).toInt(), before + 1);
        // Reading the name back also checks that accented letters survive the trip from one
        // connection to the other.
        QCOMPARE(db::selectValue(*second.transaction, QStringLiteral("select NOMBRE from GESTORES where ID = 77"))
                     .toString(),
                 QStringLiteral("LÓPEZ GARCÍA, MARÍA"));
    }

    void aConflictingWriteWaitsABoundedTime()
    {
        TestDatabase database(TestDatabase::Contents::Demo);
        Session first(remote(database), QStringLiteral("SYSDBA"), password_);
        Session second(remote(database), QStringLiteral("SYSDBA"), password_);
        const QString update = QStringLiteral("update GESTORES set TELEFONO = :T where ID = 1");
        // Left uncommitted on purpose: the new row version blocks other writers of manager 1 until
        // the first session commits.
        db::executeSql(*first.transaction, update, {{"T", "976000001"}});
        QElapsedTimer timer;
        timer.start();
        try {
            // Same row as above, so the server holds this statement until the lock timeout runs
            // out and then raises the error.
            db::executeSql(*second.transaction, update, {{"T", "976000002"}});
            QFAIL("the conflicting update went through");
        } catch (const db::DatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("lock"), Qt::CaseInsensitive) ||
                         e.message().contains(QLatin1String("deadlock"), Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        // The limit is the lock timeout plus 20 seconds of slack, in milliseconds: a timeout of 10
        // would allow 30000. It is checked only once the update has returned.
        QVERIFY(timer.elapsed() < (db::Transaction::kLockTimeoutSeconds + 20) * 1000);
        // Once the first one commits, the second can write.
        first.transaction->commitRetaining();
        // Uses the transaction whose update failed, showing that the error undid that statement
        // alone and left the transaction usable.
        db::executeSql(*second.transaction, update, {{"T", "976000002"}});
    }

    // The path goes to the server as the file system names it (UTF-8).
    void opensADatabaseUnderAnAccentedFolder()
    {
        testing::DatosFixture f(TestDatabase::Contents::Demo, testing::DatosFixture::defaultKey(),
                                testing::DatosFixture::Engine::Server, QStringLiteral("Instalación Eléctrica/año 2026"));
        QVERIFY2(f.started, qPrintable(f.view.messages.join(QLatin1Char('|'))));
        QVERIFY(f.view.messages.isEmpty());
        QCOMPARE(f.datos->DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger(), 4);
        // The server's own name for the open file, so equality shows that the accents and the
        // space arrived unchanged.
        QCOMPARE(db::selectValue(f.datos->IBTrans, QStringLiteral("select MON$DATABASE_NAME from MON$DATABASE"))
                     .toString(),
                 f.database.path());
        // What it writes there, another workstation reads from that file.
        f.datos->DSgestores.edit();
        f.datos->DSgestores.fieldByName(QStringLiteral("TELEFONO")).setText(QStringLiteral("976 444 444"));
        f.datos->DSgestores.post();
        Session other(remote(f.database), QStringLiteral("SYSDBA"), password_);
        // No commit is called after post(), so another connection counts the row only if post()
        // committed it.
        QCOMPARE(db::selectValue(*other.transaction,
                                 QStringLiteral("select count(*) from GESTORES where TELEFONO = '976 444 444'"))
                     .toInt(),
                 1);
    }

    // Workstation B, with another ClaveCifrado, saves an installer whose
    // password A stored: the password survives, and B refuses to send it.
    void aWorkstationWithAnotherKeyKeepsThePassword()
    {
        const QByteArray keyA(32, '\x5a');
        const QByteArray keyB(32, '\x11');
        testing::DatosFixture a(TestDatabase::Contents::Demo, keyA, testing::DatosFixture::Engine::Server);
        QVERIFY(a.started);
        db::DataSet &installersA = a.datos->DSinstalador;
        installersA.edit();
        installersA.fieldByName(QStringLiteral("SMTP_AUTENTIFICACION")).setText(QStringLiteral("S"));
        installersA.fieldByName(QStringLiteral("SMTP_USUARIO")).setText(QStringLiteral("oficina"));
        installersA.fieldByName(QStringLiteral("SMTP_CLAVE")).setText(QStringLiteral("secreto ñ"));
        installersA.post();
        const int id = installersA.fieldByName(QStringLiteral("ID")).asInteger();
        Session reader(remote(a.database), QStringLiteral("SYSDBA"), password_);
        const auto column = [&](const char *name) {
            reader.transaction->commitRetaining(); // what is committed now
            return db::selectValue(*reader.transaction,
                                   QStringLiteral("select %1 from INSTALADOR where ID = :ID").arg(QLatin1String(name)),
                                   {{QStringLiteral("ID"), id}});
        };
        const QString atRest = column("SMTP_CLAVE").toString();
        // Without this, the later comparison with atRest would pass just as well for a password
        // stored in plain text.
        QVERIFY(SmtpPasswordCipher::isSealed(atRest));

        testing::HeadlessView viewB;
        // Built on A's settings so that both open the same database; only the key differs. viewB
        // is declared first and so outlives b.
        TDatos b(
            a.settings, viewB,
            [this](db::LoginRequest &login) {
                login.password = password_;
                return true;
            },
            keyB);
        QVERIFY(b.DataModuleCreate());
        QVERIFY(b.DSinstalador.locate(QStringLiteral("ID"), id));
        QString refused;
        try {
            // Expected to throw. If it returned, refused would stay empty and the check below
            // would fail.
            b.smtpLoginPassword();
        } catch (const platform::Error &error) {
            refused = error.message();
        }
        QVERIFY2(refused.contains(QLatin1String("vuelva a escribirla en este equipo")), qPrintable(refused));
        b.DSinstalador.edit();
        b.DSinstalador.fieldByName(QStringLiteral("TELEFONO")).setText(QStringLiteral("976 555 555"));
        b.DSinstalador.post();
        QCOMPARE(column("TELEFONO").toString(), QStringLiteral("976 555 555"));
        // Compares the stored text itself: B's save neither blanked the password nor sealed it
        // again with its own key.
        QCOMPARE(column("SMTP_CLAVE").toString(), atRest);

        // A reads the installers again and still logs in with its password.
        installersA.close();
        installersA.open();
        QVERIFY(installersA.locate(QStringLiteral("ID"), id));
        QCOMPARE(installersA.fieldByName(QStringLiteral("TELEFONO")).asString(), QStringLiteral("976 555 555"));
        QCOMPARE(a.datos->smtpLoginPassword(), QStringLiteral("secreto ñ"));
        b.DataModuleDestroy();
    }

    void aServerThatGoesAwayGivesItsMessageNotACrash()
    {
        testing::DatosFixture f(TestDatabase::Contents::Demo, testing::DatosFixture::defaultKey(),
                                testing::DatosFixture::Engine::Server);
        QVERIFY(f.started);
        f.datos->DSinstalacion.first();
        // Another workstation's administrator cuts every other attachment.
        Session admin(remote(f.database), QStringLiteral("SYSDBA"), password_);
        // Deleting rows of MON$ATTACHMENTS is how Firebird closes connections. The condition
        // spares the administrator's own, which still has to commit.
        db::executeSql(*admin.transaction,
                       QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
        admin.transaction->commit();
        try {
            f.datos->DSinstalacion.next();
            QFAIL("the lost connection went unnoticed");
        } catch (const platform::Error &error) {
            // Caught as the base class and then cast, so an error of the wrong type fails with its
            // message instead of escaping the test.
            const auto *lost = dynamic_cast<const db::ConnectionLostError *>(&error);
            QVERIFY2(lost, qPrintable(error.message()));
            const db::ConnectionLostError &e = *lost;
            // Said in Spanish, the server's words kept as detail.
            QVERIFY2(e.message().startsWith(QStringLiteral("Se ha perdido la conexión con el servidor de la base de "
                                                           "datos.\n\r")),
                     qPrintable(e.message()));
            QVERIFY2(!e.detail().isEmpty(), "the server's message is kept");
        }
        try {
            f.datos->GrabarPendientes();
            QFAIL("a commit on a lost connection succeeded");
        } catch (const platform::Error &) {
            // The connection's loss, or what the client makes of a cursor of it.
        }
        // Leaving still ends in order, nothing escapes, and nothing more is
        // shown: the loss was told when it was met (the main window offers
        // to connect again), and every saved record was committed then.
        f.datos->DataModuleDestroy();
        // Covers the whole test: the earlier failures were thrown to the caller, not shown in the
        // view.
        QCOMPARE(f.view.errors, QStringList{});
    }
};

QTEST_GUILESS_MAIN(ServerTest)
#include "tst_server.moc"
