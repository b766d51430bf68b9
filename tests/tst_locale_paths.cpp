// A database under a folder with accents opens whatever the user's locale:
// LANG=C, C.UTF-8, an installed es_ES.UTF-8 and a locale that is not
// installed, on the embedded engine and through the server on 127.0.0.1.
// The locale is the process's, fixed when it starts, so each case runs this
// same program again as a child under that locale; the child starts the data
// module as the program does and prints what it shows. Dates and decimals
// stay Spanish in every case.
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "tests/support/DatosFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTextStream>

#include <clocale>
#include <locale.h>

using testing::DatosFixture;
using testing::TestDatabase;

namespace {

const char *const kChildOption = "--open";

// What the program shows of the database it opened: the file the engine
// has open, the current installation, a date and a decimal number of it as
// the fields display them.
QStringList openAndDescribe(const QString &database, const QString &password, QString *failure)
{
    testing::HeadlessView view;
    config::MachineSettings settings;
    settings.Basededatos = database;
    settings.Usuario = QStringLiteral("SYSDBA");
    TDatos datos(settings, view, [password](db::LoginRequest &login) {
        login.password = password;
        return true;
    }, DatosFixture::defaultKey());
    if (!datos.DataModuleCreate()) {
        *failure = view.messages.join(QLatin1Char('|'));
        return {};
    }
    return {
        db::selectValue(datos.IBTrans, QStringLiteral("select MON$DATABASE_NAME from MON$DATABASE")).toString(),
        datos.DSinstalacion.fieldByName(QStringLiteral("ID")).displayText(),
        datos.DSinstalacion.fieldByName(QStringLiteral("FECHA")).displayText(),
        QLocale().toString(12.5, 'f', 1),
    };
}

int child(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // sets the locale from the environment, as the program's does
    ui::Application::useSpanish();
    const QString database = QString::fromUtf8(argv[2]);
    QString failure;
    const QStringList shown = openAndDescribe(database, qEnvironmentVariable("VOLTANERAIEE_TEST_SERVER_PASSWORD"),
                                              &failure);
    QTextStream out(stdout);
    if (shown.isEmpty()) {
        out << "FAILED " << failure << '\n';
        return 1;
    }
    out << "CTYPE " << std::setlocale(LC_CTYPE, nullptr) << '\n';
    for (const QString &line : shown)
        out << line << '\n';
    return 0;
}

bool installed(const char *locale)
{
    const locale_t handle = newlocale(LC_ALL_MASK, locale, nullptr);
    if (!handle)
        return false;
    freelocale(handle);
    return true;
}

} // namespace

class LocalePathsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> database_;

private slots:
    void initTestCase()
    {
        database_ = std::make_unique<TestDatabase>(TestDatabase::Contents::Demo,
                                                   QStringLiteral("Instalación Eléctrica/año 2026"));
        QVERIFY(database_->path().contains(QStringLiteral("Instalación Eléctrica/año 2026/")));
    }

    void anAccentedPathOpensUnderEveryLocale_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("server");
        for (const char *lang : {"C", "C.UTF-8", "es_ES.UTF-8", "xx_YY.UTF-8"}) {
            for (const bool server : {false, true})
                QTest::addRow("%s, %s", lang, server ? "server" : "embedded") << QString::fromLatin1(lang) << server;
        }
    }

    void anAccentedPathOpensUnderEveryLocale()
    {
        QFETCH(QString, lang);
        QFETCH(bool, server);
        if (lang == QLatin1String("es_ES.UTF-8") && !installed("es_ES.UTF-8"))
            QSKIP("the locale es_ES.UTF-8 is not generated on this machine (scripts/install-deps test generates it)");
        if (lang == QLatin1String("xx_YY.UTF-8"))
            QVERIFY2(!installed("xx_YY.UTF-8"), "the case needs a locale that is not installed");
        if (server && DatosFixture::serverPassword().isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
        const QString database = (server ? QStringLiteral("127.0.0.1:") : QString()) + database_->path();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME", "LANGUAGE"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("LANG"), lang);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(),
                      {QLatin1String(kChildOption), database});
        QVERIFY(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(output + QString::fromUtf8(process.readAllStandardError())));

        QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        // The character type is UTF-8 whatever LANG said; the rest of the
        // locale is left to the user's.
        QVERIFY2(lines.takeFirst().endsWith(QLatin1String(".UTF-8"), Qt::CaseInsensitive), qPrintable(output));
        QCOMPARE(lines.at(0), database_->path());
        QCOMPARE(lines.at(1), QStringLiteral("4"));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$")).match(lines.at(2)).hasMatch(),
                 qPrintable(lines.at(2)));
        QCOMPARE(lines.at(3), QStringLiteral("12,5"));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], kChildOption) == 0)
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    LocalePathsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_locale_paths.moc"
