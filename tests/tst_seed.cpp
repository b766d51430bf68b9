// The contents that every new database starts with, and the demo rows.
#include "platform/db/SqlText.h"
#include "platform/db/Statement.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using db::Statement;
using testing::Session;
using testing::TestDatabase;

namespace {

// A null result converts to 0. The generator test uses this for max(ID), which is null on an empty
// table.
int countOf(db::Transaction &t, const QString &sql)
{
    return db::selectValue(t, sql).toInt();
}

// Checks the form and then the check digit: the first nine digits are weighted, summed and taken
// modulo 11. For 1234567894 the sum is 2+18+24+28+30+30+28+24+18 = 202, and 202 % 11 = 4, which is
// the last digit, so the number is valid.
bool validExpediente(const QString &e)
{
    // This test has to come first: it guarantees the ten characters that the indexing below relies
    // on, and that digitValue() does not return -1.
    static const QRegularExpression tenDigits(QStringLiteral("^\\d{10}$"));
    if (!tenDigits.match(e).hasMatch())
        return false;
    const int weights[9] = {2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += weights[i] * e.at(i).digitValue();
    const int r = sum % 11;
    const int check = e.at(9).digitValue();
    // The remainder runs from 0 to 10, but there is room for one digit, so 10 is written as 0. A
    // final 0 is therefore right for remainders 0 and 10.
    return check == r || (r == 10 && check == 0);
}

} // namespace

// Unlike the schema tests, these share one database and one session, which works because they do
// nothing but read. database_ is declared before session_ so that the session is destroyed first.
class SeedTest : public QObject {
    Q_OBJECT

    TestDatabase database_;
    std::unique_ptr<Session> session_;

    // Valid from initTestCase() on, which Qt Test calls before the first test function; until then
    // session_ is null.
    db::Transaction &t() { return *session_->transaction; }

private slots:
    void initTestCase() { session_ = std::make_unique<Session>(database_.path()); }

    // Qt Test finds this by the _data suffix and runs the function of the same name once per row.
    // A new catalogue table needs just its name in the list, and failures are reported under that
    // name.
    void everyCatalogueHasRowsWithKeysAndDescriptions_data()
    {
        QTest::addColumn<QString>("table");
        for (const char *table : {"ACOMETIDA", "TIPO_SUMINISTRO", "CABLE", "MODELO_CAJA", "INTESIDAD_BASE",
                                  "INTESIDAD_FUSIBLE", "TENSION_SUMINISTRO", "UBICACION", "NATURAL_CAJA",
                                  "SITUACION_PORTAL", "CENTRALIZACION", "LOCALIZACION", "TIPO_BIS", "TIPO_NUM_CGPO",
                                  "TIPO_ARMARIO", "DISPOSICION_ARMARIO", "DISPOSICION_DI",
                                  "TIPO_SUMINISTRO_DERIVACION"})
            QTest::newRow(table) << QString::fromLatin1(table);
    }

    void everyCatalogueHasRowsWithKeysAndDescriptions()
    {
        QFETCH(QString, table);
        // The table name is put in with arg() because SQL parameters can stand for values but not
        // for identifiers.
        QVERIFY(countOf(t(), QStringLiteral("select count(*) from %1").arg(table)) >= 3);
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from %1 where ID is null").arg(table)), 0);
        // The schema lets ID be null or repeated in some catalogues, such as CENTRALIZACION, so
        // the rows themselves are checked. IDs 1, 2, 2, 3 would give 3 distinct values against 4
        // rows and fail.
        QCOMPARE(countOf(t(), QStringLiteral("select count(distinct ID) from %1").arg(table)),
                 countOf(t(), QStringLiteral("select count(*) from %1").arg(table)));
        // The two tables of currents have no DESCRIPCION, so the number takes its place. The
        // prefix and the column name are spelled differently, and both must stay as the schema has
        // them.
        const bool measured = table.startsWith(QLatin1String("INTESIDAD"));
        const QString shown = measured ? QStringLiteral("INTENSIDAD") : QStringLiteral("DESCRIPCION");
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from %1 where %2 is null").arg(table, shown)), 0);
    }

    void currentsAreValuesInAmperes()
    {
        for (const char *table : {"INTESIDAD_BASE", "INTESIDAD_FUSIBLE"}) {
            // A null INTENSIDAD makes the condition unknown and is not counted here; the catalogue
            // test above already rules it out.
            QCOMPARE(countOf(t(), QStringLiteral("select count(*) from %1 where INTENSIDAD <= 0 or INTENSIDAD > 1000")
                                      .arg(QLatin1String(table))),
                     0);
        }
    }

    void allProvincesAndMunicipalitiesOfSpain()
    {
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from SIGDAT_PROVINCIA")), 52);
        // Municipalities and smaller entities share one table, and a code ending in 0000 marks a
        // municipality.
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from SIGDAT_ENTIDAD_POBLACION "
                                             "where CODIGO_ENTIDAD_POBLACION like '%0000'")),
                 8131);
        // Every code is digits: provinces two, municipalities and entities seven.
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from SIGDAT_PROVINCIA where CODIGO_PROVINCIA not similar "
                                             "to '[0-9]{2}'")),
                 0);
        // NOT IN is never true once its list contains a null, which would hide unknown provinces.
        // It can be relied on here because CODIGO_PROVINCIA is NOT NULL in SIGDAT_PROVINCIA.
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from SIGDAT_ENTIDAD_POBLACION where "
                                             "CODIGO_ENTIDAD_POBLACION not similar to '[0-9]{7}' or CODIGO_PROVINCIA "
                                             "not in (select CODIGO_PROVINCIA from SIGDAT_PROVINCIA)")),
                 0);
    }

    void namesKeepTheirSpanishLetters()
    {
        Statement s(t());
        // The code does not include the province, so both are needed to find a place: Zaragoza is
        // 2970000 within province 50.
        s.prepare(QStringLiteral("select NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION "
                                 "where CODIGO_PROVINCIA = :P and CODIGO_ENTIDAD_POBLACION = :C"));
        const QList<std::tuple<QString, QString, QString>> cases = {
            {"01", "0010000", "Alegría-Dulantzi"},
            {"50", "2970000", "Zaragoza"},
            {"22", "1250000", "Huesca"},
            {"44", "2160000", "Teruel"},
        };
        for (const auto &[province, code, name] : cases) {
            s.setParam(QStringLiteral("P"), province);
            s.setParam(QStringLiteral("C"), code);
            s.execute();
            QVERIFY2(s.fetch(), qPrintable(code));
            QCOMPARE(s.value(0).toString(), name);
            // Ends the open result before the next round sets new parameters and executes the same
            // prepared statement again.
            s.close();
        }
        QCOMPARE(db::selectValue(t(), QStringLiteral("select NOMBRE_PROVINCIA from SIGDAT_PROVINCIA "
                                                     "where CODIGO_PROVINCIA = '04'"))
                     .toString(),
                 QStringLiteral("Almería"));
    }

    void entitiesFollowTheCodeStructure()
    {
        // At least three provinces have population entities ...
        QVERIFY(countOf(t(), QStringLiteral("select count(distinct CODIGO_PROVINCIA) from SIGDAT_ENTIDAD_POBLACION "
                                            "where CODIGO_ENTIDAD_POBLACION not like '%0000'"))
                >= 3);
        // ... and every one of them belongs to a municipality of its own
        // province: the same first three characters and a code ending in 0000.
        QCOMPARE(countOf(t(), QStringLiteral(
                     "select count(*) from SIGDAT_ENTIDAD_POBLACION e where e.CODIGO_ENTIDAD_POBLACION not like '%0000' "
                     "and not exists (select 1 from SIGDAT_ENTIDAD_POBLACION m "
                     "where m.CODIGO_PROVINCIA = e.CODIGO_PROVINCIA and m.CODIGO_ENTIDAD_POBLACION = "
                     "substring(e.CODIGO_ENTIDAD_POBLACION from 1 for 3) || '0000')")),
                 0);
        // The capital of Zaragoza has its barrios rurales.
        QVERIFY(countOf(t(), QStringLiteral("select count(*) from SIGDAT_ENTIDAD_POBLACION where CODIGO_PROVINCIA = '50' "
                                            "and CODIGO_ENTIDAD_POBLACION like '297%' and "
                                            "CODIGO_ENTIDAD_POBLACION not like '%0000'"))
                >= 5);
    }

    void municipalitiesMatchTheReferenceList()
    {
        // The macro has to expand to a string literal, since the file name is joined to it at
        // compile time.
        QFile municipios(QStringLiteral(VOLTANERA_SHARED_DATA "/municipios.csv"));
        if (!municipios.exists())
            QSKIP("the reference data folder is not beside the checkout");
        QVERIFY(municipios.open(QIODevice::ReadOnly | QIODevice::Text));
        municipios.readLine(); // header
        QSet<QString> reference;
        while (!municipios.atEnd()) {
            // trimmed() also removes the line ending, which would otherwise stay attached to the
            // name. A line "50;297;Zaragoza" becomes "50;2970000;Zaragoza", the form in which the
            // stored rows are put together below. Lines without exactly three fields are passed
            // over.
            const QStringList parts = QString::fromUtf8(municipios.readLine()).trimmed().split(QLatin1Char(';'));
            if (parts.size() == 3)
                reference.insert(parts[0] + QLatin1Char(';') + parts[1] + QStringLiteral("0000;") + parts[2]);
        }
        Statement s(t());
        s.prepare(QStringLiteral("select CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION from "
                                 "SIGDAT_ENTIDAD_POBLACION where CODIGO_ENTIDAD_POBLACION like '%0000'"));
        s.execute();
        QSet<QString> stored;
        while (s.fetch())
            stored.insert(s.row().constFirst().toString() + QLatin1Char(';') + s.value(1).toString() +
                          QLatin1Char(';') + s.value(2).toString());
        // A set drops duplicates, so this size counts distinct entries. Checking it first gives a
        // plain number when rows are missing, before the whole sets are compared.
        QCOMPARE(stored.size(), 8131);
        QCOMPARE(stored, reference);
    }
};

// Same arrangement as SeedTest, on a database with the demo contents. The generator test draws
// values here, which moves the generators on for the rest of the run; the other tests just read.
class DemoTest : public QObject {
    Q_OBJECT

    TestDatabase database_{TestDatabase::Contents::Demo};
    std::unique_ptr<Session> session_;

    db::Transaction &t() { return *session_->transaction; }

private slots:
    void initTestCase() { session_ = std::make_unique<Session>(database_.path()); }

    // The minimum counts also give the checks in the next test something to work on, since its
    // loop and its counts of 0 would pass on empty tables.
    void oneInstallerOneManagerAndSomeInstallations()
    {
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from INSTALADOR")), 1);
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from GESTORES")), 1);
        QVERIFY(countOf(t(), QStringLiteral("select count(*) from INSTALACION")) >= 3);
        QVERIFY(countOf(t(), QStringLiteral("select count(*) from INSTALACION_ARMARIO")) >= 3);
        QVERIFY(countOf(t(), QStringLiteral("select count(*) from INSTALACION_DERIVACIONES")) >= 3);
    }

    void installationsAreValidRecords()
    {
        Statement s(t());
        s.prepare(QStringLiteral("select EXPEDIENTE, ENVIADO from INSTALACION"));
        s.execute();
        while (s.fetch()) {
            QVERIFY2(validExpediente(s.value(0).toString()), qPrintable(s.value(0).toString()));
            QVERIFY(QStringList({"S", "N"}).contains(s.value(1).toString()));
        }
        // Cabinets: column numbers unique per installation, circuits within cells.
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from INSTALACION_ARMARIO where N_CIRCUITO > N_CELDAS")), 0);
        // Groups by the first two selected columns and keeps the groups with more than one row, so
        // two cabinets with N_COLUMNAS 1 in the same installation would be counted as one clash.
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from (select INSTALACION, N_COLUMNAS from "
                                             "INSTALACION_ARMARIO group by 1, 2 having count(*) > 1)")),
                 0);
        // Locations point at real rows.
        QCOMPARE(countOf(t(), QStringLiteral("select count(*) from INSTALACION i where not exists (select 1 from "
                                             "SIGDAT_ENTIDAD_POBLACION m where m.CODIGO_PROVINCIA = "
                                             "i.LOCALIZA_CODIGO_PROVINCIA and m.CODIGO_ENTIDAD_POBLACION = "
                                             "i.LOCALIZA_CODIGO_MUNICIPIO)")),
                 0);
    }

    // Demo rows come with their IDs already set, so the generators have to be past them, or the
    // first record a user adds would collide with a demo key. The pairs are written out because
    // generator and table names differ in two cases.
    void generatorsContinuePastTheDemoKeys()
    {
        const QList<std::pair<QString, QString>> fed = {{"INSTALACION", "INSTALACION"},
                                                        {"INSTALACION_ARMARIO", "INSTALACION_ARMARIO"},
                                                        {"INSTALACION_DERIVACION", "INSTALACION_DERIVACIONES"},
                                                        {"INSTALADOR", "INSTALADOR"},
                                                        {"NGESTOR", "GESTORES"}};
        for (const auto &[generator, table] : fed) {
            // If the highest demo key were 3, the next value would have to be at least 4. For an
            // empty table the maximum counts as 0, and a first value of 1 passes.
            const int highest = countOf(t(), QStringLiteral("select max(ID) from %1").arg(table));
            const int next = db::selectValue(t(), db::sql::generatorStatement(generator, 1)).toInt();
            QVERIFY2(next > highest, qPrintable(generator));
        }
    }
};

// Written by hand because the QTEST macros run a single test class. The application object has to
// exist before the tests and outlive them.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        // The inner blocks destroy the first test object, with its session and database, before
        // the second is created.
        SeedTest seed;
        status |= QTest::qExec(&seed, argc, argv);
    }
    {
        DemoTest demo;
        // qExec() returns 0 when all went well, so the combined status is 0 just when both runs
        // passed; a failure in the first is not overwritten by success in the second.
        status |= QTest::qExec(&demo, argc, argv);
    }
    return status;
}

#include "tst_seed.moc"
