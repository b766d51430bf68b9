#include "tests/support/DatosFixture.h"

namespace testing {

DatosFixture::DatosFixture(TestDatabase::Contents contents, const QByteArray &passwordKey, Engine engine,
                           const QString &folder)
    : database(contents, folder)
{
    const bool server = engine == Engine::Server;
    settings.Basededatos = (server ? QStringLiteral("localhost:") : QString()) + database.path();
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

OtherWorkstation::OtherWorkstation(const DatosFixture &first) : settings(first.settings)
{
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
