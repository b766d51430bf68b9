#pragma once

#include <QString>

#include <string>

namespace bench {

// The database that bench_data_layer, bench_search and bench_listing share
// (build/bench/bench.fdb): one size for all, since each reuses what another
// built; and who logs in to it.
constexpr int kSharedInstallations = 100000;
inline const std::string kUser = "SYSDBA";

struct DatabaseReport {
    bool built = false;        // false: an existing complete database was reused
    double createSeconds = 0;  // scripts/create-database --demo
    double fillSeconds = 0;    // the fill up to the installations wanted
};

// Makes sure path holds a demo database filled up to `installations`
// installations with their cabinets and derivations, building or completing
// it when it does not. rebuild: start again from an empty file. Throws
// std::runtime_error when it cannot.
//
// The embedded engine opens a file for one process at a time: call this
// before anything in this process attaches to path.
DatabaseReport prepareDatabase(const QString &path, int installations, bool rebuild);

// The demo databases of a given size that bench_startup builds and the other
// benchmarks reuse: build/bench/startup-N.fdb.
QString sizedDatabasePath(int installations);

// The server runs as its own user: it must read and write the file.
void shareWithTheServer(const QString &path);

} // namespace bench
