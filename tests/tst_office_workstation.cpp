// A workstation of an office on another computer: the program's data module
// reaching the office's Firebird server over the network, as the program's
// own database user, beside a second workstation on the server machine
// itself (127.0.0.1). tests/scripts/tst_office_network.sh sets the scene
// (network namespaces, the server set up by scripts/setup-server) and runs
// this suite inside the workstation's namespace; run any other way it skips.
//
// Environment:
//   VOLTANERAIEE_OFFICE_DATABASE        the line setup-server printed (host:alias)
//   VOLTANERAIEE_OFFICE_LOCAL_DATABASE  the same database as 127.0.0.1:alias
//   VOLTANERAIEE_OFFICE_USER/_PASSWORD  the program's database user
//   VOLTANERAIEE_OFFICE_OTHER_USER/_OTHER_PASSWORD  a second person's user
//   VOLTANERAIEE_OFFICE_SERVER_NETNS    the server machine's network namespace
//   VOLTANERAIEE_OFFICE_ADDRESS         this workstation's own address
#include "platform/db/Statement.h"
#include "tests/support/DatosRules.h"

#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <memory>

using namespace testing;

namespace {

const QString kConexionFallida = QStringLiteral("No se ha podido realizar la conexión con la\n\rbase de datos: ");
const QString kCompruebe = QStringLiteral("Compruebe que la ruta, el usuario y la clave sean correctas");
const QString kChangedKept = QStringLiteral(
    "ERROR: Otro puesto de trabajo ha modificado este registro y sus cambios no se han grabado.\n\r"
    "Se muestran los datos guardados con sus cambios encima: revíselos y grabe de nuevo, o cancele para "
    "descartarlos");

QString env(const char *name) { return qEnvironmentVariable(name); }

// Runs `open` with this thread in another network namespace, so the sockets
// it makes belong there; the thread comes back to its own afterwards. A
// socket keeps the namespace it was made in, so the connection stays on the
// server machine's loopback.
template <typename Open>
void inNetworkNamespace(const QString &path, Open &&open)
{
    const int own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int other = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (own < 0 || other < 0 || setns(other, CLONE_NEWNET) != 0)
        qFatal("Cannot enter the network namespace %s", qPrintable(path));
    ::close(other);
    open();
    if (setns(own, CLONE_NEWNET) != 0)
        qFatal("Cannot come back to this workstation's network namespace");
    ::close(own);
}

// One workstation: the data module started as the program starts it, with
// the user and password typed into the login dialog.
struct Workstation {
    Workstation(const QString &database, const QString &user, const QString &password)
    {
        settings.Basededatos = database;
        settings.Usuario = user;
        datos = std::make_unique<TDatos>(
            settings, view,
            [password](db::LoginRequest &login) {
                login.password = password;
                return true;
            },
            DatosFixture::defaultKey());
        started = datos->DataModuleCreate();
    }

    TDatos &d() { return *datos; }
    QVariant ask(const QString &sql) { return db::selectValue(datos->IBTrans, sql); }
    // The address the server sees this workstation coming from (it
    // writes "address/port").
    QString seenFrom()
    {
        return ask(QStringLiteral("select mon$remote_address from mon$attachments "
                                  "where mon$attachment_id = current_connection"))
            .toString()
            .trimmed()
            .section(QLatin1Char('/'), 0, 0);
    }

    config::MachineSettings settings;
    HeadlessView view;
    std::unique_ptr<TDatos> datos;
    bool started = false;
};



} // namespace

class OfficeWorkstationTest : public QObject {
    Q_OBJECT

    QString database, local, user, password, otherUser, otherPassword, serverNamespace, address;

    // The workstation on the server machine, as the second person.
    std::unique_ptr<Workstation> onTheServer()
    {
        std::unique_ptr<Workstation> w;
        inNetworkNamespace(serverNamespace,
                           [&] { w = std::make_unique<Workstation>(local, otherUser, otherPassword); });
        return w;
    }
    std::unique_ptr<Workstation> here() { return std::make_unique<Workstation>(database, user, password); }

private slots:
    void initTestCase()
    {
        database = env("VOLTANERAIEE_OFFICE_DATABASE");
        local = env("VOLTANERAIEE_OFFICE_LOCAL_DATABASE");
        user = env("VOLTANERAIEE_OFFICE_USER");
        password = env("VOLTANERAIEE_OFFICE_PASSWORD");
        otherUser = env("VOLTANERAIEE_OFFICE_OTHER_USER");
        otherPassword = env("VOLTANERAIEE_OFFICE_OTHER_PASSWORD");
        serverNamespace = env("VOLTANERAIEE_OFFICE_SERVER_NETNS");
        address = env("VOLTANERAIEE_OFFICE_ADDRESS");
        if (database.isEmpty() || serverNamespace.isEmpty())
            QSKIP("run by tests/scripts/tst_office_network.sh, which builds the office's network (as root)");
    }

    void logsInOverTheNetworkAsTheProgramsUser()
    {
        auto a = here();
        QVERIFY(a->started);
        QCOMPARE(a->view.messages, QStringList());
        QCOMPARE(a->ask(QStringLiteral("select current_user from rdb$database")).toString().trimmed(), user);
        QCOMPARE(a->seenFrom(), address);
        QVERIFY(currentId(a->d().DSinstalacion) > 0);

        auto b = onTheServer();
        QVERIFY(b->started);
        QCOMPARE(b->seenFrom(), QStringLiteral("127.0.0.1"));
        QCOMPARE(b->ask(QStringLiteral("select current_user from rdb$database")).toString().trimmed(), otherUser);
        // Both stand on the same installation, the last one.
        QCOMPARE(currentId(b->d().DSinstalacion), currentId(a->d().DSinstalacion));
    }

    void aLoginTheServerRefusesIsTold_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("why");
        const QString host = database.section(QLatin1Char(':'), 0, 0);
        const QString refused = QStringLiteral("El servidor no acepta el usuario «%1» con esa clave: el usuario o la "
                                               "clave no son correctos.");
        QTest::newRow("wrong password") << database << user << QStringLiteral("no-es-la-clave") << refused.arg(user);
        QTest::newRow("unknown user") << database << QStringLiteral("NADIE") << password
                                      << refused.arg(QStringLiteral("NADIE"));
        QTest::newRow("alias that does not exist") << host + QStringLiteral(":no_existe") << user << password
                                                   << QStringLiteral("El archivo no_existe no existe.");
        QTest::newRow("no server on that port")
            << host + QStringLiteral("/3051:") + database.section(QLatin1Char(':'), 1) << user << password
            << QStringLiteral("No se ha podido llegar al servidor de la base de datos en %1, puerto 3051: no está en "
                              "marcha, no atiende en ese puerto o la red no llega a él.")
                   .arg(host);
    }

    void aLoginTheServerRefusesIsTold()
    {
        QFETCH(QString, where);
        QFETCH(QString, who);
        QFETCH(QString, key);
        QFETCH(QString, why);
        Workstation w(where, who, key);
        QVERIFY(!w.started);
        QCOMPARE(w.view.messages, QStringList{kConexionFallida + where + QStringLiteral(".\n\r") + kCompruebe +
                                              QStringLiteral("\n\r\n\r") + why});
    }

    void anEditSavedHereIsReadOnTheServer()
    {
        auto a = here();
        auto b = onTheServer();
        const int id = currentId(a->d().DSinstalacion);
        set(a->d(), QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("DESDE OTRO EQUIPO"));
        QVERIFY(post(a->d()));
        QCOMPARE(a->view.messages, QStringList());
        QCOMPARE(b->ask(QStringLiteral("select SOLICITANTE_NOTA from INSTALACION where ID = %1").arg(id)).toString(),
                 QStringLiteral("DESDE OTRO EQUIPO"));
    }

    void aCopyDrawsItsKeysAsTheProgramsUser()
    {
        // The stored procedure and the generators it draws from.
        auto a = here();
        auto b = onTheServer();
        const int source = currentId(a->d().DSinstalacion);
        const int before = b->ask(QStringLiteral("select count(*) from INSTALACION")).toInt();
        a->d().SPcopiar.setParam(QStringLiteral("VIEJA"), source);
        a->d().SPcopiar.execProc();
        const int copy = a->d().SPcopiar.param(QStringLiteral("NUEVA")).toInt();
        a->d().IBTrans.commitRetaining();
        QVERIFY(copy > source);
        QCOMPARE(b->ask(QStringLiteral("select count(*) from INSTALACION")).toInt(), before + 1);
        QCOMPARE(b->ask(QStringLiteral("select count(*) from INSTALACION_ARMARIO where INSTALACION = %1").arg(copy)),
                 b->ask(QStringLiteral("select count(*) from INSTALACION_ARMARIO where INSTALACION = %1").arg(source)));
    }

    void aChangeFromTheServerMachineMeetsTheEditHere()
    {
        auto a = here();
        auto b = onTheServer();
        QCOMPARE(currentId(a->d().DSinstalacion), currentId(b->d().DSinstalacion));
        const QString applicant = QStringLiteral("SOLICITANTE_NOMBRE");
        set(a->d(), applicant, QStringLiteral("ESCRITO EN EL PUESTO"));
        set(b->d(), applicant, QStringLiteral("ESCRITO EN EL SERVIDOR"));
        QVERIFY(post(b->d()));

        QVERIFY(!post(a->d()));
        QCOMPARE(a->view.messages, QStringList{kChangedKept});
        const int id = currentId(a->d().DSinstalacion);
        const QString storedSql = QStringLiteral("select %1 from INSTALACION where ID = %2").arg(applicant).arg(id);
        QCOMPARE(b->ask(storedSql).toString(), QStringLiteral("ESCRITO EN EL SERVIDOR"));
        // The typing stays, over the stored record: saved again, it is written.
        QCOMPARE(a->d().DSinstalacion.fieldByName(applicant).asString(), QStringLiteral("ESCRITO EN EL PUESTO"));
        QVERIFY(post(a->d()));
        QCOMPARE(b->ask(storedSql).toString(), QStringLiteral("ESCRITO EN EL PUESTO"));
    }

    void anInstallationSentOnTheServerMachineIsNotChangedHere()
    {
        auto a = here();
        auto b = onTheServer();
        const int id = currentId(a->d().DSinstalacion);
        QCOMPARE(currentId(b->d().DSinstalacion), id);
        const QString noteSql = QStringLiteral("select SOLICITANTE_NOTA from INSTALACION where ID = %1").arg(id);
        const QString note = b->ask(noteSql).toString();
        b->d().CambiandoEnviado = true;
        set(b->d(), QStringLiteral("ENVIADO"), QStringLiteral("S"));
        QVERIFY(post(b->d()));
        b->d().CambiandoEnviado = false;

        QCOMPARE(refusal([&] { set(a->d(), QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("NO DEBE LLEGAR")); }),
                 kEnviada);
        QCOMPARE(a->d().DSinstalacion.state(), db::DataSetState::Browse);
        QVERIFY(a->view.sent);
        QCOMPARE(b->ask(noteSql).toString(), note);
        QCOMPARE(b->ask(QStringLiteral("select ENVIADO from INSTALACION where ID = %1").arg(id)).toString(),
                 QStringLiteral("S"));
    }
};

QTEST_MAIN(OfficeWorkstationTest)
#include "tst_office_workstation.moc"
