/*
 * Builds one icon from PNG resources of seven sizes and sets it on the application together with
 * the desktop file name.
 */
#include "platform/identity/ProgramIdentity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QString>

namespace identity {

QIcon programIcon()
{
    QIcon icon;
    // Size 16 reads ":/identity/icon-16.png".
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/identity/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

void useProgramIdentity(const char *desktopId)
{
    QGuiApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopId));
}

} // namespace identity
