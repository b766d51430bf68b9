#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTest>

namespace testing {

TestDatabase::TestDatabase(Contents contents)
{
    const QString source = QString::fromUtf8(contents == Contents::Demo ? VOLTANERA_TEMPLATE_DEMO_DB
                                                                        : VOLTANERA_TEMPLATE_DB);
    // The server (not only the embedded engine) must be able to open it.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther |
                                           QFileDevice::ExeOther);
    path_ = dir_.filePath(QStringLiteral("test.fdb"));
    if (!QFile::copy(source, path_))
        qFatal("Cannot copy the template database %s", qPrintable(source));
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
    transaction = std::make_unique<db::Transaction>(connection);
    transaction->start();
}

} // namespace testing
