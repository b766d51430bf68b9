// Start-up and shutdown of the data module.
#include "tests/support/DatosFixture.h"

#include "platform/db/Statement.h"

#include <QProcess>
#include <QTest>

using testing::DatosFixture;
using testing::TestDatabase;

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
                             "correctas"});
        QVERIFY(!datos.DSinstalacion.active());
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
