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
#include "platform/db/DatabaseError.h"
#include "platform/db/Statement.h"
#include "tests/support/DatosRules.h"

#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <memory>

using namespace testing;

namespace {

// The line breaks in these texts are "\n\r", in that order, and the comparisons are exact. The
// full message is this text, the database line, ".\n\r", kCompruebe, a doubled break and then the
// reason.
const QString kConexionFallida = QStringLiteral("No se ha podido realizar la conexión con la\n\rbase de datos: ");
const QString kCompruebe = QStringLiteral("Compruebe que la ruta, el usuario y la clave sean correctas");
const QString kChangedKept = QStringLiteral(
    "ERROR: Otro puesto de trabajo ha modificado este registro y sus cambios no se han grabado.\n\r"
    "Se muestran los datos guardados con sus cambios encima: revíselos y grabe de nuevo, o cancele para "
    "descartarlos");

// An unset variable gives an empty string, which is what initTestCase looks for before it skips.
QString env(const char *name) { return qEnvironmentVariable(name); }

// Runs `open` with this thread in another network namespace, so the sockets
// it makes belong there; the thread comes back to its own afterwards. A
// socket keeps the namespace it was made in, so the connection stays on the
// server machine's loopback.
template <typename Open>
void inNetworkNamespace(const QString &path, Open &&open)
{
    // Opened before the switch, because afterwards the same path would name the other namespace
    // and there would be no way back. It is thread-self because setns moves the calling thread
    // alone. The leading :: is needed here, as the parameter open hides the system call.
    const int own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int other = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    // CLONE_NEWNET makes setns refuse a file that is not a network namespace. Entering one needs
    // root's privileges, and a failure ends the whole run, since a connection made from the wrong
    // side would test something else.
    if (own < 0 || other < 0 || setns(other, CLONE_NEWNET) != 0)
        qFatal("Cannot enter the network namespace %s", qPrintable(path));
    ::close(other);
    open();
    // A thread left on the server's side would open every later connection of the suite from
    // there, so this failure ends the run too.
    if (setns(own, CLONE_NEWNET) != 0)
        qFatal("Cannot come back to this workstation's network namespace");
    ::close(own);
}

// One workstation: the data module started as the program starts it, with
// the user and password typed into the login dialog.
struct Workstation {
    // Connects during construction, so the namespace the thread is in at that moment decides where
    // the connection comes from. A refused login does not throw: it leaves started false and its
    // text in view.messages.
    Workstation(const QString &database, const QString &user, const QString &password)
    {
        settings.Basededatos = database;
        settings.Usuario = user;
        datos = std::make_unique<TDatos>(
            settings, view,
            [password](db::LoginRequest &login) {
                // Stands in for the dialog: it fills in the password and returns true, as when the
                // user accepts. The callback owns a copy of the password.
                login.password = password;
                return true;
            },
            DatosFixture::defaultKey());
        started = datos->DataModuleCreate();
    }

    TDatos &d() { return *datos; }
    // Reads in the module's own transaction, so it sees this workstation's own changes and
    // whatever the others have committed.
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

    // Members are destroyed in reverse order, so datos goes first, while the settings and the view
    // it was given still exist. Keep it declared after them.
    config::MachineSettings settings;
    HeadlessView view;
    std::unique_ptr<TDatos> datos;
    bool started = false;
};



} // namespace

// The tests share one server database, and what one of them commits is still there for the next.
// They run in the order they are declared, and each opens its own workstations, which close when
// it ends.
class OfficeWorkstationTest : public QObject {
    Q_OBJECT

    QString database, local, user, password, otherUser, otherPassword, serverNamespace, address;

    // The workstation on the server machine, as the second person.
    std::unique_ptr<Workstation> onTheServer()
    {
        // Declared outside the lambda so that the workstation outlives the visit to the namespace.
        // Its later queries run from the suite's own namespace, over the connection already open.
        std::unique_ptr<Workstation> w;
        inNetworkNamespace(serverNamespace,
                           [&] { w = std::make_unique<Workstation>(local, otherUser, otherPassword); });
        return w;
    }
    // Runs in the namespace the suite was started in, so the connection crosses the network to the
    // server.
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
        // A skip in initTestCase skips every test of the suite. These two values are enough to
        // tell that the script has set the scene.
        if (database.isEmpty() || serverNamespace.isEmpty())
            QSKIP("run by tests/scripts/tst_office_network.sh, which builds the office's network (as root)");
    }

    void logsInOverTheNetworkAsTheProgramsUser()
    {
        auto a = here();
        QVERIFY(a->started);
        QCOMPARE(a->view.messages, QStringList());
        // The table rdb$database has exactly one row, which makes it the usual source for a single
        // value in Firebird. The comparison is case sensitive, so the variable must hold the name
        // as the server writes it.
        QCOMPARE(a->ask(QStringLiteral("select current_user from rdb$database")).toString().trimmed(), user);
        QCOMPARE(a->seenFrom(), address);
        // A key above zero means the login also opened the installations and stands on a record.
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
        // The part before the colon. With "oficina:datos" the host is "oficina", the missing alias
        // becomes "oficina:no_existe" and the wrong port becomes "oficina/3051:datos".
        const QString host = database.section(QLatin1Char(':'), 0, 0);
        const QString refused = QStringLiteral("El servidor no acepta el usuario «%1» con esa clave: el usuario o la "
                                               "clave no son correctos.");
        // A wrong password and an unknown user expect the same sentence, differing in the name
        // alone: the message does not tell which of the two was wrong.
        QTest::newRow("wrong password") << database << user << QStringLiteral("no-es-la-clave") << refused.arg(user);
        QTest::newRow("unknown user") << database << QStringLiteral("NADIE") << password
                                      << refused.arg(QStringLiteral("NADIE"));
        QTest::newRow("alias that does not exist") << host + QStringLiteral(":no_existe") << user << password
                                                   << QStringLiteral("El archivo no_existe no existe.");
        // Firebird takes the port after a slash, between the host and the alias. The expected
        // reason names both the host and the port.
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
        // The database line appears in the message as it was given, port included. Comparing the
        // whole list also proves that the user is told once.
        QCOMPARE(w.view.messages, QStringList{kConexionFallida + where + QStringLiteral(".\n\r") + kCompruebe +
                                              QStringLiteral("\n\r\n\r") + why});
    }

    void anEditSavedHereIsReadOnTheServer()
    {
        auto a = here();
        // Connected before the edit is saved, so its transaction has to see what others commit
        // after it began.
        auto b = onTheServer();
        const int id = currentId(a->d().DSinstalacion);
        set(a->d(), QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("DESDE OTRO EQUIPO"));
        QVERIFY(post(a->d()));
        QCOMPARE(a->view.messages, QStringList());
        QCOMPARE(b->ask(QStringLiteral("select SOLICITANTE_NOTA from INSTALACION where ID = %1").arg(id)).toString(),
                 QStringLiteral("DESDE OTRO EQUIPO"));
    }

    // The copy is made by the database itself, so the program's user needs the right to run the
    // procedure and to draw new keys.
    void aCopyDrawsItsKeysAsTheProgramsUser()
    {
        // The stored procedure and the generators it draws from.
        auto a = here();
        auto b = onTheServer();
        const int source = currentId(a->d().DSinstalacion);
        // Counted from the other workstation before the copy; the difference of one afterwards is
        // then a committed row.
        const int before = b->ask(QStringLiteral("select count(*) from INSTALACION")).toInt();
        a->d().SPcopiar.setParam(QStringLiteral("VIEJA"), source);
        a->d().SPcopiar.execProc();
        // NUEVA is an output parameter and has a value once execProc has returned.
        const int copy = a->d().SPcopiar.param(QStringLiteral("NUEVA")).toInt();
        // Without this commit the second workstation would still count the old number of
        // installations.
        a->d().IBTrans.commitRetaining();
        // The new key comes from a generator that counts upwards, so it must lie above the key of
        // the record copied.
        QVERIFY(copy > source);
        QCOMPARE(b->ask(QStringLiteral("select count(*) from INSTALACION")).toInt(), before + 1);
        // The cabinets have to be copied along with the installation. Both sides are counted, so
        // the check needs no fixed number.
        QCOMPARE(b->ask(QStringLiteral("select count(*) from INSTALACION_ARMARIO where INSTALACION = %1").arg(copy)),
                 b->ask(QStringLiteral("select count(*) from INSTALACION_ARMARIO where INSTALACION = %1").arg(source)));
    }

    // Both workstations change the same field before either of them posts. The server's post goes
    // first and succeeds, which leaves the edit here resting on a value that is no longer stored.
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
        // The first arg fills %1 with the column's name and the second fills %2 with the key.
        const QString storedSql = QStringLiteral("select %1 from INSTALACION where ID = %2").arg(applicant).arg(id);
        QCOMPARE(b->ask(storedSql).toString(), QStringLiteral("ESCRITO EN EL SERVIDOR"));
        // The typing stays, over the stored record: saved again, it is written.
        QCOMPARE(a->d().DSinstalacion.fieldByName(applicant).asString(), QStringLiteral("ESCRITO EN EL PUESTO"));
        // The refused post brought in the stored record, so this one meets no conflict and
        // replaces the server's text: the last to save wins, but only after being told.
        QVERIFY(post(a->d()));
        QCOMPARE(b->ask(storedSql).toString(), QStringLiteral("ESCRITO EN EL PUESTO"));
    }

    // Leaves the installation marked as sent in the shared database. The tests that edit the
    // installation a workstation opens on are declared above it; a test of that kind placed below
    // would be refused its edit.
    void anInstallationSentOnTheServerMachineIsNotChangedHere()
    {
        auto a = here();
        auto b = onTheServer();
        const int id = currentId(a->d().DSinstalacion);
        QCOMPARE(currentId(b->d().DSinstalacion), id);
        const QString noteSql = QStringLiteral("select SOLICITANTE_NOTA from INSTALACION where ID = %1").arg(id);
        const QString note = b->ask(noteSql).toString();
        // The flag is up from before the mark is changed until the post has returned, then lowered
        // so that later edits count as ordinary ones.
        b->d().CambiandoEnviado = true;
        set(b->d(), QStringLiteral("ENVIADO"), QStringLiteral("S"));
        QVERIFY(post(b->d()));
        b->d().CambiandoEnviado = false;

        // The refusal comes from the set itself, with no post tried: the mark made elsewhere is
        // noticed when the edit begins.
        QCOMPARE(refusal([&] { set(a->d(), QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("NO DEBE LLEGAR")); }),
                 kEnviada);
        // No edit is left open, so the user has nothing to cancel.
        QCOMPARE(a->d().DSinstalacion.state(), db::DataSetState::Browse);
        // The view here has learned of the mark although it was set on the other machine.
        QVERIFY(a->view.sent);
        QCOMPARE(b->ask(noteSql).toString(), note);
        QCOMPARE(b->ask(QStringLiteral("select ENVIADO from INSTALACION where ID = %1").arg(id)).toString(),
                 QStringLiteral("S"));
    }

    // The program's user reads the catalogues and place names but cannot
    // change them: only the program's own records are its to write.
    void theCataloguesAreReadOnlyForTheProgramsUser_data()
    {
        QTest::addColumn<QString>("statement");
        // The table whose rows are counted before and after, and whose name the server's error
        // must contain.
        QTest::addColumn<QString>("table");
        QTest::newRow("empty a catalogue") << "delete from TIPO_SUMINISTRO" << "TIPO_SUMINISTRO";
        QTest::newRow("rewrite a catalogue") << "update CABLE set DESCRIPCION = 'OTRO'" << "CABLE";
        QTest::newRow("add to a catalogue") << "insert into TIPO_BIS (ID, DESCRIPCION) values (999, 'Z')" << "TIPO_BIS";
        QTest::newRow("add a province")
            << "insert into SIGDAT_PROVINCIA (CODIGO_PROVINCIA, NOMBRE_PROVINCIA) values ('99', 'NINGUNA')"
            << "SIGDAT_PROVINCIA";
        QTest::newRow("empty the places") << "delete from SIGDAT_ENTIDAD_POBLACION" << "SIGDAT_ENTIDAD_POBLACION";
        QTest::newRow("the database's version") << "update PARAMETROS set VERSION = 99" << "PARAMETROS";
    }

    void theCataloguesAreReadOnlyForTheProgramsUser()
    {
        QFETCH(QString, statement);
        QFETCH(QString, table);
        auto a = here();
        QVERIFY(a->started);
        const QString countSql = QStringLiteral("select count(*) from %1").arg(table);
        const int before = a->ask(countSql).toInt();
        // On an empty table the count would be zero before and after, and a delete that was let
        // through would go unnoticed.
        QVERIFY(before > 0);
        try {
            db::executeSql(a->d().IBTrans, statement);
            a->d().IBTrans.commitRetaining();
            // Reached when the server let the statement through. QFAIL returns from the test at
            // once, so the checks below run after a refusal.
            QFAIL("the program's user changed a catalogue");
        } catch (const db::DatabaseError &e) {
            // Any failed statement throws a DatabaseError, a misspelt column included. Looking for
            // the missing permission and the table's name proves it was refused for the right
            // reason.
            QVERIFY2(e.message().contains(QLatin1String("no permission"), Qt::CaseInsensitive),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(table), qPrintable(e.message()));
        }
        // A fresh connection by the second person, so the count is what the database holds and not
        // what the refused transaction sees.
        auto b = onTheServer();
        QCOMPARE(b->ask(countSql).toInt(), before);
        // A rewrite leaves the number of rows as it was, so the equal count proves nothing for
        // this row of the data; the new text is looked for instead.
        if (table == QLatin1String("CABLE"))
            QCOMPARE(b->ask(QStringLiteral("select count(*) from CABLE where DESCRIPCION = 'OTRO'")).toInt(), 0);
    }

    // Everything the program writes, as its user: a new installation, its
    // cabinets, derivations and attachments, an installer and a manager, each
    // saved, changed and deleted, then the installation deleted with what it
    // still holds. The second person on the server machine reads each step.
    void everyOperationOfTheProgramIsAllowedToItsUser()
    {
        auto a = here();
        auto b = onTheServer();
        QVERIFY(a->started && b->started);
        TDatos &d = a->d();
        // Counts through the second workstation, so a row appears once it is committed. Both
        // arguments go in with one arg call, so a percent sign inside the condition is not taken
        // for a place to fill.
        const auto count = [&](const QString &table, const QString &where) {
            return b->ask(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
        };

        d.DSinstalacion.insert();
        // The key is there before the post, as the insert has already drawn it. The later checks
        // and the final delete all use it.
        const int id = currentId(d.DSinstalacion);
        d.DSinstalacionEXPEDIENTE->setText(QStringLiteral("1234567894"));
        d.DSinstalacion.fieldByName(QStringLiteral("LOCALIZA_CALLE")).setText(QStringLiteral("CALLE MAYOR"));
        QVERIFY(post(d));
        const QString installation = QStringLiteral("INSTALACION");
        QCOMPARE(count(installation, QStringLiteral("ID = %1 and LOCALIZA_CALLE = 'CALLE MAYOR'").arg(id)), 1);
        set(d, QStringLiteral("POTENCIA"), 9.2);
        // A second save of the same record, so the right to update is tried as well as the right
        // to insert.
        QVERIFY(post(d));
        QCOMPARE(count(installation, QStringLiteral("ID = %1 and POTENCIA = 9.2").arg(id)), 1);

        // One kind of record that hangs from the installation. Both rows start with the first
        // value and one is later changed to the second. The dataset is held by reference, so the
        // loop works on the module's own, not on a copy.
        struct Detail {
            db::DataSet &set;
            QString table, column, first, second;
        };
        const Detail details[] = {
            {d.DSarmarios, QStringLiteral("INSTALACION_ARMARIO"), QStringLiteral("N_CELDAS"), QStringLiteral("4"),
             QStringLiteral("6")},
            {d.DSderivaciones, QStringLiteral("INSTALACION_DERIVACIONES"), QStringLiteral("PUERTA"),
             QStringLiteral("A"), QStringLiteral("B")},
            {d.DSadjuntos, QStringLiteral("INSTALACION_ADJUNTOS"), QStringLiteral("DIRECCION"),
             QStringLiteral("/home/ana/plano.pdf"), QStringLiteral("/home/ana/esquema.pdf")},
        };
        // For each table the counts run 2 rows with the first value, 1 with the second after the
        // edit, and 1 in all after the delete.
        for (const Detail &detail : details) {
            // Two rows each: one is deleted on its own, the other goes
            // with the installation.
            QList<int> rows;
            for (int i = 0; i < 2; ++i) {
                detail.set.insert();
                rows << currentId(detail.set);
                // Datasets are told apart by address. Cabinets alone also get a number of columns,
                // 1 for the first row and 2 for the second.
                if (&detail.set == &d.DSarmarios)
                    detail.set.fieldByName(QStringLiteral("N_COLUMNAS")).setText(QString::number(i + 1));
                detail.set.fieldByName(detail.column).setText(detail.first);
                detail.set.post();
                // Posting a detail through its dataset does not go through the post helper, so the
                // commit is made here; without it the second workstation would count nothing.
                d.IBTrans.commitRetaining();
            }
            // Two places are filled now and '%3' is left for the value. For installation 57 this
            // gives "INSTALACION = 57 and N_CELDAS = '%3'", and where.arg("4") completes it.
            const QString where = QStringLiteral("INSTALACION = %1 and %2 = '%3'").arg(id).arg(detail.column);
            QCOMPARE(count(detail.table, where.arg(detail.first)), 2);
            // Acts on the row the dataset stands on, and so does the delete below: one row is
            // changed and then removed, while the other keeps the first value.
            detail.set.edit();
            detail.set.fieldByName(detail.column).setText(detail.second);
            detail.set.post();
            d.IBTrans.commitRetaining();
            QCOMPARE(count(detail.table, where.arg(detail.second)), 1);
            detail.set.deleteRecord();
            d.IBTrans.commitRetaining();
            QCOMPARE(count(detail.table, QStringLiteral("INSTALACION = %1").arg(id)), 1);
        }

        // An installer does not belong to the installation, so it is created and deleted on its
        // own and its count goes by its own key.
        d.DSinstalador.append();
        const int installer = currentId(d.DSinstalador);
        d.DSinstalador.fieldByName(QStringLiteral("NOMBRE")).setText(QStringLiteral("ELECTRICIDAD OFICINA"));
        d.DSinstalador.fieldByName(QStringLiteral("CORREO")).setText(QStringLiteral("oficina@example.com"));
        d.DSinstalador.fieldByName(QStringLiteral("SMTP_SERVIDOR")).setText(QStringLiteral("smtp.example.com"));
        d.DSinstalador.fieldByName(QStringLiteral("SMTP_AUTENTIFICACION")).setText(QStringLiteral("N"));
        d.DSinstalador.post();
        d.DSinstalador.edit();
        d.DSinstalador.fieldByName(QStringLiteral("TELEFONO")).setText(QStringLiteral("976000036"));
        d.DSinstalador.post();
        // One commit covers the insert and the edit. The count below looks for the telephone
        // number, which the edit wrote, so it proves both.
        d.IBTrans.commitRetaining();
        const QString installers = QStringLiteral("INSTALADOR");
        QCOMPARE(count(installers, QStringLiteral("ID = %1 and TELEFONO = '976000036'").arg(installer)), 1);
        d.DSinstalador.deleteRecord();
        d.IBTrans.commitRetaining();
        QCOMPARE(count(installers, QStringLiteral("ID = %1").arg(installer)), 0);

        // The same steps for a manager: insert, edit, one commit, then delete and a second commit.
        d.DSgestores.append();
        const int manager = currentId(d.DSgestores);
        d.DSgestores.fieldByName(QStringLiteral("NOMBRE")).setText(QStringLiteral("GESTORÍA DEL PUESTO"));
        d.DSgestores.post();
        d.DSgestores.edit();
        d.DSgestores.fieldByName(QStringLiteral("TELEFONO")).setText(QStringLiteral("976000037"));
        d.DSgestores.post();
        d.IBTrans.commitRetaining();
        const QString managers = QStringLiteral("GESTORES");
        QCOMPARE(count(managers, QStringLiteral("ID = %1 and TELEFONO = '976000037'").arg(manager)), 1);
        d.DSgestores.deleteRecord();
        d.IBTrans.commitRetaining();
        QCOMPARE(count(managers, QStringLiteral("ID = %1").arg(manager)), 0);

        // deleteRecord removes the record the dataset stands on, so the test first goes back to
        // the installation it created. If it is not found the test stops here instead of deleting
        // another.
        QVERIFY(d.DSinstalacion.locate(QStringLiteral("ID"), id));
        // No commit follows here, unlike the deletes above: the second workstation can count zero
        // only because deleting an installation commits by itself.
        d.DSinstalacion.deleteRecord();
        QCOMPARE(count(installation, QStringLiteral("ID = %1").arg(id)), 0);
        // One row of each kind was left on purpose, so a zero here means it went with the
        // installation.
        for (const Detail &detail : details)
            QCOMPARE(count(detail.table, QStringLiteral("INSTALACION = %1").arg(id)), 0);
        // None of the steps above may have shown the user a message, even one that did not stop
        // the work.
        QCOMPARE(a->view.messages, QStringList());
    }
};

QTEST_MAIN(OfficeWorkstationTest)
#include "tst_office_workstation.moc"
