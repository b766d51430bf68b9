// Desinstalar on a temporary home: the program folder (to the trash,
// restorable), then the shortcuts the uninstall record names, the
// configuration and the record; what it refuses, declines or fails to move,
// in which case nothing at all is removed; the messages it shows.
#include "platform/config/MachineSettings.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestOutput.h"
#include "uninstaller/ProgramFolder.h"
#include "uninstaller/Umain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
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
const QByteArray kDatabaseBytes("the user's records\0\1\2", 21);

bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A user's installation in a temporary home, found as the installation
// leaves it: the user's own configuration file and uninstall record, no
// environment variable; the user's records in the data folder.
struct Installation {
    QTemporaryDir root;
    QString top = QDir::cleanPath(root.path());
    QString home = top + QStringLiteral("/ana");
    QString desktop = home + QStringLiteral("/Escritorio");
    QString applications = home + QStringLiteral("/.local/share/applications");
    QString trash = home + QStringLiteral("/.local/share/Trash");
    QString programFolder = home + QStringLiteral("/.local/lib/VoltaneraIEE");
    QString data = home + QStringLiteral("/.local/share/VoltaneraIEE");
    QString database = data + QStringLiteral("/VoltaneraIEE.fdb");
    QString sheet = data + QStringLiteral("/Impresos/boletin.pdf");
    QString configuration = home + QStringLiteral("/.config/Brantec/VoltaneraIEE.conf");
    QString record = home + QStringLiteral("/.config/Brantec/VoltaneraIEE-uninstall.conf");
    QStringList shortcuts{desktop + QStringLiteral("/Voltanera IEE.desktop"),
                          applications + QStringLiteral("/Voltanera IEE.desktop")};
    // The values of the configuration and of the record, written by write().
    QMap<QString, QString> settings;
    QMap<QString, QString> recorded;
    // Further files the test made, which nothing may remove.
    QStringList made;

    Installation()
    {
        qunsetenv("VOLTANERAIEE_CONFIG");
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
        writeText(home + QStringLiteral("/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
        for (const QString &shortcut : shortcuts)
            writeText(shortcut, "[Desktop Entry]\nName=Voltanera IEE\n");
        for (const char *file : {"VoltaneraIEE.rav", "Listado.rav", "Desinstalar"})
            writeText(programFolder + QLatin1Char('/') + QLatin1String(file), "{}");
        writeText(database, kDatabaseBytes);
        writeText(sheet, "%PDF-1.4\n");
        settings = {{QStringLiteral("Basededatos"), database},
                    {QStringLiteral("Usuario"), QStringLiteral("SYSDBA")},
                    {QStringLiteral("Impresos"), data + QStringLiteral("/Impresos")},
                    {QStringLiteral("Directory"), programFolder}};
        recorded = {{QStringLiteral("DisplayName"), QStringLiteral("Voltanera IEE")},
                    {QStringLiteral("InstallLocation"), programFolder},
                    {QStringLiteral("UninstallString"), programFolder + QStringLiteral("/Desinstalar")},
                    {QStringLiteral("Shortcuts"), shortcuts.join(QLatin1Char(';')) + QLatin1Char(';')},
                    {QStringLiteral("Configuration"), configuration},
                    {QStringLiteral("DataLocation"), data}};
        write();
    }
    ~Installation()
    {
        qunsetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    // A path of this installation: <root> (the folder holding the home),
    // <home>, <data>, <program folder>, <link> (a link to the program folder).
    QString place(QString path) const
    {
        path.replace(QStringLiteral("<root>"), top);
        path.replace(QStringLiteral("<home>"), home);
        path.replace(QStringLiteral("<data>"), data);
        path.replace(QStringLiteral("<program folder>"), programFolder);
        path.replace(QStringLiteral("<link>"), home + QStringLiteral("/enlace"));
        return path;
    }

    // "Key=value" into the configuration or the record, whichever has it.
    void set(const QString &assignment)
    {
        const QString key = assignment.section(QLatin1Char('='), 0, 0);
        const QString value = place(assignment.section(QLatin1Char('='), 1));
        (settings.contains(key) ? settings : recorded)[key] = value;
    }

    void make(const QString &file)
    {
        made.append(place(file));
        writeText(made.constLast(), "kept");
    }

    // Both files as the installation writes them: values as they are.
    void write() const
    {
        for (const auto &[path, values] : {std::pair{configuration, settings}, std::pair{record, recorded}}) {
            QByteArray text = "[General]\n";
            for (auto value = values.cbegin(); value != values.cend(); ++value)
                text += value.key().toUtf8() + '=' + QFile::encodeName(value.value()) + '\n';
            writeText(path, text);
        }
    }

    QStringList trashed() const
    {
        return QDir(trash + QStringLiteral("/files")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }

    // What of the installation and of the user's records is no longer as it
    // was: empty when nothing at all was removed.
    QStringList lost() const
    {
        QStringList lost;
        for (const QString &path : shortcuts + made +
                                       QStringList{configuration, record, sheet,
                                                   programFolder + QStringLiteral("/VoltaneraIEE.rav")}) {
            if (!QFileInfo::exists(path))
                lost.append(path);
        }
        if (readAll(database) != kDatabaseBytes)
            lost.append(database);
        lost.append(trashed());
        return lost;
    }
    bool folderUntouched() const
    {
        return QDir(programFolder).entryList(QDir::Files).size() == 3 && trashed().isEmpty();
    }
    bool recordsKept() const { return readAll(database) == kDatabaseBytes && QFile::exists(sheet); }
};

// Clicks the button of a shown window, answering the boxes as queued, and
// returns the texts of the boxes seen. One box more than queued is closed
// (and seen), so that it fails the test instead of waiting for an answer.
QStringList clickRemove(TFmain &window, ModalAnswerer &answer)
{
    answer.then([](QWidget *box) { box->close(); });
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
    // The whole removal runs within the click.
    QTest::mouseClick(window.SpeedButton1, Qt::LeftButton);
    return answer.texts();
}

QString confirmation(const QString &folder)
{
    return QStringLiteral("¿Está seguro de que desea enviar la carpeta '%1' y todo su contenido a la papelera?")
        .arg(folder);
}

// Files (or folders) the uninstaller cannot delete or move, even when it runs
// as root: made immutable for root; for anybody else the folder holding them
// read-only, which holds for everything in that folder.
struct Undeletable {
    QStringList paths;
    explicit Undeletable(const QStringList &files) : paths(files) { set(true); }
    ~Undeletable() { set(false); }

    void set(bool on) const
    {
        for (const QString &path : paths) {
            if (geteuid() == 0) {
                QProcess::execute(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), path});
            } else {
                QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::ExeOwner |
                                                                  (on ? QFile::Permissions() : QFile::WriteOwner));
            }
        }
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
        const QString folder = testing::outputFolder();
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
        // The confirmation, and no message.
        QCOMPARE(clickRemove(window, answer), QStringList{confirmation(installation.programFolder)});

        QVERIFY(!QFile::exists(installation.programFolder));
        // In the trash, with what the file manager needs to restore it.
        QVERIFY(QFile::exists(installation.trash + QStringLiteral("/files/VoltaneraIEE/VoltaneraIEE.rav")));
        QVERIFY(readAll(installation.trash + QStringLiteral("/info/VoltaneraIEE.trashinfo"))
                    .contains("Path=" + installation.programFolder.toUtf8()));
        for (const QString &shortcut : installation.shortcuts)
            QVERIFY2(!QFile::exists(shortcut), qPrintable(shortcut));
        QVERIFY(!QFile::exists(installation.configuration));
        QVERIFY(!QFile::exists(installation.record));
        // The records stay where they are.
        QVERIFY(installation.recordsKept());
        QVERIFY(!window.isVisible());
    }

    // "No" keeps everything and says nothing more.
    void decliningRemovesNothing()
    {
        Installation installation;
        TFmain window;
        ModalAnswerer answer;
        answer.press(QStringLiteral("No"));
        QCOMPARE(clickRemove(window, answer), QStringList{confirmation(installation.programFolder)});
        QCOMPARE(installation.lost(), QStringList());
        QVERIFY(!window.isVisible());
    }

    // The trash's own error, then the removal's: everything else is kept.
    void aFailedMoveRemovesNothing()
    {
        Installation installation;
        Undeletable stuck({installation.programFolder});
        TFmain window;
        ModalAnswerer answer;
        answer.press(QStringLiteral("Sí")).acknowledge().acknowledge();
        const QStringList boxes = clickRemove(window, answer);
        QCOMPARE(boxes, (QStringList{confirmation(installation.programFolder),
                                     QStringLiteral("No se puede enviar la carpeta '%1' a la papelera.")
                                         .arg(installation.programFolder),
                                     kIncompleta}));
        QCOMPARE(answer.seen().at(1).icon, int(QMessageBox::Critical));
        QCOMPARE(installation.lost(), QStringList());
        QVERIFY(!window.isVisible());
    }

    // The program belongs to a system-wide installation: its folder is the
    // administrator's. Only what the record names goes, without a question.
    void aSystemWideProgramLosesOnlyTheUsersEntries()
    {
        Installation installation;
        const QString systemFolder = installation.top + QStringLiteral("/opt/VoltaneraIEE");
        const QString systemEntry = installation.top + QStringLiteral("/usr/share/applications/voltaneraiee.desktop");
        for (const QString &file : {systemFolder + QStringLiteral("/VoltaneraIEE.rav"),
                                    systemFolder + QStringLiteral("/Desinstalar"), systemEntry})
            installation.make(file);
        // Named by the record, yet no shortcut: a folder, a file of another
        // kind. A link goes, what it points at stays.
        installation.make(QStringLiteral("<home>/trampa.desktop/carta.txt"));
        installation.make(QStringLiteral("<home>/notas.txt"));
        const QString link = installation.applications + QStringLiteral("/enlace.desktop");
        QVERIFY(QFile::link(systemEntry, link));
        installation.set(QStringLiteral("Directory=") + systemFolder);
        installation.set(QStringLiteral("InstallLocation="));
        installation.set(QStringLiteral("Shortcuts=") + installation.shortcuts.join(QLatin1Char(';')) +
                         QStringLiteral(";<home>/trampa.desktop;<home>/notas.txt;") + link + QLatin1Char(';'));
        installation.write();

        TFmain window;
        ModalAnswerer answer;
        QCOMPARE(clickRemove(window, answer), QStringList());

        for (const QString &shortcut : installation.shortcuts + QStringList{link})
            QVERIFY2(!QFileInfo(shortcut).isSymLink() && !QFile::exists(shortcut), qPrintable(shortcut));
        for (const QString &file : installation.made)
            QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY(!QFile::exists(installation.configuration));
        QVERIFY(!QFile::exists(installation.record));
        QVERIFY(installation.folderUntouched());
        QVERIFY(installation.recordsKept());
        QVERIFY(installation.trashed().isEmpty());
        QVERIFY(!window.isVisible());
    }

    // The icons the installation put into the user's icon theme go with the
    // shortcuts; anything else the record names there stays.
    void theRecordedIconsGoAndNothingElse()
    {
        Installation installation;
        const QString theme = installation.home + QStringLiteral("/.local/share/icons/hicolor");
        const QStringList icons{theme + QStringLiteral("/48x48/apps/es.brantec.VoltaneraIEE.png"),
                                theme + QStringLiteral("/scalable/apps/es.brantec.VoltaneraIEE.svg")};
        for (const QString &icon : icons)
            writeText(icon, "icon");
        installation.make(QStringLiteral("<home>/.local/share/icons/hicolor/48x48/apps/otra.png"));
        installation.make(QStringLiteral("<home>/es.brantec.VoltaneraIEE.png"));
        installation.set(QStringLiteral("Icons=") + icons.join(QLatin1Char(';')) +
                         QStringLiteral(";<home>/.local/share/icons/hicolor/48x48/apps/otra.png;"
                                        "<home>/es.brantec.VoltaneraIEE.png;"));
        installation.write();
        TFmain window;
        ModalAnswerer answer;
        answer.press(QStringLiteral("Sí"));
        QCOMPARE(clickRemove(window, answer), QStringList{confirmation(installation.programFolder)});
        for (const QString &icon : icons)
            QVERIFY2(!QFile::exists(icon), qPrintable(icon));
        for (const QString &file : installation.made)
            QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY(installation.recordsKept());
    }

    void withoutConfigurationOnlyTheShortcutsGoSilently()
    {
        Installation installation;
        QVERIFY(QFile::remove(installation.configuration));
        TFmain window;
        ModalAnswerer answer;
        QCOMPARE(clickRemove(window, answer), QStringList());
        for (const QString &shortcut : installation.shortcuts)
            QVERIFY2(!QFile::exists(shortcut), qPrintable(shortcut));
        QVERIFY(installation.folderUntouched());
        QVERIFY(QFile::exists(installation.record));
        QVERIFY(installation.recordsKept());
        QVERIFY(!window.isVisible());
    }

    // Each row: the program folder the configuration names, values of the
    // configuration or the record (InstallLocation is the same folder unless
    // a row says otherwise), and files the row makes.
    void aRefusedFolderRemovesNothing_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("files");
        const QStringList none;
        QTest::newRow("empty") << QString() << QStringList{QStringLiteral("InstallLocation=<program folder>")}
                               << none;
        QTest::newRow("the root") << QStringLiteral("/") << none << none;
        QTest::newRow("a system folder") << QStringLiteral("/usr") << none << none;
        QTest::newRow("a system folder, two levels") << QStringLiteral("/usr/lib") << none << none;
        QTest::newRow("the user's home") << QStringLiteral("<home>") << none
                                         << QStringList{QStringLiteral("<home>/VoltaneraIEE.rav")};
        QTest::newRow("the home, written another way") << QStringLiteral("<home>/./") << none
                                                       << QStringList{QStringLiteral("<home>/VoltaneraIEE.rav")};
        QTest::newRow("a folder holding the home") << QStringLiteral("<root>") << none
                                                   << QStringList{QStringLiteral("<root>/VoltaneraIEE.rav")};
        QTest::newRow("without the report project") << QStringLiteral("<home>/Documentos") << none
                                                    << QStringList{QStringLiteral("<home>/Documentos/carta.txt")};
        QTest::newRow("a link to the program folder") << QStringLiteral("<link>") << none << none;
        QTest::newRow("a folder that does not exist") << QStringLiteral("<home>/nada") << none << none;
        // The user's records: an older installation kept them beside the
        // report projects.
        QTest::newRow("the data folder, holding the database")
            << QStringLiteral("<data>") << none << QStringList{QStringLiteral("<data>/VoltaneraIEE.rav")};
        QTest::newRow("a database deep inside")
            << QStringLiteral("<program folder>") << none
            << QStringList{QStringLiteral("<program folder>/copias/2023/ANTIGUA.FDB")};
        QTest::newRow("the database the configuration names")
            << QStringLiteral("<program folder>")
            << QStringList{QStringLiteral("Basededatos=localhost:<program folder>/datos.gdb")}
            << QStringList{QStringLiteral("<program folder>/datos.gdb")};
        QTest::newRow("a folder holding the sheets' folder")
            << QStringLiteral("<program folder>") << QStringList{QStringLiteral("Impresos=<program folder>/Impresos")}
            << QStringList{QStringLiteral("<program folder>/Impresos/boletin.pdf")};
        QTest::newRow("the sheets' folder itself")
            << QStringLiteral("<home>/Boletines") << QStringList{QStringLiteral("Impresos=<home>/Boletines")}
            << QStringList{QStringLiteral("<home>/Boletines/VoltaneraIEE.rav")};
        QTest::newRow("the data folder the record names")
            << QStringLiteral("<home>/Voltanera") << QStringList{QStringLiteral("DataLocation=<home>/Voltanera/datos")}
            << QStringList{QStringLiteral("<home>/Voltanera/VoltaneraIEE.rav"),
                           QStringLiteral("<home>/Voltanera/datos/notas.txt")};
        // One of ours, yet not the one the installation copied.
        QTest::newRow("another folder than the record's")
            << QStringLiteral("<home>/otra") << QStringList{QStringLiteral("InstallLocation=<program folder>")}
            << QStringList{QStringLiteral("<home>/otra/VoltaneraIEE.rav")};
    }

    void aRefusedFolderRemovesNothing()
    {
        QFETCH(QString, directory);
        QFETCH(QStringList, values);
        QFETCH(QStringList, files);
        Installation installation;
        QVERIFY(QFile::link(installation.programFolder, installation.place(QStringLiteral("<link>"))));
        installation.set(QStringLiteral("Directory=") + directory);
        installation.set(QStringLiteral("InstallLocation=") + directory);
        for (const QString &value : values)
            installation.set(value);
        installation.write();
        for (const QString &file : files)
            installation.make(file);

        TFmain window;
        ModalAnswerer answer;
        answer.acknowledge();
        QCOMPARE(clickRemove(window, answer), QStringList{kIncompleta});
        QCOMPARE(answer.seen().constFirst().title, QStringLiteral("Desinstalar"));
        QCOMPARE(answer.seen().constFirst().icon, int(QMessageBox::NoIcon));
        QCOMPARE(installation.lost(), QStringList());
        QVERIFY(!window.isVisible());
    }

    // A record that is there and cannot be read names nothing that may go.
    void anUnreadableRecordRemovesNothing()
    {
        Installation installation;
        QVERIFY(QFile::remove(installation.record));
        QVERIFY(QDir().mkpath(installation.record));
        TFmain window;
        ModalAnswerer answer;
        answer.acknowledge();
        QCOMPARE(clickRemove(window, answer), QStringList{kIncompleta});
        QCOMPARE(installation.lost(), QStringList());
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
        QTest::newRow("the program folder") << "<program folder>" << true;
        QTest::newRow("a folder holding a home") << "<root>" << false;
    }

    void theFolderRuleItself()
    {
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        Installation installation;
        installation.make(QStringLiteral("<root>/VoltaneraIEE.rav"));
        QCOMPARE(uninstaller::isInstalledProgramFolder(installation.place(path)), allowed);
    }

    // After the folder has gone: each file that cannot be deleted is said,
    // and the removal goes on.
    void undeletableFilesAreReportedAndTheRemovalGoesOn_data()
    {
        QTest::addColumn<bool>("configuration");
        QTest::addColumn<bool>("record");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("the configuration") << true << false << QStringList{kRegistro};
        QTest::newRow("the uninstall record") << false << true << QStringList{kRegistroDesinstalacion};
        QTest::newRow("both") << true << true << QStringList{kRegistro, kRegistroDesinstalacion};
    }

    void undeletableFilesAreReportedAndTheRemovalGoesOn()
    {
        QFETCH(bool, configuration);
        QFETCH(bool, record);
        QFETCH(QStringList, messages);
        // Without root a read-only folder keeps both files, which lie in one.
        if (geteuid() != 0 && !(configuration && record))
            QSKIP("only root can keep one file of a folder from being deleted (chattr +i)");
        Installation installation;
        QStringList stuck;
        if (configuration)
            stuck.append(installation.configuration);
        if (record)
            stuck.append(installation.record);
        Undeletable guard(stuck);

        TFmain window;
        ModalAnswerer answer;
        answer.press(QStringLiteral("Sí"));
        for (qsizetype i = 0; i < messages.size(); ++i)
            answer.acknowledge();
        QCOMPARE(clickRemove(window, answer).mid(1), messages);
        QCOMPARE(QFile::exists(installation.configuration), configuration);
        QCOMPARE(QFile::exists(installation.record), record);
        QVERIFY(!QFile::exists(installation.programFolder));
        for (const QString &shortcut : installation.shortcuts)
            QVERIFY2(!QFile::exists(shortcut), qPrintable(shortcut));
        QVERIFY(!window.isVisible());
    }

    // An installation older than the record: the two shortcuts it made go
    // after the folder, and the missing record is reported as not deleted.
    void withoutARecordTheTwoShortcutsGo()
    {
        Installation installation;
        QVERIFY(QFile::remove(installation.record));
        TFmain window;
        ModalAnswerer answer;
        answer.press(QStringLiteral("Sí")).acknowledge();
        QCOMPARE(clickRemove(window, answer).value(1), kRegistroDesinstalacion);
        QVERIFY(!QFile::exists(installation.programFolder));
        for (const QString &shortcut : installation.shortcuts)
            QVERIFY2(!QFile::exists(shortcut), qPrintable(shortcut));
        QVERIFY(!QFile::exists(installation.configuration));
        QVERIFY(installation.recordsKept());
    }
};

QTEST_MAIN(UninstallerTest)
#include "tst_uninstaller.moc"
