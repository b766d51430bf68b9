// Installers and managers: the mail settings an installer needs, its SMTP
// password at rest, and what deleting them leaves behind.
#include "tests/support/DatosRules.h"

#include <QTest>

#include <optional>

using testing::DatosFixture;
using testing::field;
using testing::refusal;
using testing::Session;
using testing::stored;
using testing::storedCount;
using testing::TestDatabase;

namespace {

// The tests compare these messages with the whole text of a refusal, so rewording one in the
// program, even an accent, fails the tests that expect it.
const QString kFaltaCorreo = QStringLiteral("Es necesario indicar una dirección de correo electrónico");
const QString kFaltaServidor = QStringLiteral("Es necesario indicar el servidor de correo SMTP");
const QString kFaltaAutentificacion =
    QStringLiteral("Sí el servidor SMTP requiere autentificación es necesario introducir el usuario y la contraseña");
const QString kSinClave = QStringLiteral("No hay clave de cifrado en la configuración del equipo (ClaveCifrado)");
const QString kSealedElsewhere = QStringLiteral(
    "La contraseña SMTP de este instalador se guardó cifrada con la clave de otro equipo y en este no se puede "
    "leer: vuelva a escribirla en este equipo");
const QString kDemasiadoLarga = QStringLiteral("La contraseña SMTP es demasiado larga para guardarla cifrada");

// Reads one column of a stored installer through the session rather than through TDatos, so the
// result is what the database holds and not what the dataset shows. The column name is pasted into
// the statement because SQL cannot bind an identifier; only the ID is bound.
QVariant installerColumn(Session &session, const char *column, int id)
{
    return stored(session, QStringLiteral("select %1 from INSTALADOR where ID = :ID").arg(QLatin1String(column)),
                  {{"ID", id}});
}

// Reads the installers again, as the main window does when the installer
// window closes, and makes the given one current.
QString passwordReadBack(TDatos &d, int id)
{
    d.DSinstalador.close();
    d.DSinstalador.open();
    // If the installer is not found, a marker text comes back instead of the password of whichever
    // record is current, so the calling comparison fails with the ID in its message.
    if (!d.DSinstalador.locate("ID", id))
        return QStringLiteral("<no installer %1>").arg(id);
    return field(d.DSinstalador, "SMTP_CLAVE").asString();
}

// Fills in the current installer, which the caller must already have put in edit. The password
// goes last: when typing it is refused, the "S" and the user are already in the record, and
// withoutAKeyNoPasswordIsStored builds on that.
void setMailAccount(TDatos &d, const QString &user, const QString &password)
{
    field(d.DSinstalador, "SMTP_AUTENTIFICACION").setText("S");
    field(d.DSinstalador, "SMTP_USUARIO").setText(user);
    field(d.DSinstalador, "SMTP_CLAVE").setText(password);
}

} // namespace

// Each test, and each row of a table-driven one, builds its own DatosFixture, so what one changes
// is not seen by the next. Many tests edit straight after the fixture opens and then check ID 1,
// so they depend on installer 1 being the current record at that point.
class DatosInstallersTest : public QObject {
    Q_OBJECT

private slots:
    // The rows pin down the order of the checks as well as the checks: address, then server, then
    // authentication. A row with two things missing expects only the message of the first, as with
    // the one lacking both the server and the password, which expects kFaltaServidor.
    void anInstallerNeedsItsMailSettings_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("authentication");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refused"); // empty: saved
        const QString a = "oficina@example.com";
        const QString s = "smtp.example.com";
        QTest::newRow("nothing: the address first") << "" << "" << "" << "" << "" << kFaltaCorreo;
        QTest::newRow("server without address") << "" << s << "" << "" << "" << kFaltaCorreo;
        QTest::newRow("address without server") << a << "" << "" << "" << "" << kFaltaServidor;
        QTest::newRow("no server, authentication incomplete") << a << "" << "S" << "ana" << "" << kFaltaServidor;
        QTest::newRow("authentication never set") << a << s << "" << "" << "" << "";
        QTest::newRow("authentication unchecked") << a << s << "N" << "" << "" << "";
        // A user without a password is accepted here because authentication is "N"; the same pair
        // with "S" is refused in the next row.
        QTest::newRow("unchecked, with a user") << a << s << "N" << "ana" << "" << "";
        QTest::newRow("checked, user only") << a << s << "S" << "ana" << "" << kFaltaAutentificacion;
        QTest::newRow("checked, password only") << a << s << "S" << "" << "secreto" << kFaltaAutentificacion;
        QTest::newRow("checked, both") << a << s << "S" << "ana" << "secreto" << "";
    }

    void anInstallerNeedsItsMailSettings()
    {
        QFETCH(QString, address);
        QFETCH(QString, server);
        QFETCH(QString, authentication);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, refused);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // Counted before the append, so that a refused post can be shown to have added no row.
        const int installers = storedCount(session, "INSTALADOR", "1 = 1");

        d.DSinstalador.append();
        // The ID is already set on the appended record before it is posted; it is kept to find the
        // row in the database afterwards.
        const int id = d.DSinstalador.fieldByName("ID").asInteger();
        field(d.DSinstalador, "NOMBRE").setText("ELECTRICIDAD EBRO, S.L.");
        field(d.DSinstalador, "CORREO").setText(address);
        field(d.DSinstalador, "SMTP_SERVIDOR").setText(server);
        field(d.DSinstalador, "SMTP_AUTENTIFICACION").setText(authentication);
        field(d.DSinstalador, "SMTP_USUARIO").setText(user);
        field(d.DSinstalador, "SMTP_CLAVE").setText(password);

        // The refusal text is empty when the post goes through, so one comparison serves both the
        // saved and the refused rows.
        QCOMPARE(refusal([&] { d.DSinstalador.post(); }), refused);
        // A refused post must lose nothing: the record stays in insert with the typed address and
        // password, ready to be corrected, and the table has as many rows as before.
        if (!refused.isEmpty()) {
            QCOMPARE(d.DSinstalador.state(), db::DataSetState::Insert);
            QCOMPARE(field(d.DSinstalador, "CORREO").asString(), address);
            QCOMPARE(field(d.DSinstalador, "SMTP_CLAVE").asString(), password);
            QCOMPARE(storedCount(session, "INSTALADOR", "1 = 1"), installers);
            return;
        }
        QCOMPARE(d.DSinstalador.state(), db::DataSetState::Browse);
        QCOMPARE(installerColumn(session, "CORREO", id).toString(), address);
        // Fields left empty are stored as null, not as empty text. In the row "unchecked, with a
        // user", for example, SMTP_USUARIO holds a value while SMTP_CLAVE is null.
        QCOMPARE(installerColumn(session, "SMTP_USUARIO", id).isNull(), user.isEmpty());
        QCOMPARE(installerColumn(session, "SMTP_CLAVE", id).isNull(), password.isEmpty());
    }

    // After a refusal the same edit can go on: only the missing password is added and the second
    // post succeeds, storing the "S" and the user typed before the refusal.
    void theMissingPasswordCompletesTheInstaller()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        d.DSinstalador.edit();
        setMailAccount(d, "ana", "");
        QCOMPARE(refusal([&] { d.DSinstalador.post(); }), kFaltaAutentificacion);
        QCOMPARE(d.DSinstalador.state(), db::DataSetState::Edit);
        field(d.DSinstalador, "SMTP_CLAVE").setText("secreto");
        d.DSinstalador.post();
        Session session(f.database.path());
        QCOMPARE(installerColumn(session, "SMTP_AUTENTIFICACION", 1).toString(), QStringLiteral("S"));
        QCOMPARE(installerColumn(session, "SMTP_USUARIO", 1).toString(), QStringLiteral("ana"));
    }

    // The address rule holds when changing a stored installer too, not just when adding one as in
    // the table above.
    void aStoredInstallerCannotLoseItsAddress()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        d.DSinstalador.edit();
        field(d.DSinstalador, "CORREO").setText("");
        QCOMPARE(refusal([&] { d.DSinstalador.post(); }), kFaltaCorreo);
        QCOMPARE(d.DSinstalador.state(), db::DataSetState::Edit);
    }

    // --- the SMTP password at rest -----------------------------------------------------

    void thePasswordIsStoredEncrypted()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        d.DSinstalador.edit();
        setMailAccount(d, "oficina", "secreto ñ");
        d.DSinstalador.post();
        // Posting does not put the encrypted text into the open dataset: the field still gives the
        // password as typed, before any reopening.
        QCOMPARE(field(d.DSinstalador, "SMTP_CLAVE").asString(), QStringLiteral("secreto ñ"));

        const QString atRest = installerColumn(session, "SMTP_CLAVE", 1).toString();
        QVERIFY(!atRest.isEmpty());
        // Looks for the plain ASCII part of the password, which would show up in the stored text
        // whatever happened to the ñ. The stored text is given as the failure message.
        QVERIFY2(!atRest.contains("secreto"), qPrintable(atRest));
        QVERIFY(atRest.size() <= 250);

        // Reopening the dataset makes the value come from the database, so this covers decryption
        // and not just the text left in the field.
        QCOMPARE(passwordReadBack(d, 1), QStringLiteral("secreto ñ"));
        // The next run of the program, with the same key, reads it too.
        QVERIFY(testing::restart(f));
        QCOMPARE(passwordReadBack(*f.datos, 1), QStringLiteral("secreto ñ"));
        // Under another key it cannot be read: what is stored comes back.
        QVERIFY(testing::restart(f, QByteArray(32, '\x11')));
        // With a different 32-byte key the field shows the stored text unchanged instead of
        // failing, so the installer can still be opened. The refusal comes only when the password
        // is asked for to log in.
        QCOMPARE(passwordReadBack(*f.datos, 1), atRest);
        // and it is never sent as if it were the password.
        QCOMPARE(refusal([&] { f.datos->smtpLoginPassword(); }), kSealedElsewhere);
    }

    void aClearPasswordOfAnEarlierVersionIsReadAsIs()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // Written by SQL to get round the dataset, which would encrypt the password on its way in.
        db::executeSql(*session.transaction, "update INSTALADOR set SMTP_AUTENTIFICACION = 'S', "
                                             "SMTP_USUARIO = 'oficina', SMTP_CLAVE = :C where ID = 1",
                       {{"C", "viejo ñ"}});
        session.transaction->commitRetaining();
        QCOMPARE(passwordReadBack(d, 1), QStringLiteral("viejo ñ"));

        QCOMPARE(d.smtpLoginPassword(), QStringLiteral("viejo ñ"));

        // Saved again untouched, it is written back exactly as it was read:
        // another workstation may still read it only so.
        d.DSinstalador.edit();
        field(d.DSinstalador, "TELEFONO").setText("976 000 000");
        d.DSinstalador.post();
        // Shows that the post really wrote the row; without this, the unchanged password checked
        // next would prove nothing.
        QCOMPARE(installerColumn(session, "TELEFONO", 1).toString(), QStringLiteral("976 000 000"));
        QCOMPARE(installerColumn(session, "SMTP_CLAVE", 1).toString(), QStringLiteral("viejo ñ"));
        // Typed again, it no longer sits in clear.
        d.DSinstalador.edit();
        field(d.DSinstalador, "SMTP_CLAVE").setText("nuevo ñ");
        d.DSinstalador.post();
        // An edit that touches the password ends its time in clear: the new text is sealed, while
        // the edit of the telephone above left the old one alone.
        QVERIFY(SmtpPasswordCipher::isSealed(installerColumn(session, "SMTP_CLAVE", 1).toString()));
        QCOMPARE(passwordReadBack(d, 1), QStringLiteral("nuevo ñ"));
    }

    // An untouched password is never sealed again: the stored text stays the
    // same to the byte (a new seal would differ: a fresh nonce each time).
    void anUntouchedPasswordIsWrittenBackAsStored()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        d.DSinstalador.edit();
        setMailAccount(d, "oficina", "secreto");
        d.DSinstalador.post();
        const QString atRest = installerColumn(session, "SMTP_CLAVE", 1).toString();
        QVERIFY(SmtpPasswordCipher::isSealed(atRest));

        // Changes one column of the current installer in a complete edit and post, so each call is
        // a separate save.
        const auto saveWith = [&](const char *column, const QString &value) {
            d.DSinstalador.edit();
            field(d.DSinstalador, column).setText(value);
            d.DSinstalador.post();
        };
        saveWith("TELEFONO", "976 111 111"); // in the same run
        QCOMPARE(installerColumn(session, "SMTP_CLAVE", 1).toString(), atRest);
        // Typing the same password must count as no change. Sealing it again would give a
        // different stored text, and the comparison with atRest would fail.
        saveWith("SMTP_CLAVE", "secreto"); // the same password typed again
        QCOMPARE(installerColumn(session, "SMTP_CLAVE", 1).toString(), atRest);
        QVERIFY(testing::restart(f)); // and in the next run
        // Called for what it does to the dataset, not for its result: it reads the installers
        // again and makes installer 1 current, so the edit below changes that row.
        passwordReadBack(*f.datos, 1);
        TDatos &next = *f.datos;
        next.DSinstalador.edit();
        field(next.DSinstalador, "TELEFONO").setText("976 222 222");
        next.DSinstalador.post();
        QCOMPARE(installerColumn(session, "TELEFONO", 1).toString(), QStringLiteral("976 222 222"));
        QCOMPARE(installerColumn(session, "SMTP_CLAVE", 1).toString(), atRest);
        QCOMPARE(next.smtpLoginPassword(), QStringLiteral("secreto"));
    }

    // Without a key, an installer whose password an earlier version stored
    // in clear is saved as it is, and its password still logs in.
    void withoutAKeyAnInstallerWithAClearPasswordIsSaved()
    {
        DatosFixture f(TestDatabase::Contents::Demo, QByteArray());
        // A missing key does not stop the program from starting; it matters only once a password
        // has to be sealed.
        QVERIFY(f.started);
        Session session(f.database.path());
        db::executeSql(*session.transaction, "update INSTALADOR set SMTP_AUTENTIFICACION = 'S', "
                                             "SMTP_USUARIO = 'oficina', SMTP_CLAVE = 'viejo' where ID = 1");
        session.transaction->commitRetaining();
        TDatos &d = *f.datos;
        QCOMPARE(passwordReadBack(d, 1), QStringLiteral("viejo"));
        d.DSinstalador.edit();
        field(d.DSinstalador, "TELEFONO").setText("976 333 333");
        // The authentication check accepts the clear password already stored, and since the
        // password is untouched nothing has to be sealed, so the lack of a key does not block the
        // save.
        QCOMPARE(refusal([&] { d.DSinstalador.post(); }), QString());
        QCOMPARE(installerColumn(session, "TELEFONO", 1).toString(), QStringLiteral("976 333 333"));
        QCOMPARE(installerColumn(session, "SMTP_CLAVE", 1).toString(), QStringLiteral("viejo"));
        QCOMPARE(d.smtpLoginPassword(), QStringLiteral("viejo"));
    }

    void withoutAKeyNoPasswordIsStored_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("no key") << QByteArray();
        // A key of 16 bytes is treated like none at all and draws the same message; the tests
        // above use one of 32 bytes as a valid key.
        QTest::newRow("a key of the wrong size") << QByteArray(16, '\x5a');
    }

    void withoutAKeyNoPasswordIsStored()
    {
        QFETCH(QByteArray, key);
        DatosFixture f(TestDatabase::Contents::Demo, key);
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        d.DSinstalador.edit();
        // Refused as it is typed: the password is sealed then.
        QCOMPARE(refusal([&] { setMailAccount(d, "oficina", "secreto"); }), kSinClave);
        // The refused password leaves the field null, although the "S" and the user typed before
        // it remain. That is why the post below fails for incomplete authentication and not for
        // the missing key.
        QVERIFY(field(d.DSinstalador, "SMTP_CLAVE").isNull());
        QCOMPARE(refusal([&] { d.DSinstalador.post(); }), kFaltaAutentificacion);
        QCOMPARE(d.DSinstalador.state(), db::DataSetState::Edit);
        QVERIFY(installerColumn(session, "SMTP_CLAVE", 1).isNull());
        QVERIFY(installerColumn(session, "SMTP_USUARIO", 1).isNull());

        // An installer without a password is still saved.
        field(d.DSinstalador, "SMTP_AUTENTIFICACION").setText("N");
        // Clearing the password needs no key, as there is nothing to seal. With authentication at
        // "N" the user left over from the refused attempt is accepted and gets stored.
        field(d.DSinstalador, "SMTP_CLAVE").setText("");
        d.DSinstalador.post();
        QCOMPARE(installerColumn(session, "SMTP_USUARIO", 1).toString(), QStringLiteral("oficina"));
        QVERIFY(installerColumn(session, "SMTP_CLAVE", 1).isNull());
    }

    // The limit is 143 bytes of UTF-8, not 143 characters. An ñ takes two bytes, so 71 of them and
    // a letter make 71 × 2 + 1 = 143 and fit, while 72 make 144 and do not. Each pair of rows
    // stands on both sides of the limit.
    void theLongestPasswordThatFits_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("fits");
        QTest::newRow("143 plain letters") << QString(143, QLatin1Char('a')) << true;
        QTest::newRow("144 plain letters") << QString(144, QLatin1Char('a')) << false;
        QTest::newRow("71 eñes and a letter (143 bytes)") << QString(71, QChar(0xF1)) + "a" << true;
        QTest::newRow("72 eñes (144 bytes)") << QString(72, QChar(0xF1)) << false;
    }

    void theLongestPasswordThatFits()
    {
        QFETCH(QString, password);
        QFETCH(bool, fits);
        DatosFixture f;
        TDatos &d = *f.datos;
        d.DSinstalador.edit();
        // Typing and posting are wrapped together, so the test holds whichever of the two steps
        // refuses the password.
        QCOMPARE(refusal([&] {
                     setMailAccount(d, "oficina", password);
                     d.DSinstalador.post();
                 }),
                 fits ? QString() : kDemasiadoLarga);
        if (fits)
            QCOMPARE(passwordReadBack(d, 1), password);
        else
            QCOMPARE(d.DSinstalador.state(), db::DataSetState::Edit);
    }

    // --- managers, and deleting what installations use ---------------------------------

    void aManagerNeedsNoAddress()
    {
        // Unlike an installer, a manager is saved with just a name, and the address not given is
        // stored as null.
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        d.DSgestores.append();
        const int id = d.DSgestores.fieldByName("ID").asInteger();
        field(d.DSgestores, "NOMBRE").setText("SANZ PÉREZ, LUIS");
        d.DSgestores.post();
        QCOMPARE(storedCount(session, "GESTORES", "ID = :ID and EMAIL is null", {{"ID", id}}), 1);
    }

    // What the band's catalogue buttons do once their window answers.
    void aChoiceFromACatalogueBecomesTheInstallations_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("installer") << false;
        QTest::newRow("manager") << true;
    }
    void aChoiceFromACatalogueBecomesTheInstallations()
    {
        QFETCH(bool, manager);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // The same steps run for both catalogues; the flag selects the dataset, the column of the
        // installation that points at it and the method that takes the choice.
        db::EditableDataSet &catalogue = manager ? d.DSgestores : d.DSinstalador;
        const QString column = manager ? QStringLiteral("GESTOR") : QStringLiteral("INSTALADOR");
        const auto choose = [&](const std::optional<QVariant> &chosen) {
            manager ? d.chooseManager(chosen) : d.chooseInstaller(chosen);
        };
        // Another workstation adds one that the catalogue has not read yet.
        const int added = 90;
        Session other(f.database.path());
        // The literal 90 in both statements has to match the constant above, which the rest of the
        // test looks for.
        db::executeSql(*other.transaction,
                       manager ? QStringLiteral("insert into GESTORES (ID, NOMBRE) values (90, 'ARNAL, ROSA')")
                               : QStringLiteral("insert into INSTALADOR (ID, NOMBRE, CORREO, SMTP_SERVIDOR) "
                                                "values (90, 'ARNAL, ROSA', 'rosa@example.org', 'localhost')"));
        other.transaction->commit();
        // The new record must not be found yet; otherwise finding it after the empty choice would
        // not show that the catalogue was read again.
        QVERIFY(!catalogue.locate("ID", added));

        // No choice: the installation stays as it was, the catalogue is read again.
        const QVariant before = d.DSinstalacion.fieldByName(column).value();
        choose(std::nullopt);
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(d.DSinstalacion.fieldByName(column).value(), before);
        QVERIFY(catalogue.locate("ID", added));

        // A choice: the installation takes it, unposted.
        choose(QVariant(added));
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(d.DSinstalacion.fieldByName(column).asInteger(), added);
        // The choice reaches the database only with this post; until then it is an ordinary
        // pending edit of the installation.
        d.DSinstalacion.post();
        QCOMPARE(stored(session, QStringLiteral("select %1 from INSTALACION where ID = :ID").arg(column),
                        {{"ID", d.DSinstalacion.fieldByName("ID").asInteger()}})
                     .toInt(),
                 added);

        // A sent installation refuses the choice.
        QVERIFY(d.DSinstalacion.locate("ID", 2));
        // Installation 2 is a sent one in the test data. The refusal comes at the choice itself,
        // and the installation is left in browse, with no edit open.
        QCOMPARE(refusal([&] { choose(QVariant(added)); }),
                 QStringLiteral("No es posible modificar los registros de una instalacion enviada"));
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
    }

    void deletingAnInstallerOrManagerInUseIsAllowed()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // Both names are checked before the deletions, so that finding them empty afterwards can
        // be put down to the deleted records.
        QCOMPARE(field(d.DSinstalacion, "Ninstalador").displayText(),
                 installerColumn(session, "NOMBRE", 1).toString());
        QVERIFY(!field(d.DSinstalacion, "Ngestor").displayText().isEmpty());

        d.DSinstalador.deleteRecord();
        d.DSgestores.deleteRecord();
        // The deletions are looked for in the database only after the pending changes have been
        // written.
        d.GrabarPendientes();
        QCOMPARE(storedCount(session, "INSTALADOR", "ID = 1"), 0);
        QCOMPARE(storedCount(session, "GESTORES", "ID = 1"), 0);
        // The installations keep pointing at them and show empty names.
        QCOMPARE(d.DSinstalacionINSTALADOR->asInteger(), 1);
        QVERIFY(field(d.DSinstalacion, "Ninstalador").displayText().isEmpty());
        QVERIFY(field(d.DSinstalacion, "Correoinstalador").displayText().isEmpty());
        QVERIFY(field(d.DSinstalacion, "Ngestor").displayText().isEmpty());
        // Deleting does not cascade or clear the references: all four installations of the test
        // data that used both records keep their rows and the two IDs. The count follows the test
        // data and changes with it.
        QCOMPARE(storedCount(session, "INSTALACION", "INSTALADOR = 1 and GESTOR = 1"), 4);
    }
};

// Runs without a GUI application object, so the tests need no display.
QTEST_GUILESS_MAIN(DatosInstallersTest)
#include "tst_datos_installers.moc"
