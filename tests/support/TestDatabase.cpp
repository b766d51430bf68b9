/*
 * Copies a template database into a folder the server can reach, and opens sessions with a
 * transaction already started. The path a TestDatabase ends with is what a Session takes as its
 * database.
 */
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace testing {

TestDatabase::TestDatabase(Contents contents, const QString &folder)
{
    const QString source = QString::fromUtf8(contents == Contents::Demo ? VOLTANERA_TEMPLATE_DEMO_DB
                                                                        : VOLTANERA_TEMPLATE_DB);
    // The server (not only the embedded engine) must be able to open it.
    const auto openToAll = [](const QString &path) {
        // On a folder the execute bit is the right to pass through it: without it for others, the
        // server could not reach the file.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    };
    openToAll(dir_.path());
    QString parent = dir_.path();
    // One level at a time, so that each gets its rights: "a/b" makes and opens "a", then "a/b". An
    // empty folder leaves the file directly in dir_.
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        parent += QLatin1Char('/') + part;
        if (!QDir().mkdir(parent))
            qFatal("Cannot create the folder %s", qPrintable(parent));
        openToAll(parent);
    }
    path_ = parent + QStringLiteral("/test.fdb");
    if (!QFile::copy(source, path_))
        qFatal("Cannot copy the template database %s", qPrintable(source));
    // The copy takes over the template's permissions, which may lack writing.
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                     QFileDevice::WriteOther);
}

Session::Session(const QString &database, const QString &user, const QString &password)
{
    connection.databaseName = database;
    connection.params = {QStringLiteral("lc_ctype=WIN1252"), QStringLiteral("user_name=") + user};
    if (!password.isEmpty())
        connection.setParam(QStringLiteral("password"), password);
    connection.connect();
    // The transaction refers to the connection, so it is declared after it and destroyed first.
    transaction = std::make_unique<db::Transaction>(connection);
    transaction->start();
}

} // namespace testing
