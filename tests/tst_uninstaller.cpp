// Desinstalar on a temporary home: the shortcuts, the program folder (to the
// trash, restorable), the configuration and the uninstall record; what it
// refuses to remove, and the messages it shows.
#include "platform/config/MachineSettings.h"
#include "tests/support/ModalAnswerer.h"
#include "uninstaller/ProgramFolder.h"
#include "uninstaller/Umain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <unistd.h>

using testing::ModalAnswerer;

namespace {

const QString kIncompleta = QStringLiteral("No se ha podido eliminar completamente la instalación");
const QString kRegistro = QStringLiteral("No se ha podido borrar el registro de la aplicación");
const QString kRegistroDesinstalacion =
    QStringLiteral("No se ha podido borrar el registro de desistalación de la aplicación");

bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// A user's installation in a temporary home, found as the installation
// leaves it: the user's own configuration file, no environment variable.
struct Installation {
    QTemporaryDir root;
    QString home = root.filePath(QStringLiteral("ana"));
    QString desktop = home + QStringLiteral("/Escritorio");
    QString applications = home + QStringLiteral("/.local/share/applications");
    QString trash = home + QStringLiteral("/.local/share/Trash");
    QString programFolder = home + QStringLiteral("/.local/lib/VoltaneraIEE");
    QString configuration = home + QStringLiteral("/.config/Brantec/VoltaneraIEE.conf");
    QString record = home + QStringLiteral("/.config/Brantec/VoltaneraIEE-uninstall.conf");

    explicit Installation(const QString &directory = QStringLiteral("<program folder>"))
    {
        qunsetenv("VOLTANERAIEE_CONFIG");
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
        writeText(home + QStringLiteral("/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
        writeText(shortcut(desktop), "[Desktop Entry]\nName=Voltanera IEE\n");
        writeText(shortcut(applications), "[Desktop Entry]\nName=Voltanera IEE\n");
        writeText(programFolder + QStringLiteral("/VoltaneraIEE.rav"), "{}");
        writeText(programFolder + QStringLiteral("/Listado.rav"), "{}");
        // The value may name places of this home: <home>, <link> (a link to
        // the program folder, made by the test).
        QString value = directory == QStringLiteral("<program folder>") ? programFolder : directory;
        value.replace(QStringLiteral("<link>"), home + QStringLiteral("/enlace"));
        value.replace(QStringLiteral("<home>"), home);
        writeText(configuration, "[General]\nDirectory=" + value.toUtf8() + "\n");
        writeText(record, "[General]\nDirectory=" + programFolder.toUtf8() + "\n");
    }
    ~Installation()
    {
        qunsetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    static QString shortcut(const QString &folder) { return folder + QStringLiteral("/Voltanera IEE.desktop"); }
    bool shortcutsGone() const
    {
        return !QFile::exists(shortcut(desktop)) && !QFile::exists(shortcut(applications));
    }
    bool folderKept() const { return QFile::exists(programFolder + QStringLiteral("/VoltaneraIEE.rav")); }
};

// Clicks the button of a shown window, answering the boxes as queued.
QStringList clickRemove(TFmain &window, ModalAnswerer &answer)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
    QTest::mouseClick(window.SpeedButton1, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return answer.allAnswered(); }))
        qWarning("a box was not seen");
    return answer.texts();
}

// A file the uninstaller cannot delete, even when it runs as root: made
// immutable for root, its folder read-only otherwise.
struct Undeletable {
    QString path;
    explicit Undeletable(const QString &file) : path(file)
    {
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path});
        else
            QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::ExeOwner);
    }
    ~Undeletable()
    {
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        else
            QFile::setPermissions(QFileInfo(path).path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

} // namespace

class UninstallerTest : public QObject {
    Q_OBJECT

private slots:
    void theWindow()
    {
        Installation installation;
        TFmain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowHandle()->title(), QStringLiteral("Desinstación de Voltanera I.E.E."));
        QCOMPARE(window.size(), QSize(373, 115));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window.Label1->text(),
                 QStringLiteral("Desinstación de la apliciación de Voltanera para el envío de impresos de "));
        QCOMPARE(window.Label2->text(), QStringLiteral("Instalaciones Eléctricas de Enlace."));
        QCOMPARE(window.SpeedButton1->text(), QStringLiteral("Desinstalar"));
        QCOMPARE(window.SpeedButton1->size(), QSize(143, 43));
        QCOMPARE(window.SpeedButton1->font().pixelSize(), 16);
        QVERIFY(!window.SpeedButton1->icon().isNull());
        // Inside the window, at its bottom right; the texts fit their labels.
        QVERIFY(window.rect().contains(window.SpeedButton1->geometry()));
        QVERIFY(window.SpeedButton1->geometry().right() > 300);
        for (QLabel *label : {window.Label1, window.Label2}) {
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
            QVERIFY(!label->geometry().intersects(window.SpeedButton1->geometry()));
        }
        const QString folder = qEnvironmentVariable("VOLTANERA_TEST_OUTPUT", QStringLiteral("."));
        QDir().mkpath(folder);
        window.grab().save(folder + QStringLiteral("/uninstaller.png"));
    }

    void theWholeRemoval()
    {
        Installation installation;
        TFmain window;
        ModalAnswerer answer;
        answer.then([](QWidget *box) {
            auto *confirm = qobject_cast<QMessageBox *>(box);
            QVERIFY(confirm);
            // Yes is the default, as the system's own confirmation has it.
            QCOMPARE(confirm->defaultButton()->text(), QStringLiteral("&Sí"));
            confirm->defaultButton()->click();
        });
        const QStringList boxes = clickRemove(window, answer);

        QCOMPARE(boxes.size(), 1); // the confirmation, no message
        QVERIFY(boxes.constFirst().contains(installation.programFolder));
        QVERIFY(installation.shortcutsGone());
        QVERIFY(!QFile::exists(installation.programFolder));
        // In the trash, with what the file manager needs to restore it.
        QVERIFY(QFile::exists(installation.trash + QStringLiteral("/files/VoltaneraIEE/VoltaneraIEE.rav")));
        QFile info(installation.trash + QStringLiteral("/info/VoltaneraIEE.trashinfo"));
        QVERIFY(info.open(QIODevice::ReadOnly));
        QVERIFY(info.readAll().contains("Path=" + installation.programFolder.toUtf8()));
        QVERIFY(!QFile::exists(installation.configuration));
        QVERIFY(!QFile::exists(installation.record));
        QVERIFY(!window.isVisible());
    }

    void decliningKeepsTheFolderOnly()
    {
        Installation installation;
        TFmain window;
        ModalAnswerer answer;
        answer.press(QStringLiteral("No"));
        QCOMPARE(clickRemove(window, answer).size(), 1);
        QVERIFY(installation.shortcutsGone());
        QVERIFY(installation.folderKept());
        QVERIFY(!QFile::exists(installation.configuration));
        QVERIFY(!QFile::exists(installation.record));
        QVERIFY(!window.isVisible());
    }

    void withoutConfigurationOnlyTheShortcutsGoSilently()
    {
        Installation installation;
        QVERIFY(QFile::remove(installation.configuration));
        TFmain window;
        ModalAnswerer answer;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.SpeedButton1, Qt::LeftButton);
        QVERIFY(answer.seen().isEmpty());
        QVERIFY(installation.shortcutsGone());
        QVERIFY(installation.folderKept());
        QVERIFY(QFile::exists(installation.record));
        QVERIFY(!window.isVisible());
    }

    void aFolderThatIsNotOursIsRefused_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::newRow("empty") << QString();
        QTest::newRow("the root") << QStringLiteral("/");
        QTest::newRow("a system folder") << QStringLiteral("/usr");
        QTest::newRow("a system folder, two levels") << QStringLiteral("/usr/lib");
        QTest::newRow("the user's home") << QStringLiteral("<home>");
        QTest::newRow("the home, written another way") << QStringLiteral("<home>/./");
        QTest::newRow("without the report project") << QStringLiteral("<home>/Documentos");
        QTest::newRow("a link to the program folder") << QStringLiteral("<link>");
        QTest::newRow("a folder that does not exist") << QStringLiteral("<home>/nada");
    }

    void aFolderThatIsNotOursIsRefused()
    {
        QFETCH(QString, directory);
        Installation installation(directory);
        const QString link = installation.home + QStringLiteral("/enlace");
        QDir().mkpath(installation.home + QStringLiteral("/Documentos"));
        QVERIFY(writeText(installation.home + QStringLiteral("/Documentos/carta.txt"), "hola"));
        QVERIFY(QFile::link(installation.programFolder, link));

        TFmain window;
        ModalAnswerer answer;
        answer.acknowledge();
        QCOMPARE(clickRemove(window, answer), QStringList{kIncompleta});
        QCOMPARE(answer.seen().constFirst().title, QStringLiteral("Desinstalar"));
        QCOMPARE(answer.seen().constFirst().icon, int(QMessageBox::NoIcon));
        // The shortcuts went first; nothing after the refusal.
        QVERIFY(installation.shortcutsGone());
        QVERIFY(installation.folderKept());
        QVERIFY(QFile::exists(installation.home + QStringLiteral("/Documentos/carta.txt")));
        QVERIFY(QFile::exists(installation.configuration));
        QVERIFY(QFile::exists(installation.record));
        QVERIFY(!QDir(installation.trash + QStringLiteral("/files")).exists() ||
                QDir(installation.trash + QStringLiteral("/files")).isEmpty());
        QVERIFY(!window.isVisible());
    }

    void theFolderRuleItself_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("/etc") << "/etc" << false;
        QTest::newRow("/var/lib") << "/var/lib" << false;
        QTest::newRow("/usr/local/lib") << "/usr/local/lib" << false;
        QTest::newRow("/tmp") << "/tmp" << false;
        QTest::newRow("root's home") << "/root" << false;
    }

    void theFolderRuleItself()
    {
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(uninstaller::isInstalledProgramFolder(path), allowed);
    }

    void undeletableFilesAreReportedAndTheRemovalGoesOn_data()
    {
        QTest::addColumn<bool>("configuration");
        QTest::addColumn<QString>("message");
        QTest::newRow("the configuration") << true << kRegistro;
        QTest::newRow("the uninstall record") << false << kRegistroDesinstalacion;
    }

    void undeletableFilesAreReportedAndTheRemovalGoesOn()
    {
        QFETCH(bool, configuration);
        QFETCH(QString, message);
        Installation installation;
        const QString stuck = configuration ? installation.configuration : installation.record;
        const QString other = configuration ? installation.record : installation.configuration;
        Undeletable guard(stuck);

        TFmain window;
        ModalAnswerer answer;
        answer.press(QStringLiteral("Sí")).acknowledge();
        const QStringList boxes = clickRemove(window, answer);
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(1), message);
        QVERIFY(QFile::exists(stuck));
        QVERIFY(!QFile::exists(other));
        QVERIFY(!installation.folderKept());
        QVERIFY(!window.isVisible());
    }

    void aMissingRecordIsReportedAsNotDeleted()
    {
        Installation installation;
        QVERIFY(QFile::remove(installation.record));
        TFmain window;
        ModalAnswerer answer;
        answer.press(QStringLiteral("Sí")).acknowledge();
        QCOMPARE(clickRemove(window, answer).value(1), kRegistroDesinstalacion);
        QVERIFY(!QFile::exists(installation.configuration));
    }
};

QTEST_MAIN(UninstallerTest)
#include "tst_uninstaller.moc"
