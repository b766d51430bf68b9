/*
 * Checks how the configuration is found and read: which file is chosen, how a user's file lies
 * over a preset, and what the installation's shell function writes. A typical test writes files in
 * temporary folders, points environment variables at them, then opens a ConfigurationKey and
 * compares what it reads. Those variables are state shared by the whole process: cleanup() clears
 * VOLTANERAIEE_CONFIG, and the tests that set XDG_CONFIG_HOME or XDG_CONFIG_DIRS unset them as
 * their last step.
 */
#include "platform/config/MachineSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "tests/support/TempFiles.h"

using config::ConfigurationKey;

class ConfigurationTest : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole suite, so each test gives its file a name of its own;
    // "none.conf" must stay unwritten, as a test counts on its absence.
    QTemporaryDir dir_;

    // Inside the class this name hides testing::writeFile, hence the qualified calls where a test
    // writes to another folder.
    QString writeFile(const QString &name, const QByteArray &contents)
    {
        return testing::writeFile(dir_, name, contents);
    }

private slots:
    // Qt Test runs this after each test function and each data row, failed ones included, so a
    // file named by one does not steer the next.
    void cleanup() { qunsetenv("VOLTANERAIEE_CONFIG"); }

    void defaultLocationIsTheMachineWideFile()
    {
        qunsetenv("VOLTANERAIEE_CONFIG");
        // An empty folder stands in for the user's own, so that a configuration the person running
        // the tests really has is not found first. The expected paths also need XDG_CONFIG_DIRS
        // unset, which by the XDG standard means /etc/xdg.
        QTemporaryDir userConfig;
        qputenv("XDG_CONFIG_HOME", userConfig.path().toLocal8Bit());
        QCOMPARE(config::configurationLocation(), QStringLiteral("/etc/xdg/Brantec/VoltaneraIEE.conf"));
        QCOMPARE(config::uninstallRecordLocation(), QStringLiteral("/etc/xdg/Brantec/VoltaneraIEE-uninstall.conf"));
        qunsetenv("XDG_CONFIG_HOME");
    }

    // An installation without root writes the user's own file; it is found
    // without any environment variable, and the uninstall record beside it.
    void theUsersOwnFileComesBeforeTheMachineWideOne()
    {
        qunsetenv("VOLTANERAIEE_CONFIG");
        QTemporaryDir userConfig;
        qputenv("XDG_CONFIG_HOME", userConfig.path().toLocal8Bit());
        // writeFile makes no folders and ends the program when it cannot open its file, so the
        // subfolder has to come first.
        QVERIFY(QDir(userConfig.path()).mkpath(QStringLiteral("Brantec")));
        const QString path = userConfig.filePath(QStringLiteral("Brantec/VoltaneraIEE.conf"));
        QCOMPARE(testing::writeFile(userConfig, QStringLiteral("Brantec/VoltaneraIEE.conf"), "[General]\nUsuario=ANA\n"),
                 path);
        QCOMPARE(config::configurationLocation(), path);
        // The record's place follows from the configuration chosen, though no such file exists
        // here.
        QCOMPARE(config::uninstallRecordLocation(), userConfig.filePath(QStringLiteral("Brantec/VoltaneraIEE-uninstall.conf")));
        const auto key = ConfigurationKey::open();
        QVERIFY(key.has_value());
        QCOMPARE(key->read(QStringLiteral("Usuario")), QStringLiteral("ANA"));
        qunsetenv("XDG_CONFIG_HOME");
    }

    // An administrator's preset (Brantec/VoltaneraIEE.conf in the first
    // folder of XDG_CONFIG_DIRS holding one) is read under the user's own
    // file, value by value: the user's file holds only what the user changes.
    void theUsersFileIsReadOverThePreset_data()
    {
        QTest::addColumn<QByteArray>("user");     // the user's file; "-" for none
        QTest::addColumn<QString>("Basededatos"); // expected values
        QTest::addColumn<QString>("Usuario");
        QTest::addColumn<QString>("Impresos");
        QTest::newRow("no file of the user's: the preset") << QByteArray("-") << QStringLiteral("oficina:voltaneraiee")
                                                           << QStringLiteral("VOLTANERA") << QString();
        // The preset has no Impresos and the user's file has nothing else, so the expected row
        // mixes both files.
        QTest::newRow("the user's own sheets folder") << QByteArray("[General]\nImpresos=/home/ana/Impresos\n")
                                                      << QStringLiteral("oficina:voltaneraiee")
                                                      << QStringLiteral("VOLTANERA") << QStringLiteral("/home/ana/Impresos");
        QTest::newRow("a user of the user's") << QByteArray("[General]\nUsuario=ANA\n")
                                              << QStringLiteral("oficina:voltaneraiee") << QStringLiteral("ANA") << QString();
        // What counts is that the name is present, not that it has text: "Usuario=" must hide the
        // preset's VOLTANERA, while Basededatos, which the user's file does not mention, still
        // comes from the preset.
        QTest::newRow("a value emptied by the user stays empty") << QByteArray("[General]\nUsuario=\n")
                                                                 << QStringLiteral("oficina:voltaneraiee") << QString()
                                                                 << QString();
        QTest::newRow("a database of the user's") << QByteArray("[General]\nBasededatos=/home/ana/a.fdb\n")
                                                  << QStringLiteral("/home/ana/a.fdb") << QStringLiteral("VOLTANERA")
                                                  << QString();
    }

    void theUsersFileIsReadOverThePreset()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, Basededatos);
        QFETCH(QString, Usuario);
        QFETCH(QString, Impresos);
        qunsetenv("VOLTANERAIEE_CONFIG");
        QTemporaryDir home, empty, machine;
        // A key of the length the program expects, in the base64 form the file holds. No row's
        // user file carries ClaveCifrado, so every row must get this one from the preset.
        const QByteArray presetKey = QByteArray(config::kPasswordKeyBytes, 'k').toBase64();
        QVERIFY(QDir(machine.path()).mkpath(QStringLiteral("Brantec")));
        testing::writeFile(machine, QStringLiteral("Brantec/VoltaneraIEE.conf"),
                           "[General]\nBasededatos=oficina:voltaneraiee\nUsuario=VOLTANERA\nClaveCifrado=" + presetKey +
                               "\n");
        // The first folder holds no preset: the next one's is read.
        qputenv("XDG_CONFIG_DIRS", (empty.path() + QLatin1Char(':') + machine.path()).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        // For "-" not even the subfolder is made. An empty file would be another case, as it opens
        // as a configuration with no values.
        if (user != "-") {
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Brantec")));
            testing::writeFile(home, QStringLiteral("Brantec/VoltaneraIEE.conf"), user);
        }
        // This names the preset even in the rows where the user has a file, and shows that the
        // empty first folder was passed over.
        QCOMPARE(config::machineWideLocation(), machine.filePath(QStringLiteral("Brantec/VoltaneraIEE.conf")));
        const auto key = ConfigurationKey::open();
        QVERIFY(key.has_value());
        const config::MachineSettings settings = config::readMachineSettings(*key);
        QCOMPARE(settings.Basededatos, Basededatos);
        QCOMPARE(settings.Usuario, Usuario);
        QCOMPARE(settings.Impresos, Impresos);
        QCOMPARE(config::readPasswordKey(*key).toBase64(), presetKey);
        qunsetenv("XDG_CONFIG_DIRS");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // VOLTANERAIEE_CONFIG names the one file read; a user's file that cannot
    // be read is no configuration, never the preset in its place.
    void theNamedFileOrAnUnreadableOwnFileHidesThePreset()
    {
        QTemporaryDir home, machine;
        QVERIFY(QDir(machine.path()).mkpath(QStringLiteral("Brantec")));
        testing::writeFile(machine, QStringLiteral("Brantec/VoltaneraIEE.conf"),
                           "[General]\nBasededatos=oficina:voltaneraiee\nUsuario=VOLTANERA\n");
        qputenv("XDG_CONFIG_DIRS", machine.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        qputenv("VOLTANERAIEE_CONFIG", writeFile(QStringLiteral("named.conf"), "[General]\nImpresos=/i\n").toLocal8Bit());
        {
            const auto key = ConfigurationKey::open();
            QVERIFY(key.has_value());
            // The named file has no Basededatos, so an empty answer, and not
            // "oficina:voltaneraiee", proves that the preset was left unread.
            QVERIFY(key->read(QStringLiteral("Basededatos")).isEmpty());
            QCOMPARE(key->read(QStringLiteral("Impresos")), QStringLiteral("/i"));
        }
        // While the variable is set its file is the one opened, and the user's own file below
        // would never be tried.
        qunsetenv("VOLTANERAIEE_CONFIG");
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Brantec")));
        const QString own = testing::writeFile(home, QStringLiteral("Brantec/VoltaneraIEE.conf"), "[General]\nUsuario=ANA\n");
        // No permissions at all, so even the owner cannot open it. The temporary folder can still
        // be removed, since deleting a file needs rights on its folder, not on the file.
        QVERIFY(QFile::setPermissions(own, QFileDevice::Permissions()));
        if (QFileInfo(own).isReadable())
            qInfo("root reads every file: the unreadable case is not tried");
        else
            QVERIFY(!ConfigurationKey::open().has_value());
        qunsetenv("XDG_CONFIG_DIRS");
        qunsetenv("XDG_CONFIG_HOME");
    }

    void environmentNamesAnotherFile()
    {
        const QString path = writeFile(QStringLiteral("other.conf"), "[General]\nUsuario=PEPE\n");
        qputenv("VOLTANERAIEE_CONFIG", path.toLocal8Bit());
        QCOMPARE(config::configurationLocation(), path);
        const auto key = ConfigurationKey::open();
        QVERIFY(key.has_value());
        QCOMPARE(key->read(QStringLiteral("Usuario")), QStringLiteral("PEPE"));
    }

    void absentOrUnusableKeyCannotBeOpened_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("absent file") << dir_.filePath(QStringLiteral("none.conf"));
        QTest::newRow("a folder, not a file") << dir_.path();
    }

    void absentOrUnusableKeyCannotBeOpened()
    {
        QFETCH(QString, path);
        qputenv("VOLTANERAIEE_CONFIG", path.toLocal8Bit());
        // Noted before opening, because the two rows differ: false for the absent file, true for
        // the folder. Either must be unchanged afterwards.
        const bool existed = QFileInfo::exists(path);
        QVERIFY(!ConfigurationKey::open().has_value());
        QCOMPARE(QFileInfo::exists(path), existed); // opening never creates the key
    }

    void readsTheFourSettingsInOrder()
    {
        // The comma in Impresos is written without quotes, as a person editing the file might
        // leave it. An INI reader can take that for a list of two, yet the value must come back as
        // one text with its ", " intact.
        const QString path = writeFile(QStringLiteral("full.conf"),
                                       "[General]\n"
                                       "Basededatos=localhost:/srv/voltanera/datos.fdb\n"
                                       "Usuario=SYSDBA\n"
                                       "Impresos=/home/ana/Impresos, 2026\n"
                                       "Directory=/opt/voltaneraiee\n");
        qputenv("VOLTANERAIEE_CONFIG", path.toLocal8Bit());
        const auto key = ConfigurationKey::open();
        QVERIFY(key.has_value());
        const config::MachineSettings settings = config::readMachineSettings(*key);
        QCOMPARE(settings.Basededatos, QStringLiteral("localhost:/srv/voltanera/datos.fdb"));
        QCOMPARE(settings.Usuario, QStringLiteral("SYSDBA"));
        QCOMPARE(settings.Impresos, QStringLiteral("/home/ana/Impresos, 2026"));
        QCOMPARE(settings.Directory, QStringLiteral("/opt/voltaneraiee"));
    }

    // The installations write the configuration in the form QSettings reads
    // (scripts/user-setup), so the program reads back every path exactly:
    // unescaped, a comma made a list, a ";" cut the value, a "\" or a '"'
    // vanished. Written whole, 0600, no temporary file left beside it.
    void theInstallationsConfigurationReadsBackExactly_data()
    {
        // Each folder is the start of three paths, so its characters end up inside longer values:
        // " /home/ana/a=b " gives " /home/ana/a=b /Impresos", whose leading blank must survive.
        QTest::addColumn<QString>("folder");
        QTest::newRow("comma") << QStringLiteral("/home/ana/Datos,2026");
        QTest::newRow("semicolon") << QStringLiteral("/home/ana/Oficina;Huesca");
        // Once C++ has read the literal, the folder is /home/ana/a\b\\c: a single backslash and a
        // double one, neither of which may turn into the other.
        QTest::newRow("backslash") << QStringLiteral("/home/ana/a\\b\\\\c");
        QTest::newRow("double quotes") << QStringLiteral("/home/ana/\"Moncayo\" S.L.");
        QTest::newRow("accents") << QStringLiteral("/home/ana/Instalación Eléctrica/Año ñ");
        QTest::newRow("equals, blanks at the ends") << QStringLiteral(" /home/ana/a=b ");
        // QSettings gives a leading "@" a meaning of its own, as the mark of an encoded value, so
        // plain text starting with one needs escaping in the file.
        QTest::newRow("a leading @") << QStringLiteral("@home");
        QTest::newRow("everything") << QStringLiteral("/home/ana/\"a\",b;c\\d=é ");
    }

    void theInstallationsConfigurationReadsBackExactly()
    {
        QFETCH(QString, folder);
        QTemporaryDir place;
        // The test leaves the subfolder unmade: write_configuration has to create it.
        const QString file = place.filePath(QStringLiteral("Brantec/VoltaneraIEE.conf"));
        const QString database = folder + QStringLiteral("/VoltaneraIEE.fdb");
        const QString sheets = folder + QStringLiteral("/Impresos");
        const QString directory = folder + QStringLiteral("/programa");
        QProcess bash;
        // After -c and its script, bash takes the next argument as $0 and the rest as "$@". So $0
        // is the setup script, sourced to define write_configuration, and the file and three paths
        // reach the function as arguments. Bash never parses them as code, which matters for
        // folders with quotes and backslashes.
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". \"$0\" && write_configuration \"$@\""),
                                            QStringLiteral(VOLTANERA_USER_SETUP), file, database, sheets, directory});
        QVERIFY(bash.waitForFinished(20000));
        QVERIFY2(bash.exitCode() == 0, bash.readAllStandardError().constData());
        qputenv("VOLTANERAIEE_CONFIG", QFile::encodeName(file));
        const auto key = ConfigurationKey::open();
        QVERIFY(key.has_value());
        const config::MachineSettings settings = config::readMachineSettings(*key);
        QCOMPARE(settings.Basededatos, database);
        QCOMPARE(settings.Impresos, sheets);
        QCOMPARE(settings.Directory, directory);
        // Neither a user nor a key was passed, so both come from write_configuration itself; of
        // the key only the length is checked.
        QCOMPARE(settings.Usuario, QStringLiteral("SYSDBA"));
        QCOMPARE(config::readPasswordKey(*key).size(), config::kPasswordKeyBytes);
        // The word struct is needed because the function stat has the same name.
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &info) == 0);
        // st_mode also holds the file type, which the mask removes: 0100600 & 07777 is 0600. The
        // setuid, setgid and sticky bits stay in the comparison.
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        // Hidden files are listed too, so a temporary file with a leading dot would show.
        QCOMPARE(QDir(place.filePath(QStringLiteral("Brantec"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("VoltaneraIEE.conf")});
    }

    // A value no INI line can hold as text (a line break) is refused and
    // nothing is written.
    void aControlCharacterIsRefused()
    {
        QTemporaryDir place;
        const QString file = place.filePath(QStringLiteral("VoltaneraIEE.conf"));
        QProcess bash;
        // Only the database path has a line break; the other two values are acceptable, so the
        // refusal can only be about that one.
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". \"$0\" && write_configuration \"$@\""),
                                            QStringLiteral(VOLTANERA_USER_SETUP), file, QStringLiteral("/a\nb.fdb"),
                                            QStringLiteral("/i"), QStringLiteral("/d")});
        QVERIFY(bash.waitForFinished(20000));
        QVERIFY(bash.exitCode() != 0);
        QVERIFY2(bash.readAllStandardError().startsWith("No se puede guardar en la configuración un valor con "
                                                        "caracteres de control"),
                 "the refusal says why");
        // Hidden entries and folders count as well, so a half-written or temporary file would be
        // noticed.
        QVERIFY(QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    // Usuario is compared along with the three missing settings, which shows that the file was
    // read and that they are empty for want of a line, not for want of a file.
    void absentValuesReadAsEmptyText()
    {
        const QString path = writeFile(QStringLiteral("partial.conf"), "[General]\nUsuario=SYSDBA\n");
        qputenv("VOLTANERAIEE_CONFIG", path.toLocal8Bit());
        const auto key = ConfigurationKey::open();
        QVERIFY(key.has_value());
        const config::MachineSettings settings = config::readMachineSettings(*key);
        QVERIFY(settings.Basededatos.isEmpty());
        QCOMPARE(settings.Usuario, QStringLiteral("SYSDBA"));
        QVERIFY(settings.Impresos.isEmpty());
        QVERIFY(settings.Directory.isEmpty());
    }

    // An existing file of zero bytes opens, unlike an absent one: has_value() tells whether there
    // is a configuration, not whether it says anything.
    void anEmptyFileIsAnOpenKeyWithNoValues()
    {
        const QString path = writeFile(QStringLiteral("empty.conf"), "");
        qputenv("VOLTANERAIEE_CONFIG", path.toLocal8Bit());
        const auto key = ConfigurationKey::open();
        QVERIFY(key.has_value());
        QVERIFY(config::readMachineSettings(*key).Basededatos.isEmpty());
    }

    void readingNeverWritesTheFile()
    {
        const QByteArray contents = "[General]\nBasededatos=/tmp/x.fdb\n";
        const QString path = writeFile(QStringLiteral("ro.conf"), contents);
        qputenv("VOLTANERAIEE_CONFIG", path.toLocal8Bit());
        {
            // The braces end the key's life before the file is read back, so that anything it
            // might write on being destroyed would already be in the contents compared.
            const auto key = ConfigurationKey::open();
            QVERIFY(key.has_value());
            QCOMPARE(key->read(QStringLiteral("Basededatos")), QStringLiteral("/tmp/x.fdb"));
            // Asking for a name the file lacks gives empty text, and the comparison below shows
            // that asking did not add it.
            QVERIFY(key->read(QStringLiteral("Nada")).isEmpty());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents);
    }
};

// A QCoreApplication is enough, as nothing here shows a window, so the suite runs without a
// display. The .moc is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ConfigurationTest)
#include "tst_configuration.moc"
