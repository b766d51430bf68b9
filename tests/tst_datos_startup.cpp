// Start-up and shutdown of the data module.
#include "tests/support/DatosFixture.h"

#include "platform/db/Statement.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using testing::DatosFixture;
using testing::TestDatabase;

namespace {

const QString kConexionFallida = QStringLiteral("No se ha podido realizar la conexión con la\n\rbase de datos: ");
const QString kCompruebe = QStringLiteral("Compruebe que la ruta, el usuario y la clave sean correctas");

// A port on the loopback where nothing listens: taken, then let go.
int closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const int port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class DatosStartupTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheLastInstallationWithItsIndicator()
    {
        DatosFixture f;
        QVERIFY(f.started);
        QCOMPARE(f.logins, 1);
        QCOMPARE(f.datos->DSinstalacion.fieldByName("ID").asInteger(), 4);
        QVERIFY(f.datos->DSinstalacion.eof());
        QCOMPARE(f.view.sent, f.datos->DSinstalacionENVIADO->asString() == "S");
        // The details and the location lists follow the current installation.
        QVERIFY(f.datos->DSarmarios.active() && f.datos->DSderivaciones.active() && f.datos->DSadjuntos.active());
        for (int row = 0; row < f.datos->DSarmarios.recordCount(); ++row)
            QCOMPARE(f.datos->DSarmarios.fieldByName("INSTALACION").valueAt(row).toInt(), 4);
        QVERIFY(!f.datos->DSinstalacion.fieldByName("Nmunicipio").displayText().isEmpty());
        QVERIFY(f.datos->Qprovincias.allFetched());
        QCOMPARE(f.datos->Qprovincias.recordCount(), 52);
    }

    void startsOnAnEmptyTableWithTheIndicatorCleared()
    {
        DatosFixture f(TestDatabase::Contents::Catalogues);
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.isEmpty());
        QVERIFY(f.datos->DSarmarios.isEmpty());
        QVERIFY(!f.view.sent);
        // The move to the last record clears it even when it was checked.
        f.view.sent = true;
        f.datos->DSinstalacion.last();
        QVERIFY(!f.view.sent);
    }

    // The path goes to the engine as the file system names it (UTF-8), not
    // in the connection's character set.
    void opensADatabaseUnderAnAccentedFolder()
    {
        DatosFixture f(TestDatabase::Contents::Demo, DatosFixture::defaultKey(), DatosFixture::Engine::Embedded,
                       QStringLiteral("Instalación Eléctrica/año 2026"));
        QVERIFY(f.database.path().contains(QStringLiteral("Instalación Eléctrica/año 2026/")));
        QVERIFY2(f.started, qPrintable(f.view.messages.join(QLatin1Char('|'))));
        QVERIFY(f.view.messages.isEmpty());
        QCOMPARE(f.datos->DSinstalacion.fieldByName("ID").asInteger(), 4);
        QCOMPARE(db::selectValue(f.datos->IBTrans, QStringLiteral("select MON$DATABASE_NAME from MON$DATABASE"))
                     .toString(),
                 f.database.path());
    }

    void aFailedConnectionShowsTheMessageWithThePath()
    {
        testing::HeadlessView view;
        config::MachineSettings settings;
        settings.Basededatos = QStringLiteral("/nonexistent/voltanera.fdb");
        settings.Usuario = QStringLiteral("SYSDBA");
        TDatos datos(settings, view, [](db::LoginRequest &) { return true; }, DatosFixture::defaultKey());
        QVERIFY(!datos.DataModuleCreate());
        QCOMPARE(view.messages,
                 QStringList{"No se ha podido realizar la conexión con la\n\rbase de datos: "
                             "/nonexistent/voltanera.fdb.\n\rCompruebe que la ruta, el usuario y la clave sean "
                             "correctas\n\r\n\rEl archivo /nonexistent/voltanera.fdb no existe."});
        QVERIFY(!datos.DSinstalacion.active());
    }

    // Each failure keeps the sentence and says why, in its own words: what
    // the user must fix is not the same for each.
    void aFailedConnectionSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("wrong password") << "wrong password";
        QTest::newRow("unknown user") << "unknown user";
        QTest::newRow("missing file") << "missing file";
        QTest::newRow("missing file on the server") << "missing file on the server";
        QTest::newRow("stopped server") << "stopped server";
        QTest::newRow("not a database") << "not a database";
    }

    void aFailedConnectionSaysWhy()
    {
        QFETCH(QString, kind);
        const QString password = DatosFixture::serverPassword();
        const bool server = kind.contains(QLatin1String("password")) || kind.contains(QLatin1String("user"))
                            || kind.contains(QLatin1String("server"));
        if (server && password.isEmpty() && kind != QLatin1String("stopped server"))
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
        TestDatabase database;
        QTemporaryDir folder;
        QString path, user = QStringLiteral("SYSDBA"), key = password, reason;
        if (kind == QLatin1String("wrong password") || kind == QLatin1String("unknown user")) {
            path = QStringLiteral("127.0.0.1:") + database.path();
            if (kind == QLatin1String("wrong password"))
                key = password + QStringLiteral("-no");
            else
                user = QStringLiteral("NADIE");
            reason = QStringLiteral("El servidor no acepta el usuario «%1» con esa clave: el usuario o la clave no "
                                    "son correctos.")
                         .arg(user);
        } else if (kind == QLatin1String("missing file")) {
            path = folder.filePath(QStringLiteral("no-está.fdb"));
            reason = QStringLiteral("El archivo %1 no existe.").arg(path);
        } else if (kind == QLatin1String("missing file on the server")) {
            // A folder the server's account may look into (the test's own
            // is closed to it): that no file is there is all it finds. The
            // server sends the system's reason as its own text, not as a
            // number; it is told the same.
            path = QStringLiteral("127.0.0.1:/nonexistent/no-está.fdb");
            reason = QStringLiteral("El archivo /nonexistent/no-está.fdb no existe.");
        } else if (kind == QLatin1String("stopped server")) {
            const int port = closedPort();
            QVERIFY(port > 0);
            path = QStringLiteral("127.0.0.1/%1:").arg(port) + database.path();
            reason = QStringLiteral("No se ha podido llegar al servidor de la base de datos en 127.0.0.1, puerto %1: "
                                    "no está en marcha, no atiende en ese puerto o la red no llega a él.")
                         .arg(port);
        } else {
            path = folder.filePath(QStringLiteral("notas.fdb"));
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write(QByteArray(16384, 'x'));
            text.close();
            reason = QStringLiteral("El archivo %1 no es una base de datos de Firebird.").arg(path);
        }
        testing::HeadlessView view;
        config::MachineSettings settings;
        settings.Basededatos = path;
        settings.Usuario = user;
        TDatos datos(settings, view, [&](db::LoginRequest &login) {
            login.password = key;
            return true;
        }, DatosFixture::defaultKey());
        QVERIFY(!datos.DataModuleCreate());
        QVERIFY(!datos.DSinstalacion.active());
        QCOMPARE(view.messages.size(), 1);
        const QString expected = kConexionFallida + path + QStringLiteral(".\n\r") + kCompruebe +
                                 QStringLiteral("\n\r\n\r") + reason;
        QCOMPARE(view.messages.first(), expected);
    }

    // A second program on the same local file: the engine that has it open
    // keeps it, and the user is told so rather than to check the path, the
    // user and the password. Once it is closed the program starts.
    void aFileOpenInAnotherProgramIsSaidToBeInUse()
    {
        TestDatabase database(TestDatabase::Contents::Demo);
        QProcess other;
        other.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"),
                                                QStringLiteral("SYSDBA"), database.path()});
        QVERIFY(other.waitForStarted());
        // isql-fb buffers its own output into a pipe; a shell it starts
        // after a statement has run does not.
        other.write("select 1 from RDB$DATABASE;\nshell echo attached;\n");
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += other.readAllStandardOutput()).contains("attached"), 10000);

        testing::HeadlessView view;
        config::MachineSettings settings;
        settings.Basededatos = database.path();
        settings.Usuario = QStringLiteral("SYSDBA");
        {
            TDatos datos(settings, view, [](db::LoginRequest &) { return true; }, DatosFixture::defaultKey());
            QVERIFY(!datos.DataModuleCreate());
            QVERIFY(!datos.DSinstalacion.active());
        }
        QCOMPARE(view.messages,
                 QStringList{"No se ha podido realizar la conexión con la\n\rbase de datos: " + database.path() +
                             ".\n\rLa base de datos está abierta en otro programa (otra ventana de VoltaneraIEE, "
                             "isql-fb o un servidor de Firebird): ciérrelo y vuelva a intentarlo"});

        other.write("quit;\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        view.messages.clear();
        TDatos datos(settings, view, [](db::LoginRequest &) { return true; }, DatosFixture::defaultKey());
        QVERIFY2(datos.DataModuleCreate(), qPrintable(view.messages.join(QLatin1Char('|'))));
        QCOMPARE(datos.DSinstalacion.fieldByName("ID").asInteger(), 4);
    }
};

QTEST_GUILESS_MAIN(DatosStartupTest)
#include "tst_datos_startup.moc"
