#include "sheet/SendingRecord.h"

#include "platform/Error.h"
#include "platform/report/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sheet {

namespace {

const QString kCannotKeep = QStringLiteral("No se ha podido guardar la copia del mensaje enviado %1: %2");
const QString kCannotLog = QStringLiteral("No se ha podido anotar el envío en %1: %2");
const QString kDiskFull = QStringLiteral("no queda espacio en el disco");
// How many sendings of one installation the numbered names allow.
constexpr int kMaxCopies = 10000;

QString reason(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return kDiskFull;
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

// The folder's own entry made durable too, so a renamed file survives a
// power cut with its name.
void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Gives `temporary` the name `target` unless a file has that name: 0, EEXIST,
// or another reason.
int renameUnlessTaken(const QString &temporary, const QString &target)
{
    if (::renameat2(AT_FDCWD, encoded(temporary).constData(), AT_FDCWD, encoded(target).constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: the name is held by creating
    // it, then the copy takes its place.
    const int held = ::open(encoded(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (held < 0)
        return errno;
    ::close(held);
    if (::rename(encoded(temporary).constData(), encoded(target).constData()) != 0) {
        const int error = errno;
        ::unlink(encoded(target).constData());
        return error;
    }
    return 0;
}

// Control characters (a tab or a line break in a stored value or a
// server's reply) would split the log's fields or lines.
QString field(const QString &value)
{
    QString clean = value;
    for (QChar &c : clean) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return clean;
}

} // namespace

QString sendingLogName() { return QStringLiteral("Envios.log"); }

QString keepSentMessage(const QString &impresos, const QString &expediente, const QByteArray &message)
{
    const QString base = QDir(impresos).filePath(QStringLiteral("Exp") + expediente);
    const QString temporary = QDir(impresos).filePath(
        QStringLiteral(".Exp%1.eml.%2").arg(expediente).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                 QLatin1Char('0')));
    const int fd = ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw platform::Error(kCannotKeep.arg(base + QStringLiteral(".eml"), reason(errno)));
    int error = report::writeAll(fd, message);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(encoded(temporary).constData());
        throw platform::Error(kCannotKeep.arg(base + QStringLiteral(".eml"), reason(error)));
    }
    for (int number = 1; number <= kMaxCopies; ++number) {
        const QString target = base + (number == 1 ? QString() : QStringLiteral("-%1").arg(number)) +
                               QStringLiteral(".eml");
        error = renameUnlessTaken(temporary, target);
        if (error == 0) {
            syncFolder(impresos);
            return target;
        }
        if (error != EEXIST)
            break;
    }
    ::unlink(encoded(temporary).constData());
    throw platform::Error(kCannotKeep.arg(base + QStringLiteral(".eml"), reason(error)));
}

QString sendingLine(const Sending &sending)
{
    // Local time with its offset: the moment is unambiguous wherever it is read.
    const QDateTime when = sending.when.toOffsetFromUtc(sending.when.offsetFromUtc());
    return QStringList{when.toString(Qt::ISODate), field(sending.expediente), field(sending.recipient),
                       field(sending.server), field(sending.acceptance)}
        .join(QLatin1Char('\t'));
}

void logSending(const QString &impresos, const Sending &sending)
{
    const QString log = QDir(impresos).filePath(sendingLogName());
    const QByteArray line = (sendingLine(sending) + QLatin1Char('\n')).toUtf8();
    const int fd = ::open(encoded(log).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw platform::Error(kCannotLog.arg(log, reason(errno)));
    struct stat before = {};
    const bool measured = ::fstat(fd, &before) == 0;
    int error = measured ? 0 : errno;
    // One write: appended lines of two sendings never mix.
    if (error == 0)
        error = report::writeAll(fd, line);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error != 0 && measured) {
        // No half line left behind for the next one to follow.
        if (::ftruncate(fd, before.st_size) == 0)
            ::fsync(fd);
    }
    ::close(fd);
    if (error != 0)
        throw platform::Error(kCannotLog.arg(log, reason(error)));
}

} // namespace sheet
