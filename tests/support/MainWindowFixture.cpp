#include "tests/support/MainWindowFixture.h"

#include "platform/ui/Application.h"

#include <QDir>
#include <QTest>

namespace testing {

MainWindowFixture::MainWindowFixture(TestDatabase::Contents contents) : database(contents)
{
    ui::Application::useSpanish();
    window = std::make_unique<TFinstalacion>();
    window->setObjectName(QStringLiteral("Finstalacion"));
    config::MachineSettings settings;
    settings.Basededatos = database.path();
    settings.Usuario = QStringLiteral("SYSDBA");
    datos = std::make_unique<TDatos>(
        settings, *window, [](db::LoginRequest &) { return true; }, QByteArray(32, '\x5a'));
    started = datos->DataModuleCreate();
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
    if (started)
        datos->DataModuleDestroy();
    ui::destroyOwnedWindows();
    window.reset();
    datos.reset();
}

void MainWindowFixture::screenshot(const QString &name) const
{
    const QString folder = qEnvironmentVariable("VOLTANERA_TEST_OUTPUT", QStringLiteral("."));
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace testing
