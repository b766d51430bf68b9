// The embedded engine's lock folder: which folder a user gets, and what makes
// a private folder unusable; which database names are local files; which
// server modes share a file between engines.
#include "platform/db/LockFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the mode bits with lstat, so a symbolic link answers for itself and not for the folder it
// points to. The tests compare the result with 0700 for a folder just chosen, and with an earlier
// reading for a name that must stay untouched.
uint permissions(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so a private folder compares equal to plain 0700.
    return info.st_mode & 07777;
}

} // namespace

// Drives db::chooseLockFolder with a common folder, a runtime folder, a user id and the owners
// accepted for the common folder. The expected order is the common folder, answered with an empty
// name; then firebird in the runtime folder or, without a usable one, the common name with the
// user id added; and a name with six more characters where that one is taken. The cases that make
// folders work inside a QTemporaryDir, away from the machine's own lock folders.
class LockFolderTest : public QObject {
    Q_OBJECT

private slots:
    void theEnginesDefaultWhenTheUserMayUseIt()
    {
        QTemporaryDir shared;
        const db::LockFolderChoice choice =
            db::chooseLockFolder(shared.path(), "/run/user/1000", ::geteuid(), {0, ::geteuid()});
        // An empty folder name with no problem means that the engine's own default stays in force.
        // The temporary folder qualifies because this process made it and its user id is in the
        // owner list.
        QVERIFY(choice.folder.isEmpty());
        QVERIFY(choice.problem.isEmpty());
    }

    // The common folder is used only as the engine's own: a real folder of
    // a trusted owner. One another account made first (open to all, as
    // /tmp lets anybody make it), or a link to the real one, is passed over
    // for the user's private folder, and left as it is.
    void theCommonFolderOnlyWhenTheEnginesOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another account's, open to all") << "other-owner";
        QTest::newRow("a link to the engine's own") << "link";
        QTest::newRow("a file") << "file";
    }

    void theCommonFolderOnlyWhenTheEnginesOwn()
    {
        QFETCH(QString, kind);
        QTemporaryDir place;
        const QString common = place.filePath(QStringLiteral("firebird"));
        const QString runtime = place.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkdir(runtime));
        // The link and file rows keep this user in the owner list, so they are turned down for
        // what they are and not for whose they are.
        QList<uint> trusted{::geteuid()};
        if (kind == QLatin1String("other-owner")) {
            QVERIFY(QDir().mkdir(common));
            QVERIFY(::chmod(QFile::encodeName(common).constData(), 0777) == 0);
            if (::geteuid() == 0)
                QVERIFY(::chown(QFile::encodeName(common).constData(), 65534, 65534) == 0);
            // With just another id in the list the folder counts as foreign, whether or not the
            // process could give it away with chown above: user 1000's folder is judged against
            // owner 1001.
            trusted = {::geteuid() + 1};
        } else if (kind == QLatin1String("link")) {
            // The link's target is a real folder of an accepted owner: a choice that followed the
            // link would take the common folder and fail the comparison below.
            QVERIFY(QDir().mkdir(place.filePath(QStringLiteral("real"))));
            QVERIFY(QFile::link(place.filePath(QStringLiteral("real")), common));
        } else {
            QFile file(common);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const db::LockFolderChoice choice = db::chooseLockFolder(common, QFile::encodeName(runtime), ::geteuid(), trusted);
        QCOMPARE(choice.folder, runtime + QStringLiteral("/firebird"));
        QVERIFY2(choice.problem.isEmpty(), qPrintable(choice.problem));
        QCOMPARE(permissions(choice.folder), 0700u);
    }

    // Root's and the firebird account's, as the server package makes it.
    void theCommonFolderOwners()
    {
        const QList<uint> owners = db::commonFolderOwners();
        QVERIFY(owners.contains(0u));
        struct stat info {};
        // Where the machine already has this folder and it is not root's, its owner has to be in
        // the list; without the folder the check is skipped.
        if (::lstat("/tmp/firebird", &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid != 0)
            QVERIFY(owners.contains(static_cast<uint>(info.st_uid)));
        const struct passwd *firebird = ::getpwnam("firebird");
        // Root plus the firebird account where the system knows it, and no other: a machine
        // without that account gives one owner.
        QCOMPARE(owners.size(), firebird ? 2 : 1);
        if (firebird)
            QVERIFY(owners.contains(static_cast<uint>(firebird->pw_uid)));
    }

    void aPrivateFolderInTheSessionsRuntimeFolder()
    {
        QTemporaryDir place;
        const QString runtime = place.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkdir(runtime));
        // The common folder was not made here, and its absence also leads to the private one.
        const db::LockFolderChoice choice = db::chooseLockFolder(place.filePath(QStringLiteral("firebird")),
                                                                 QFile::encodeName(runtime), ::geteuid(), {0});
        QCOMPARE(choice.folder, runtime + QStringLiteral("/firebird"));
        QVERIFY2(choice.problem.isEmpty(), qPrintable(choice.problem));
        QCOMPARE(permissions(choice.folder), 0700u);
        // Taken again as it is on the next start.
        QVERIFY(db::chooseLockFolder(place.filePath(QStringLiteral("firebird")), QFile::encodeName(runtime),
                                     ::geteuid(), {0})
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
        const db::LockFolderChoice choice = db::chooseLockFolder(defaultFolder, runtime, ::geteuid(), {0});
        // For user 1000 this is the common path followed by -1000. The three rows share this
        // result, so a relative or absent runtime folder counts the same as none.
        QCOMPARE(choice.folder, QStringLiteral("%1-%2").arg(defaultFolder).arg(::geteuid()));
        QVERIFY2(choice.problem.isEmpty(), qPrintable(choice.problem));
        QCOMPARE(permissions(choice.folder), 0700u);
    }

    // What somebody else could have put in the folder's place beforehand: a
    // name another account can foresee never blocks the user, who gets a
    // new private folder of a name nobody can foresee (a new one each time
    // the name is taken); what was planted stays as it was.
    void takenNamesNeverBlock_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("a link to another folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("open to the group") << "group-writable" << false;
        QTest::newRow("another user's") << "other-owner" << false;
        QTest::newRow("a file in the runtime folder") << "file" << true;
    }

    void takenNamesNeverBlock()
    {
        QFETCH(QString, kind);
        QFETCH(bool, inRuntime);
        QTemporaryDir place;
        const QString defaultFolder = place.filePath(QStringLiteral("firebird"));
        const QString runtime = place.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkdir(runtime));
        uint uid = ::geteuid();
        if (kind == QLatin1String("other-owner"))
            uid += 1; // made by this process, asked for by another user id
        const QString taken = inRuntime ? runtime + QStringLiteral("/firebird")
                                        : QStringLiteral("%1-%2").arg(defaultFolder).arg(uid);
        if (kind == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(place.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(place.filePath(QStringLiteral("elsewhere")), taken));
        } else if (kind == QLatin1String("file")) {
            QFile file(taken);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkdir(taken));
            // The mode mkdir gives passes through the umask, so the group's write bit is set
            // explicitly.
            if (kind == QLatin1String("group-writable"))
                QVERIFY(::chmod(QFile::encodeName(taken).constData(), 0770) == 0);
        }
        // Read before the choice, so that the comparison afterwards can show that the occupant's
        // mode was not altered.
        const uint takenMode = permissions(taken);
        // An empty runtime folder sends the choice to the name beside the common folder, which is
        // the one taken in these rows. In the runtime row the replacement also appears beside the
        // common folder, not in the runtime folder, as the pattern below requires.
        const QByteArray runtimeFolder = inRuntime ? QFile::encodeName(runtime) : QByteArray();
        const db::LockFolderChoice choice = db::chooseLockFolder(defaultFolder, runtimeFolder, uid, {0});
        QVERIFY2(choice.problem.isEmpty(), qPrintable(choice.problem));
        // The path is escaped because a dot in it would act as a pattern character, and the
        // anchors make the ending exact: firebird-1000-aB3dE9 fits, firebird-1000 does not.
        const QRegularExpression unforeseen(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(QStringLiteral("%1-%2-").arg(defaultFolder).arg(uid)) +
            QStringLiteral("[A-Za-z0-9]{6}")));
        QVERIFY2(unforeseen.match(choice.folder).hasMatch(), qPrintable(choice.folder));
        // isDir follows links, so the second test is needed to rule out a link to a folder.
        QVERIFY(QFileInfo(choice.folder).isDir() && !QFileInfo(choice.folder).isSymLink());
        QCOMPARE(permissions(choice.folder), 0700u);
        QCOMPARE(permissions(taken), takenMode);
        if (kind == QLatin1String("link"))
            QVERIFY(QFileInfo(taken).isSymLink());
        // Taken still, the name gives another new folder on the next start.
        const db::LockFolderChoice next = db::chooseLockFolder(defaultFolder, runtimeFolder, uid, {0});
        QVERIFY(next.problem.isEmpty());
        QVERIFY(unforeseen.match(next.folder).hasMatch());
        QVERIFY(next.folder != choice.folder);
    }

    // scripts/firebird-lock (for isql-fb) chooses as the program does: the
    // common folder only as the engine's own, the runtime folder's private
    // one, and a folder of a new name where the usual one is taken.
    void theScriptChoosesAsTheProgram_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("common folder another account's") << "other-owner";
        QTest::newRow("common folder a link") << "link";
        QTest::newRow("runtime folder's name taken") << "runtime-taken";
        QTest::newRow("no runtime folder, name taken") << "tmp-taken";
    }

    void theScriptChoosesAsTheProgram()
    {
        QFETCH(QString, kind);
        QTemporaryDir place;
        const QString common = place.filePath(QStringLiteral("firebird"));
        QString runtime = place.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkdir(runtime));
        if (kind == QLatin1String("other-owner")) {
            QVERIFY(QDir().mkdir(common));
            QVERIFY(::chmod(QFile::encodeName(common).constData(), 0777) == 0);
            if (::geteuid() == 0)
                QVERIFY(::chown(QFile::encodeName(common).constData(), 65534, 65534) == 0);
        } else if (kind == QLatin1String("link")) {
            // A link to a folder of the engine's own owner.
            QVERIFY(QFile::link(QStringLiteral("/tmp"), common));
        } else if (kind == QLatin1String("runtime-taken")) {
            QFile file(runtime + QStringLiteral("/firebird"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            // Cleared, not removed: the script gets XDG_RUNTIME_DIR as an empty value and has to
            // treat it as no runtime folder.
            runtime.clear();
            QVERIFY(QFile::link(QStringLiteral("/tmp"), QStringLiteral("%1-%2").arg(common).arg(::geteuid())));
        }
        QProcess bash;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without this, a value inherited from the test's environment could be printed back in
        // place of the script's choice.
        environment.remove(QStringLiteral("FIREBIRD_LOCK"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        bash.setProcessEnvironment(environment);
        // bash takes the first argument after the command as $0, here the script to source, and
        // the next as $1, the common folder. The && chain makes a failed step show in the exit
        // code, and printf %s adds no line end, so the output is the bare path.
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"), QStringLiteral(". \"$0\" && firebird_lock_folder \"$1\" && printf %s \"$FIREBIRD_LOCK\""),
                    QStringLiteral(VOLTANERA_FIREBIRD_LOCK_SCRIPT), common});
        QVERIFY(bash.waitForFinished(20000));
        QCOMPARE(bash.exitCode(), 0);
        const QString chosen = QString::fromUtf8(bash.readAllStandardOutput());
        QCOMPARE(permissions(chosen), 0700u);
        // Both taken rows end in a name that differs from one choice to the next, so the script's
        // result is checked against a pattern and not against a second choice by the program.
        if (kind.endsWith(QLatin1String("taken"))) {
            QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(
                                            QRegularExpression::escape(QStringLiteral("%1-%2-").arg(common).arg(::geteuid())) +
                                            QStringLiteral("[A-Za-z0-9]{6}")))
                         .match(chosen)
                         .hasMatch(),
                     qPrintable(chosen));
        } else {
            // The script has already made the private folder, so the program finds it there and
            // must take it again; equal paths show that both settle on the same place.
            const db::LockFolderChoice program =
                db::chooseLockFolder(common, QFile::encodeName(runtime), ::geteuid(), db::commonFolderOwners());
            QCOMPARE(chosen, program.folder);
            QCOMPARE(chosen, runtime + QStringLiteral("/firebird"));
        }
    }

    void aFolderThatCannotBeMadeSaysWhy()
    {
        // The parent folder does not exist, so no name beside it can be made, and with an empty
        // runtime folder there is nowhere else to go.
        const db::LockFolderChoice choice =
            db::chooseLockFolder(QStringLiteral("/nonexistent/firebird"), {}, ::geteuid(), {0});
        QVERIFY(choice.problem.startsWith(
            QStringLiteral("No se puede usar la carpeta de bloqueos de Firebird /nonexistent/firebird-")));
        QVERIFY2(choice.problem.endsWith(QString::fromLocal8Bit(std::strerror(ENOENT))), qPrintable(choice.problem));
    }

    void localDatabaseNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("local");
        QTest::newRow("absolute path") << "/home/ana/VoltaneraIEE.fdb" << true;
        // A slash before the colon does not settle it, as this path and servidor/3051: both have
        // one. What tells them apart in these rows is the leading slash.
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
        // Blanks around the mode and its letter case make no difference to the answer.
        QTest::newRow("classic, any case") << " classic " << true;
        QTest::newRow("SuperClassic") << "SuperClassic" << true;
        // ThreadedShared and MultiProcess are Firebird's other names for SuperClassic and Classic,
        // as ThreadedDedicated is for Super, so the pairs have to agree.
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
