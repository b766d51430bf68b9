#pragma once

#include "app/Uinstalaciones.h"
#include "data/UDatos.h"
#include "tests/support/TestDatabase.h"

#include <QVariant>

#include <memory>

namespace testing {

// The real main window over a data module started on a fresh copy of a
// template database, as the program starts them (the login answered as
// SYSDBA), shown and bound.
struct MainWindowFixture {
    explicit MainWindowFixture(TestDatabase::Contents contents = TestDatabase::Contents::Demo);
    // The same through a Firebird server: the database is server + its path
    // ("127.0.0.1/3050:"), the login SYSDBA with that password.
    MainWindowFixture(TestDatabase::Contents contents, const QString &server, const QString &password);
    ~MainWindowFixture();

    TestDatabase database;
    // The data module reads them for as long as it lives (the sheet's folders).
    config::MachineSettings settings;
    std::unique_ptr<TFinstalacion> window;
    std::unique_ptr<TDatos> datos;
    bool started = false;

    template <typename T>
    T *control(const QString &name) const
    {
        return window->findChild<T *>(name);
    }

    // Saves a picture of the window under the tests' output folder.
    void screenshot(const QString &name) const;
};

// What another workstation reads now from the fixture's database.
QVariant stored(const MainWindowFixture &f, const QString &sql);
// A change another workstation makes and commits.
void storeElsewhere(const MainWindowFixture &f, const QString &sql);

} // namespace testing
