/*
 * Puts the real main window over a data module on a new database copy, and takes both down in a
 * fixed order. The window is made first because the module receives it as its view; it is bound
 * and shown only after the module has started. stored and storeElsewhere open sessions of their
 * own on the same file, so they stand for a second workstation and see committed data only.
 */
#include "tests/support/MainWindowFixture.h"

#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QTest>

namespace testing {

MainWindowFixture::MainWindowFixture(TestDatabase::Contents contents)
    : MainWindowFixture(contents, QString(), QString())
{
}

MainWindowFixture::MainWindowFixture(TestDatabase::Contents contents, const QString &server, const QString &password)
    : database(contents)
{
    ui::Application::useSpanish();
    window = std::make_unique<TFinstalacion>();
    window->setObjectName(QStringLiteral("Finstalacion"));
    settings.Basededatos = server + database.path();
    settings.Usuario = QStringLiteral("SYSDBA");
    datos = std::make_unique<TDatos>(
        settings, *window,
        [password](db::LoginRequest &login) {
            login.password = password;
            return true;
        },
        QByteArray(32, '\x5a'));
    started = datos->DataModuleCreate();
    // After a failed start the window stays unbound and hidden, and the destructor skips
    // DataModuleDestroy.
    if (started) {
        window->bindData(*datos);
        window->show();
        window->activateWindow();
        window->focusExpediente();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the main window was not exposed");
    }
}

MainWindowFixture::~MainWindowFixture()
{
    // A test that leaves a record pending sees its post at the end; a box it
    // raises is answered here rather than left to hang the run.
    ModalAnswerer answer;
    for (int i = 0; i < 3; ++i)
        answer.press(QStringLiteral("OK"));
    if (started)
        datos->DataModuleDestroy();
    for (const QString &text : answer.texts())
        qWarning("box at the end of the test: %s", qPrintable(text));
    ui::destroyOwnedWindows();
    // The window goes before the module its controls are bound to. Left to the implicit
    // destruction, which runs against the order of declaration, datos would be freed first.
    window.reset();
    datos.reset();
}

void MainWindowFixture::screenshot(const QString &name) const
{
    saveScreenshot(window.get(), name);
}

QVariant stored(const MainWindowFixture &f, const QString &sql)
{
    Session session(f.database.path());
    return db::selectValue(*session.transaction, sql);
}

void storeElsewhere(const MainWindowFixture &f, const QString &sql)
{
    Session session(f.database.path());
    db::executeSql(*session.transaction, sql);
    // Until this commit the program under test can't see the change.
    session.transaction->commit();
}

} // namespace testing
