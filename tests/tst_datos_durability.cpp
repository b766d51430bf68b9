// A deletion survives the program being killed right after it: it is
// committed at once, like a post. The deleting workstation is a child
// process (this same test program, started with --delete) killed with
// SIGKILL as soon as it reports the deletion done.
#include "tests/support/DatosRules.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QTest>

#include <iostream>

using testing::Session;

namespace {

// The child: starts the data module on the database, moves to installation
// 3, deletes the current record of the named data set, says so, and waits to
// be killed.
int deleteAndWait(const QString &database, const QString &dataSetName)
{
    config::MachineSettings settings;
    settings.Basededatos = database;
    settings.Usuario = QStringLiteral("SYSDBA");
    testing::HeadlessView view;
    TDatos datos(settings, view, [](db::LoginRequest &) { return true; }, QByteArray(32, '\x5a'));
    if (!datos.DataModuleCreate() || !datos.DSinstalacion.locate(QStringLiteral("ID"), 3))
        return 2;
    auto *dataSet = datos.findChild<db::DataSet *>(dataSetName);
    if (!dataSet)
        return 3;
    const QString id = dataSet->fieldByName(QStringLiteral("ID")).asString();
    dataSet->deleteRecord();
    std::cout << "deleted " << id.toStdString() << std::endl;
    for (;;)
        QThread::sleep(1);
}

} // namespace

class DatosDurabilityTest : public QObject {
    Q_OBJECT

private slots:
    void aDeleteSurvivesAKill_data()
    {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("table");
        QTest::newRow("installation") << "DSinstalacion" << "INSTALACION";
        QTest::newRow("cabinet") << "DSarmarios" << "INSTALACION_ARMARIO";
        QTest::newRow("derivation") << "DSderivaciones" << "INSTALACION_DERIVACIONES";
        QTest::newRow("installer") << "DSinstalador" << "INSTALADOR";
        QTest::newRow("manager") << "DSgestores" << "GESTORES";
    }

    void aDeleteSurvivesAKill()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, table);
        testing::TestDatabase database(testing::TestDatabase::Contents::Demo);

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--delete"), database.path(), dataSet});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        while (!said.contains('\n') && child.waitForReadyRead(30000))
            said += child.readAllStandardOutput();
        QVERIFY2(said.startsWith("deleted "), said.constData());
        const int id = said.mid(8).trimmed().toInt();
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        Session session(database.path());
        QCOMPARE(testing::storedCount(session, table, "ID = :ID", {{"ID", id}}), 0);
        if (dataSet == "DSinstalacion")
            QCOMPARE(testing::storedCount(session, "INSTALACION_ARMARIO", "INSTALACION = :ID", {{"ID", id}}), 0);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--delete"))
        return deleteAndWait(arguments.at(2), arguments.at(3));
    DatosDurabilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datos_durability.moc"
