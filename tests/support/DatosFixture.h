#pragma once

#include "data/UDatos.h"
#include "tests/support/HeadlessView.h"
#include "tests/support/TestDatabase.h"

#include <memory>

namespace testing {

// A data module started as the program starts it (login as SYSDBA), on a
// fresh copy of a template database, with a headless main window.
struct DatosFixture {
    enum class Engine { Embedded, Server };

    // folder: where under the temporary folder the database lies (TestDatabase).
    // server: how the server is named before the path ("localhost:" when
    // empty; "127.0.0.1/PORT:" through a relay).
    explicit DatosFixture(TestDatabase::Contents contents = TestDatabase::Contents::Demo,
                          const QByteArray &passwordKey = defaultKey(), Engine engine = Engine::Embedded,
                          const QString &folder = {}, const QString &server = {});

    static QByteArray defaultKey() { return QByteArray(32, '\x5a'); }
    // The SYSDBA password of the test server, empty when none was started.
    static QString serverPassword() { return qEnvironmentVariable("VOLTANERAIEE_TEST_SERVER_PASSWORD"); }

    TestDatabase database;
    config::MachineSettings settings;
    HeadlessView view;
    int logins = 0;
    std::unique_ptr<TDatos> datos;
    bool started = false;
};

// Another workstation: the program's data module started on the database
// of `first` through the server, with a headless main window of its own.
struct OtherWorkstation {
    // database: where it connects; first's database as first reaches it
    // when empty.
    explicit OtherWorkstation(const DatosFixture &first, const QString &database = {});

    config::MachineSettings settings;
    HeadlessView view;
    std::unique_ptr<TDatos> datos;
    bool started = false;
};

} // namespace testing
