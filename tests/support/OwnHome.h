// A home folder of the test's own, so that the desktop the program browses
// and attaches from is made by the test and removed after it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testing {

// Points HOME at a temporary folder kept for the whole run and returns its
// path. Call it before the application exists (initMain).
inline QString makeOwnHome()
{
    static QTemporaryDir folder;
    const QString home = QDir::cleanPath(folder.path());
    qputenv("HOME", QFile::encodeName(home));
    return home;
}

// The desktop of that home, or an item on it.
inline QString desktop(const QString &item = {})
{
    const QString folder = QDir::cleanPath(qEnvironmentVariable("HOME")) + QStringLiteral("/Desktop");
    return item.isEmpty() ? folder : folder + QLatin1Char('/') + item;
}

// A small file with some content, as the user keeps on the desktop.
inline void writeFile(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("VoltaneraIEE\n");
}

} // namespace testing
