// The program's start-up and its failure paths, run for real: the settings
// file, the login dialog, the boxes and the main window.
#include "app/Arranque.h"
#include "app/Uinstalaciones.h"
#include "platform/ui/Application.h"
#include "platform/ui/LoginDialog.h"
#include "platform/ui/DBEdit.h"
#include "platform/db/Statement.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TestDatabase.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using testing::ModalAnswerer;

namespace {

// %1 takes the database as it is configured: for "/tmp/a.fdb" the second line reads "base de
// datos: /tmp/a.fdb.".
const QString kFallo = QStringLiteral("No se ha podido realizar la conexión con la\nbase de datos: %1.\n"
                                      "Compruebe que la ruta, el usuario y la clave sean correctas");

// Answers the login dialog with this password (or cancels it with a null one),
// typing a user name where one is given.
std::function<void(QWidget *)> login(const QString &password, QString *userSeen = nullptr, bool *passwordFocused = nullptr,
                                     const QString &userName = {})
{
    // Captures by value, since the dialog is answered long after login has returned. The pointers
    // are copied too, so the variables they point to must live until the run ends.
    return [=](QWidget *modal) {
        auto *dialog = qobject_cast<ui::LoginDialog *>(modal);
        QVERIFY(dialog);
        // Both observations are taken before anything is typed, so they show the dialog as the
        // program opened it.
        if (userSeen)
            *userSeen = dialog->userNameEdit()->text();
        // Asks the dialog for its own focus widget, which does not depend on the dialog being the
        // active window.
        if (passwordFocused)
            *passwordFocused = dialog->focusWidget() == dialog->passwordEdit();
        // Null and empty differ here: QString() cancels the dialog, while an empty but not null
        // string would be typed as the password and accepted.
        if (password.isNull()) {
            dialog->reject();
            return;
        }
        // When no name is given, the one the dialog proposes stays in place.
        if (!userName.isEmpty())
            dialog->userNameEdit()->setText(userName);
        dialog->passwordEdit()->setText(password);
        dialog->accept();
    };
}

} // namespace

// The tests share one pattern: write the settings, queue the answers in the order the modals will
// come, run the program to its end and then compare what was seen. The answers must be queued
// first, because ejecutarVoltaneraIEE blocks until the program has finished.
class MainStartupTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Overwrites the same file in dir_ each time, so a test sees just its own settings. It must be
    // called before the program is started.
    void configure(const QByteArray &contents)
    {
        qputenv("VOLTANERAIEE_CONFIG", testing::writeFile(dir_, QStringLiteral("VoltaneraIEE.conf"), contents).toLocal8Bit());
    }

private slots:
    void initTestCase() { ui::Application::useSpanish(); }
    // Qt Test runs this after each test, also after a failed or skipped one, so no settings path
    // passes to the next.
    void cleanup() { qunsetenv("VOLTANERAIEE_CONFIG"); }

    void withoutConfigurationOnlyTheConnectionMessageShows()
    {
        // Names a file that is not created in dir_, so the program finds no settings at all.
        qputenv("VOLTANERAIEE_CONFIG", dir_.filePath(QStringLiteral("none.conf")).toLocal8Bit());
        ModalAnswerer answer;
        answer.press(QStringLiteral("OK"));
        QCOMPARE(ejecutarVoltaneraIEE(), 0);
        // The whole list is compared, so a login dialog or a second box would fail the test. With
        // no database name the message ends in "base de datos: .".
        QCOMPARE(answer.texts(), QStringList{kFallo.arg(QString())});
        QCOMPARE(answer.seen().constFirst().title, QStringLiteral("VoltaneraIEE"));
        QCOMPARE(answer.seen().constFirst().icon, int(QMessageBox::NoIcon));
    }

    void anEmptyDatabaseSettingShowsTwoBoxes()
    {
        // The key is there but has no value, which brings the box about the missing setting before
        // the connection message. With no file at all, that first box does not appear.
        configure("[General]\nBasededatos=\nUsuario=SYSDBA\nImpresos=/tmp\n");
        ModalAnswerer answer;
        answer.press(QStringLiteral("OK")).press(QStringLiteral("OK"));
        QCOMPARE(ejecutarVoltaneraIEE(), 0);
        // The parentheses around the list keep its comma from being taken as one between the
        // macro's arguments.
        QCOMPARE(answer.texts(),
                 (QStringList{QStringLiteral("No ha podido encontrar el registro de la base de datos."), kFallo.arg(QString())}));
        QCOMPARE(answer.seen().constFirst().icon, int(QMessageBox::Critical));
    }

    // The null password makes login reject the dialog. The run still ends with status 0, after the
    // same message as a failed connection.
    void cancellingTheLoginEndsAfterTheMessage()
    {
        testing::TestDatabase database;
        configure("[General]\nBasededatos=" + database.path().toUtf8() + "\nUsuario=SYSDBA\n");
        QString user;
        bool passwordFocused = false;
        ModalAnswerer answer;
        answer.then(login(QString(), &user, &passwordFocused)).press(QStringLiteral("OK"));
        QCOMPARE(ejecutarVoltaneraIEE(), 0);
        QCOMPARE(user, QStringLiteral("SYSDBA"));
        QVERIFY(passwordFocused);
        // seen counts the login dialog as entry 0, so the message box that follows it is entry 1.
        QCOMPARE(answer.seen().constFirst().title, QStringLiteral("Database Login"));
        QCOMPARE(answer.seen().at(1).text, kFallo.arg(database.path()));
    }

    void aWrongPasswordThroughTheServerEndsAfterTheMessage()
    {
        // Comes from the environment; without it there is no server to refuse a password, and the
        // test is skipped.
        const QString password = qEnvironmentVariable("VOLTANERAIEE_TEST_SERVER_PASSWORD");
        if (password.isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
        testing::TestDatabase database;
        const QString remote = QStringLiteral("localhost:") + database.path();
        configure("[General]\nBasededatos=" + remote.toUtf8() + "\nUsuario=SYSDBA\n");
        ModalAnswerer answer;
        // The right password with something added, so it is wrong whatever the server's password
        // is.
        answer.then(login(password + QStringLiteral("-wrong"))).press(QStringLiteral("OK"));
        QCOMPARE(ejecutarVoltaneraIEE(), 0);
        // The usual message comes first, with the host prefix in the database name, and the reason
        // the server gave is added after a blank line.
        QCOMPARE(answer.seen().at(1).text,
                 kFallo.arg(remote) + QStringLiteral("\n\nEl servidor no acepta el usuario «SYSDBA» con esa clave: el "
                                                     "usuario o la clave no son correctos."));
    }

    // A timer inside the run copies what the window shows into local variables and then closes it;
    // the comparisons wait until the program has ended.
    void aSuccessfulStartShowsTheLastInstallationWithTheFocusInTheExpediente()
    {
        testing::TestDatabase database(testing::TestDatabase::Contents::Demo);
        configure("[General]\nBasededatos=" + database.path().toUtf8() + "\nUsuario=\n");
        // Starts as true, so the check for false below passes only if the login step ran and
        // stored its answer.
        bool passwordFocused = true;
        QString shownId, focused;
        bool sentShown = false;
        ModalAnswerer answer;
        // The embedded engine takes an empty name for the account's own,
        // which has no rights on the tables unless it is root's.
        answer.then(login(QStringLiteral("x"), nullptr, &passwordFocused, QStringLiteral("SYSDBA")));
        // Once the main window runs, look at it and close it as the user would.
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            auto *window = ui::findWindow<TFinstalacion>(QStringLiteral("Finstalacion"));
            // A visible main window is enough here, as the values are read from the window itself
            // and do not need it to be active.
            if (!window || !window->isVisible())
                return;
            look.stop();
            shownId = window->DBEdit1->text();
            sentShown = window->CBenviado->isChecked();
            // The window's focus widget: offscreen, no window manager activates it.
            focused = window->focusWidget() ? window->focusWidget()->objectName() : QString();
            window->BitBtn1->click();
        });
        look.start();
        QCOMPARE(ejecutarVoltaneraIEE(), 0);
        QVERIFY(!passwordFocused); // no user configured: the user name is asked first
        QCOMPARE(shownId, QStringLiteral("4"));
        testing::Session session(database.path());
        // The box is compared with the value in the database and not with a fixed one, so the test
        // holds whether the demo installation is marked as sent or not.
        QCOMPARE(sentShown, db::selectValue(*session.transaction,
                                            QStringLiteral("select ENVIADO from INSTALACION where ID = 4"))
                                    .toString() == QLatin1String("S"));
        QCOMPARE(focused, QStringLiteral("DBEdit2"));
    }

    // The expediente opens selected, so the first key typed replaces it: on
    // a sent installation that key brings the sent lock's refusal.
    void theExpedienteOpensSelectedAndTypingReplacesIt()
    {
        testing::TestDatabase database(testing::TestDatabase::Contents::Demo);
        {
            // This session closes with the block, before the program starts, and the commit makes
            // the sent mark visible to it.
            testing::Session session(database.path());
            db::executeSql(*session.transaction, QStringLiteral("update INSTALACION set ENVIADO = 'S' where ID = 4"));
            session.transaction->commit();
        }
        configure("[General]\nBasededatos=" + database.path().toUtf8() + "\nUsuario=SYSDBA\n");
        QString shown, selected, after;
        bool focused = false;
        ModalAnswerer answer;
        // Two steps: the login, then the refusal that the key typed below brings up.
        answer.then(login(QStringLiteral("x"))).acknowledge();
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            auto *window = ui::findWindow<TFinstalacion>(QStringLiteral("Finstalacion"));
            // Waits for an active window and not just a visible one, because hasFocus is true only
            // in the active window.
            if (!window || !window->isActiveWindow())
                return;
            // Must come before the key is typed: the refusal box runs its own event loop, and
            // another tick there would type again.
            look.stop();
            focused = window->DBEdit2->hasFocus();
            shown = window->DBEdit2->text();
            selected = window->DBEdit2->selectedText();
            // Returns after the refusal has been acknowledged, so the text read next is what the
            // lock left in the field.
            QTest::keyClick(window->DBEdit2, Qt::Key_1);
            after = window->DBEdit2->text();
            window->BitBtn1->click();
        });
        look.start();
        QCOMPARE(ejecutarVoltaneraIEE(), 0);
        QVERIFY(focused);
        // Also rules out an empty field, for which the selected text would equal the shown text
        // without proving anything.
        QCOMPARE(shown.size(), 10);
        QCOMPARE(selected, shown);
        // The first entry is the login dialog; what remains must be exactly one refusal.
        QCOMPARE(answer.texts().mid(1),
                 QStringList{QStringLiteral("No es posible modificar los registros de una instalacion enviada.")});
        // The refused key changed nothing: the ten characters are still there, though all of them
        // were selected when it was typed.
        QCOMPARE(after, shown);
    }
};

QTEST_MAIN(MainStartupTest)
#include "tst_main_startup.moc"
