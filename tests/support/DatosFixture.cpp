/*
 * Starts data modules for tests, each with its own settings, headless view and login callback.
 * DatosFixture works on a new database copy; OtherWorkstation copies the first one's settings and
 * so reaches the same database unless told otherwise. Both keep the result of DataModuleCreate in
 * `started`, which a test must look at before using the module.
 */
#include "tests/support/DatosFixture.h"

namespace testing {

DatosFixture::DatosFixture(TestDatabase::Contents contents, const QByteArray &passwordKey, Engine engine,
                           const QString &folder, const QString &serverName)
    : database(contents, folder)
{
    const bool server = engine == Engine::Server;
    const QString prefix = serverName.isEmpty() ? QStringLiteral("localhost:") : serverName;
    // For a file /tmp/a.fdb the server engine gets "localhost:/tmp/a.fdb" by default, the embedded
    // one the bare path.
    settings.Basededatos = (server ? prefix : QString()) + database.path();
    settings.Usuario = QStringLiteral("SYSDBA");
    datos = std::make_unique<TDatos>(
        settings, view,
        [this, server](db::LoginRequest &login) {
            ++logins;
            if (server)
                login.password = serverPassword();
            return true;
        },
        passwordKey);
    started = datos->DataModuleCreate();
}

OtherWorkstation::OtherWorkstation(const DatosFixture &first, const QString &database) : settings(first.settings)
{
    if (!database.isEmpty())
        settings.Basededatos = database;
    datos = std::make_unique<TDatos>(
        settings, view,
        [](db::LoginRequest &login) {
            login.password = DatosFixture::serverPassword();
            return true;
        },
        DatosFixture::defaultKey());
    started = datos->DataModuleCreate();
}

} // namespace testing
