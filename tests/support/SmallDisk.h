#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testing {

// A disk that fills up: a tmpfs of `size` mounted by the test on a folder of
// its own, and gone with this object. Mounting needs root (or the right to
// mount); where it cannot be had, unavailable() says why, for QSKIP.
class SmallDisk {
public:
    explicit SmallDisk(const char *size = "16k")
    {
        if (::geteuid() != 0) {
            reason_ = QStringLiteral("a full disk needs a tmpfs of its own, and mounting one needs root");
            return;
        }
        const QByteArray options = QByteArray("size=") + size + ",mode=0777";
        if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            reason_ = QStringLiteral("cannot mount a tmpfs on %1: %2")
                          .arg(dir_.path(), QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    QString unavailable() const { return reason_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }

    qint64 freeBytes() const
    {
        struct statvfs disk = {};
        if (::statvfs(QFile::encodeName(dir_.path()).constData(), &disk) != 0)
            return -1;
        return static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize);
    }

    // A file of its own in the folder, as an earlier run left it.
    bool write(const QString &name, const QByteArray &contents) const
    {
        QFile file(dir_.filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size() &&
               file.flush();
    }

    // Takes all the room but `leave` bytes (rounded to the disk's blocks)
    // with a file of its own, "relleno".
    bool fill(qint64 leave)
    {
        QFile filler(dir_.filePath(QStringLiteral("relleno")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const qint64 take = freeBytes() - leave;
        if (take > 0 && filler.write(QByteArray(take, 'x')) != take)
            return false;
        return filler.flush();
    }

    // The names in the folder, the filler's among them.
    QStringList entries() const
    {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir dir_;
    QString reason_;
    bool mounted_ = false;
};

} // namespace testing
