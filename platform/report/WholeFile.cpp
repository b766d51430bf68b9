#include "platform/report/WholeFile.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace report {

namespace {

const QString kCannotWrite = QStringLiteral("No se puede escribir el archivo %1: %2");
const QString kDiskFull = QStringLiteral("No queda espacio en el disco de la carpeta %1: el archivo %2 no se ha escrito");
const QString kIncomplete = QStringLiteral("El archivo %1 no se ha escrito completo: %2");
const QString kLinkInPlace = QStringLiteral(
    "No se escribe el archivo %1: en su lugar hay un enlace simbólico; bórrelo o elija otro nombre");
const QString kNotAFile =
    QStringLiteral("No se escribe el archivo %1: en su lugar hay algo que no es un archivo; elija otro nombre");
// A new file is readable by its owner alone: the sheets carry applicants'
// names, NIF and addresses.
constexpr mode_t kPrivate = 0600;
// Below this much free room a file system that refused a write is full.
constexpr qint64 kNearlyFull = 64 * 1024;
// The trailer, startxref and its offset sit in the last bytes of a PDF.
constexpr qsizetype kTailBytes = 1024;

QString folderOf(const QString &fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absolutePath());
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool isDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

[[noreturn]] void refuse(const QString &fileName, int error)
{
    if (isDiskFull(error))
        throw platform::Error(kDiskFull.arg(folderOf(fileName), fileName));
    throw platform::Error(kCannotWrite.arg(fileName, systemReason(error)));
}

// The mode the file written takes: the one of the file it replaces, or
// kPrivate where that one was open wider (or there was none). A link in its
// place is refused, neither followed (it may point anywhere) nor replaced.
mode_t replacingMode(const QString &fileName)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(fileName).constData(), &status) != 0) {
        if (errno == ENOENT)
            return kPrivate;
        refuse(fileName, errno);
    }
    if (S_ISLNK(status.st_mode))
        throw platform::Error(kLinkInPlace.arg(fileName));
    if (!S_ISREG(status.st_mode))
        throw platform::Error(kNotAFile.arg(fileName));
    const mode_t mode = status.st_mode & 0777;
    return (mode & ~kPrivate) != 0 ? kPrivate : mode;
}

// Whether the disk of this folder has (next to) no room left: what a writer
// that does not report its errors leaves behind on a full disk.
bool folderDiskFull(const QString &folder)
{
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return false;
    return static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize) < kNearlyFull;
}

// What the disk holds now: the size and the last bytes, read back.
QString checkOnDisk(int fd, qint64 expectedSize)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return systemReason(errno);
    if (status.st_size != expectedSize)
        return QStringLiteral("tiene %1 bytes en lugar de %2").arg(status.st_size).arg(expectedSize);
    const qint64 tail = std::min<qint64>(expectedSize, 32);
    QByteArray end(tail, '\0');
    if (::pread(fd, end.data(), static_cast<size_t>(tail), expectedSize - tail) != tail)
        return systemReason(errno);
    if (!end.trimmed().endsWith("%%EOF"))
        return QStringLiteral("falta el final del PDF");
    return {};
}

qint64 numberAt(const QByteArray &bytes, qsizetype from)
{
    while (from < bytes.size() && (bytes[from] == ' ' || bytes[from] == '\r' || bytes[from] == '\n'))
        ++from;
    qsizetype end = from;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
        ++end;
    if (end == from)
        return -1;
    bool ok = false;
    const qint64 value = bytes.mid(from, end - from).toLongLong(&ok);
    return ok ? value : -1;
}

// The page tree's page count: the /Count of the dictionary of /Type /Pages.
int pageTreeCount(const QByteArray &pdf)
{
    qsizetype type = pdf.indexOf("/Type /Pages");
    while (type >= 0) {
        const qsizetype start = pdf.lastIndexOf("<<", type);
        const qsizetype end = pdf.indexOf(">>", type);
        if (start >= 0 && end > type) {
            const qsizetype count = pdf.indexOf("/Count", start);
            if (count >= 0 && count < end)
                return static_cast<int>(numberAt(pdf, count + 6));
        }
        type = pdf.indexOf("/Type /Pages", type + 1);
    }
    return -1;
}

// pdfDefect for a file, read in pieces that overlap by more than the page
// tree's dictionary takes (its /Kids name every page: about 11 bytes each).
QString fileDefect(QFile &file, int pages)
{
    const qint64 size = file.size();
    const auto readAt = [&file](qint64 at, qint64 length) {
        return file.seek(at) ? file.read(length) : QByteArray();
    };
    if (!readAt(0, 5).startsWith("%PDF-"))
        return QStringLiteral("no empieza como un PDF");
    const QByteArray tail = readAt(std::max<qint64>(0, size - kTailBytes), kTailBytes);
    if (!tail.trimmed().endsWith("%%EOF"))
        return QStringLiteral("falta el final del PDF");
    const qsizetype startxref = tail.lastIndexOf("startxref");
    const qint64 offset = startxref < 0 ? -1 : numberAt(tail, startxref + 9);
    if (offset < 0 || offset >= size)
        return QStringLiteral("falta la tabla de referencias cruzadas");
    const QByteArray section = readAt(offset, 32);
    if (!section.startsWith("xref") && !section.contains(" obj"))
        return QStringLiteral("falta la tabla de referencias cruzadas");
    constexpr qint64 kPiece = 8 * 1024 * 1024;
    constexpr qint64 kOverlap = 2 * 1024 * 1024;
    int counted = -1;
    for (qint64 at = 0; at < size && counted < 0; at += kPiece)
        counted = pageTreeCount(readAt(at, kPiece + kOverlap));
    if (counted != pages)
        return QStringLiteral("tiene %1 páginas en lugar de %2").arg(counted).arg(pages);
    return {};
}

} // namespace

int writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}


QString pdfDefect(const QByteArray &pdf, int pages)
{
    if (!pdf.startsWith("%PDF-"))
        return QStringLiteral("no empieza como un PDF");
    const QByteArray tail = pdf.right(kTailBytes);
    if (!tail.trimmed().endsWith("%%EOF"))
        return QStringLiteral("falta el final del PDF");
    const qsizetype startxref = tail.lastIndexOf("startxref");
    const qint64 offset = startxref < 0 ? -1 : numberAt(tail, startxref + 9);
    if (offset < 0 || offset >= pdf.size())
        return QStringLiteral("falta la tabla de referencias cruzadas");
    const QByteArray section = pdf.mid(offset, 32);
    // A table ("xref") or a cross-reference stream ("N G obj").
    if (!section.startsWith("xref") && !section.contains(" obj"))
        return QStringLiteral("falta la tabla de referencias cruzadas");
    const int counted = pageTreeCount(pdf);
    if (counted != pages)
        return QStringLiteral("tiene %1 páginas en lugar de %2").arg(counted).arg(pages);
    return {};
}

void writeWholePdf(const QString &fileName, const QByteArray &pdf, int pages)
{
    // Made in memory, it is checked before anything reaches the disk.
    if (const QString defect = pdfDefect(pdf, pages); !defect.isEmpty())
        throw platform::Error(kIncomplete.arg(fileName, defect));
    const mode_t mode = replacingMode(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno;
        if (isDiskFull(error))
            refuse(fileName, error);
        throw platform::Error(kCannotWrite.arg(fileName, file.errorString()));
    }
    // Straight to the descriptor, so that every failed write says why.
    const int fd = file.handle();
    if (const int error = writeAll(fd, pdf)) {
        file.cancelWriting();
        refuse(fileName, error);
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int error = errno;
        file.cancelWriting();
        refuse(fileName, error);
    }
    if (const QString defect = checkOnDisk(fd, pdf.size()); !defect.isEmpty()) {
        file.cancelWriting();
        throw platform::Error(kIncomplete.arg(fileName, defect));
    }
    if (!file.commit())
        throw platform::Error(kCannotWrite.arg(fileName, file.errorString()));
}

PendingFile::PendingFile(const QString &fileName) : fileName_(fileName)
{
    const QFileInfo info(fileName);
    // Refused before anything is written.
    replacingMode(fileName);
    // A name of our own beside the destination (same file system, so the
    // rename is atomic), held by creating it empty and private; it takes the
    // destination's mode when it takes its name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The destination's suffix stays last: a printer picks its format by it.
        const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        const QString candidate = info.absolutePath() + QStringLiteral("/.") + info.completeBaseName() +
                                  QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) +
                                  suffix;
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivate);
        if (fd >= 0) {
            ::close(fd);
            temporary_ = candidate;
            return;
        }
        if (errno != EEXIST)
            refuse(fileName, errno);
    }
    refuse(fileName, EEXIST);
}

PendingFile::~PendingFile()
{
    if (!done_)
        discard();
}

void PendingFile::discard()
{
    done_ = true;
    QFile::remove(temporary_);
}

void PendingFile::commitPdf(int pages)
{
    QFile file(temporary_);
    QString defect;
    int error = 0;
    if (!file.open(QIODevice::ReadWrite)) {
        defect = file.errorString();
    } else {
        defect = fileDefect(file, pages);
        if (defect.isEmpty() && ::fsync(file.handle()) != 0)
            error = errno;
        file.close();
    }
    if (!defect.isEmpty() || error != 0) {
        const bool full = isDiskFull(error) || folderDiskFull(QFileInfo(temporary_).absolutePath());
        discard();
        if (full)
            refuse(fileName_, ENOSPC);
        if (error != 0)
            refuse(fileName_, error);
        throw platform::Error(kIncomplete.arg(fileName_, defect));
    }
    // What is in the destination's place now (the writing took a while).
    mode_t mode = kPrivate;
    try {
        mode = replacingMode(fileName_);
    } catch (const platform::Error &) {
        discard();
        throw;
    }
    if (::chmod(QFile::encodeName(temporary_).constData(), mode) != 0) {
        error = errno;
        discard();
        refuse(fileName_, error);
    }
    // The new file takes the name the earlier one had, at once.
    if (::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(fileName_).constData()) != 0) {
        error = errno;
        discard();
        refuse(fileName_, error);
    }
    done_ = true;
}

void PendingFile::refuseWrite(const QString &reason)
{
    const bool full = folderDiskFull(QFileInfo(temporary_).absolutePath());
    discard();
    if (full)
        refuse(fileName_, ENOSPC);
    throw platform::Error(kCannotWrite.arg(fileName_, reason));
}

} // namespace report
