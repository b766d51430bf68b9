#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testing {

// A fresh copy of a template database in a temporary folder, removed with it.
class TestDatabase {
public:
    enum class Contents { Catalogues, Demo };

    // folder: a path under the temporary folder to put the file in (e.g.
    // "Instalación Eléctrica/año 2026"), made readable to the server.
    explicit TestDatabase(Contents contents = Contents::Catalogues, const QString &folder = {});
    const QString &path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

// An open connection (embedded engine, WIN1252, dialect 3) with a started
// transaction, as the program opens one.
struct Session {
    explicit Session(const QString &database, const QString &user = QStringLiteral("SYSDBA"),
                     const QString &password = {});

    db::Connection connection;
    std::unique_ptr<db::Transaction> transaction;
};

} // namespace testing
