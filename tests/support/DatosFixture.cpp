#include "tests/support/DatosFixture.h"

namespace testing {

DatosFixture::DatosFixture(TestDatabase::Contents contents, const QByteArray &passwordKey) : database(contents)
{
    settings.Basededatos = database.path();
    settings.Usuario = QStringLiteral("SYSDBA");
    datos = std::make_unique<TDatos>(
        settings, view,
        [this](db::LoginRequest &) {
            ++logins;
            return true;
        },
        passwordKey);
    started = datos->DataModuleCreate();
}

} // namespace testing
