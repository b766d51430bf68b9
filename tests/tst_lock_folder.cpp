// The embedded engine's lock folder: which folder a user gets, and what makes
// a private folder unusable; which database names are local files; which
// server modes share a file between engines.
#include "platform/db/LockFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

uint permissions(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

class LockFolderTest : public QObject {
    Q_OBJECT

private slots:
    void theEnginesDefaultWhenTheUserMayUseIt()
    {
        QTemporaryDir shared;
        const db::LockFolderChoice choice = db::chooseLockFolder(shared.path(), "/run/user/1000", ::geteuid());
        QVERIFY(choice.folder.isEmpty());
        QVERIFY(choice.problem.isEmpty());
    }

    void aPrivateFolderInTheSessionsRuntimeFolder()
    {
        QTemporaryDir place;
        const QString runtime = place.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkdir(runtime));
        const db::LockFolderChoice choice = db::chooseLockFolder(place.filePath(QStringLiteral("firebird")),
                                                                 QFile::encodeName(runtime), ::geteuid());
        QCOMPARE(choice.folder, runtime + QStringLiteral("/firebird"));
        QVERIFY2(choice.problem.isEmpty(), qPrintable(choice.problem));
        QCOMPARE(permissions(choice.folder), 0700u);
        // Taken again as it is on the next start.
        QVERIFY(db::chooseLockFolder(place.filePath(QStringLiteral("firebird")), QFile::encodeName(runtime),
                                     ::geteuid())
                    .problem.isEmpty());
    }

    void aPrivateFolderBesideTheDefaultWithoutARuntimeFolder_data()
    {
        QTest::addColumn<QByteArray>("runtime");
        QTest::newRow("no runtime folder") << QByteArray();
        QTest::newRow("a relative runtime folder") << QByteArray("run/user/1000");
        QTest::newRow("a runtime folder that does not exist") << QByteArray("/nonexistent/run/user/1000");
    }

    void aPrivateFolderBesideTheDefaultWithoutARuntimeFolder()
    {
        QFETCH(QByteArray, runtime);
        QTemporaryDir place;
        const QString defaultFolder = place.filePath(QStringLiteral("firebird"));
        const db::LockFolderChoice choice = db::chooseLockFolder(defaultFolder, runtime, ::geteuid());
        QCOMPARE(choice.folder, QStringLiteral("%1-%2").arg(defaultFolder).arg(::geteuid()));
        QVERIFY2(choice.problem.isEmpty(), qPrintable(choice.problem));
        QCOMPARE(permissions(choice.folder), 0700u);
    }

    // What somebody else could have put in the folder's place beforehand.
    void aFolderThatIsNotTheUsersAloneIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link to another folder") << "link" << "no es una carpeta";
        QTest::newRow("a file") << "file" << "no es una carpeta";
        QTest::newRow("open to the group") << "group-writable" << "otros usuarios pueden escribir en ella";
        QTest::newRow("another user's") << "other-owner" << "pertenece a otro usuario";
    }

    void aFolderThatIsNotTheUsersAloneIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir place;
        const QString defaultFolder = place.filePath(QStringLiteral("firebird"));
        uint uid = ::geteuid();
        const QString folder = QStringLiteral("%1-%2").arg(defaultFolder);
        if (kind == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(place.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(place.filePath(QStringLiteral("elsewhere")), folder.arg(uid)));
        } else if (kind == QLatin1String("file")) {
            QFile file(folder.arg(uid));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("group-writable")) {
            QVERIFY(QDir().mkdir(folder.arg(uid)));
            QVERIFY(::chmod(QFile::encodeName(folder.arg(uid)).constData(), 0770) == 0);
        } else {
            // Made by this process, then asked for by another user id.
            uid += 1;
            QVERIFY(QDir().mkdir(folder.arg(uid)));
        }
        const db::LockFolderChoice choice = db::chooseLockFolder(defaultFolder, {}, uid);
        QCOMPARE(choice.folder, folder.arg(uid));
        QCOMPARE(choice.problem,
                 QStringLiteral("No se puede usar la carpeta de bloqueos de Firebird %1: %2").arg(folder.arg(uid), reason));
    }

    void aFolderThatCannotBeMadeSaysWhy()
    {
        const db::LockFolderChoice choice =
            db::chooseLockFolder(QStringLiteral("/nonexistent/firebird"), {}, ::geteuid());
        QVERIFY(choice.problem.startsWith(
            QStringLiteral("No se puede usar la carpeta de bloqueos de Firebird /nonexistent/firebird-")));
        QVERIFY2(choice.problem.endsWith(QString::fromLocal8Bit(std::strerror(ENOENT))), qPrintable(choice.problem));
    }

    void localDatabaseNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("local");
        QTest::newRow("absolute path") << "/home/ana/VoltaneraIEE.fdb" << true;
        QTest::newRow("absolute path with a colon") << "/home/ana/copia 10:30/datos.fdb" << true;
        QTest::newRow("relative path") << "datos/VoltaneraIEE.fdb" << true;
        QTest::newRow("host and path") << "servidor:/var/lib/firebird/3.0/data/voltanera.fdb" << false;
        QTest::newRow("host, port and path") << "servidor/3051:/datos/voltanera.fdb" << false;
        QTest::newRow("host and alias") << "192.0.2.1:voltanera" << false;
        QTest::newRow("protocol") << "inet://servidor/voltanera" << false;
    }

    void localDatabaseNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, local);
        QCOMPARE(db::isLocalDatabase(name), local);
    }

    void serverModesThatShareFiles_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("shares");
        QTest::newRow("default (Super)") << "" << false;
        QTest::newRow("Super") << "Super" << false;
        QTest::newRow("ThreadedDedicated") << "ThreadedDedicated" << false;
        QTest::newRow("Classic") << "Classic" << true;
        QTest::newRow("classic, any case") << " classic " << true;
        QTest::newRow("SuperClassic") << "SuperClassic" << true;
        QTest::newRow("ThreadedShared") << "ThreadedShared" << true;
        QTest::newRow("MultiProcess") << "MultiProcess" << true;
    }

    void serverModesThatShareFiles()
    {
        QFETCH(QString, mode);
        QFETCH(bool, shares);
        QCOMPARE(db::sharesDatabaseFiles(mode), shares);
    }
};

QTEST_GUILESS_MAIN(LockFolderTest)
#include "tst_lock_folder.moc"
