// The province, municipality and population entity of an installation, and
// the two lists that follow them.
#include "tests/support/DatosRules.h"

#include <QTest>

using testing::DatosFixture;
using testing::Session;
using testing::stored;
using testing::storedColumn;

namespace {

using testing::field;

// The codes a list holds, fetched to its end, sorted.
QStringList codes(db::DataSet &list)
{
    // The loop reads rows by index up to recordCount, so the list is fetched in full before it is
    // counted.
    list.fetchAll();
    QStringList result;
    for (int row = 0; row < list.recordCount(); ++row)
        result.append(list.fieldByName("CODIGO_ENTIDAD_POBLACION").valueAt(row).toString());
    // Sorting makes comparisons ignore the order in which a list shows its rows. A missing, extra
    // or repeated code still fails, because the whole lists are compared.
    result.sort();
    return result;
}

// The list is taken by value, so sorting it leaves the caller's own list as it was.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Municipalities share a table with their entities and are told apart by the ending alone: 2970000
// is returned here, 2970004 is not. The answer comes from the table itself, so it can be compared
// with what Qmunicipios holds.
QStringList municipalitiesOf(Session &session, const QString &province)
{
    return sorted(storedColumn(session,
                               "select CODIGO_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION "
                               "where CODIGO_PROVINCIA = :P and CODIGO_ENTIDAD_POBLACION like '%0000'",
                               {{"P", province}}));
}

// The entities of a province whose code starts with prefix (every one for an
// empty prefix); a code ending in 0000 is a municipality, not an entity.
QStringList entitiesOf(Session &session, const QString &province, const QString &prefix = {})
{
    return sorted(storedColumn(session,
                               "select CODIGO_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION "
                               "where CODIGO_PROVINCIA = :P and CODIGO_ENTIDAD_POBLACION starting with :PREFIX "
                               "and CODIGO_ENTIDAD_POBLACION not like '%0000'",
                               {{"P", province}, {"PREFIX", prefix}}));
}

} // namespace

// Each test builds its own DatosFixture, so no edit carries over to the next test or data row. The
// tests move or edit DSinstalacion and then look at the codes, the looked-up names and the two
// lists. Where a Session is used, it queries the same database file to get the expected or stored
// values. The tests that name a record rely on the fixture opening on installation 4, with
// province 50 and entity 2970004.
class DatosLocationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the test of the same name once for each row added here. QFETCH finds a column
    // by its name and type, so both must match those given to addColumn.
    void eachInstallationShowsItsOwnNames_data()
    {
        QTest::addColumn<int>("id");
        for (int id = 1; id <= 4; ++id)
            QTest::addRow("installation %d", id) << id;
    }

    // The three codes are read from the table first and serve as the expected values. The dataset
    // is then moved to the same record, and its fields, names and lists are compared with them.
    void eachInstallationShowsItsOwnNames()
    {
        QFETCH(int, id);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const QVariantMap key{{"ID", id}};
        const QString province =
            stored(session, "select LOCALIZA_CODIGO_PROVINCIA from INSTALACION where ID = :ID", key).toString();
        const QString municipality =
            stored(session, "select LOCALIZA_CODIGO_MUNICIPIO from INSTALACION where ID = :ID", key).toString();
        const QString entity =
            stored(session, "select LOCALIZA_COD_ENTIDAD_POBLAC from INSTALACION where ID = :ID", key).toString();
        // An installation without codes would have blank names on both sides and would compare
        // equal without testing anything.
        QVERIFY(!province.isEmpty() && !municipality.isEmpty() && !entity.isEmpty());

        QVERIFY(d.DSinstalacion.locate("ID", id));
        // Refreshing the names and lists after a move must not put the record into edit.
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), province);
        QCOMPARE(d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->asString(), municipality);
        QCOMPARE(d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->asString(), entity);
        QCOMPARE(field(d.DSinstalacion, "Nprovincia").displayText(),
                 stored(session, "select NOMBRE_PROVINCIA from SIGDAT_PROVINCIA where CODIGO_PROVINCIA = :P",
                        {{"P", province}})
                     .toString());
        QCOMPARE(field(d.DSinstalacion, "Nmunicipio").displayText(), nameOf(session, province, municipality));
        QCOMPARE(field(d.DSinstalacion, "Nentidadpoblacion").displayText(), nameOf(session, province, entity));
        // Two blank names would pass the comparisons above, so a lookup that finds nothing on both
        // sides is caught here.
        QVERIFY(!field(d.DSinstalacion, "Nmunicipio").displayText().isEmpty());
        QVERIFY(!field(d.DSinstalacion, "Nentidadpoblacion").displayText().isEmpty());
        QCOMPARE(codes(d.Qmunicipios), municipalitiesOf(session, province));
        // The first three characters of a municipality code are shared by its entities: 2970000
        // gives 297, which selects 2970004.
        QCOMPARE(codes(d.Qentidadespoblacion), entitiesOf(session, province, municipality.left(3)));
    }

    // A cancelled edit puts the codes back without a move: the lists follow
    // them back, so the names are the installation's own, and the sent box
    // shows the stored ENVIADO again.
    void aCancelledEditBringsTheListsAndTheSentBoxBack()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const QString province = d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString();
        const QString municipality = d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->asString();
        const QString entity = d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->asString();
        const QString municipalityName = field(d.DSinstalacion, "Nmunicipio").displayText();
        const QString entityName = field(d.DSinstalacion, "Nentidadpoblacion").displayText();
        // The names are compared again after the cancel, so they must not be blank now, or that
        // comparison would prove nothing.
        QVERIFY(!municipalityName.isEmpty() && !entityName.isEmpty());
        // The box has to start clear, or ticking it below would change nothing and its return
        // could not be seen.
        QVERIFY(!f.view.sent);

        d.DSinstalacion.edit();
        // Two changes in one edit: the cancel has to go back to the province held before the edit,
        // not to the 42 set in between.
        d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->setText(QStringLiteral("42"));
        d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->setText(QStringLiteral("44"));
        // The sent box ticked by hand, its post then refused and abandoned.
        f.view.showSent(true);
        d.DSinstalacion.cancel();

        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), province);
        QCOMPARE(field(d.DSinstalacion, "Nmunicipio").displayText(), municipalityName);
        QCOMPARE(field(d.DSinstalacion, "Nentidadpoblacion").displayText(), entityName);
        QCOMPARE(codes(d.Qmunicipios), municipalitiesOf(session, province));
        QCOMPARE(codes(d.Qentidadespoblacion), entitiesOf(session, province, municipality.left(3)));
        // This checks the stored entity directly, without relying on the prefix used to build the
        // expected list.
        QVERIFY(codes(d.Qentidadespoblacion).contains(entity));
        QVERIFY(!f.view.sent);
    }

    // The fixture starts on province 50, so the second row assigns the value already there. The
    // lower levels must be cleared in that case too, not just when the code differs.
    void choosingAProvinceClearsTheLowerLevels_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<bool>("byName"); // picked in the list rather than typed
        QTest::newRow("another province") << "22" << false;
        QTest::newRow("the same province again") << "50" << false;
        QTest::newRow("picked by name") << "44" << true;
    }

    void choosingAProvinceClearsTheLowerLevels()
    {
        QFETCH(QString, province);
        QFETCH(bool, byName);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // The record must start with an entity set, or finding it null later would not show that
        // the choice cleared it.
        QCOMPARE(d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), QStringLiteral("50"));
        QVERIFY(!d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->isNull());

        d.DSinstalacion.edit();
        if (byName) {
            const QString name =
                stored(session, "select NOMBRE_PROVINCIA from SIGDAT_PROVINCIA where CODIGO_PROVINCIA = :P",
                       {{"P", province}})
                    .toString();
            // Only the looked-up name is set here. The check after the branches expects the
            // province code to follow it: the name of province 44 must leave 44 in the code field.
            field(d.DSinstalacion, "Nprovincia").setValue(name);
        } else {
            d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->setText(province);
        }
        QCOMPARE(d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), province);
        QVERIFY(d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->isNull());
        QVERIFY(d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->isNull());
        QVERIFY(field(d.DSinstalacion, "Nmunicipio").displayText().isEmpty());
        QCOMPARE(codes(d.Qmunicipios), municipalitiesOf(session, province));
        // Until a municipality is chosen, every entity of the province.
        const QStringList entities = entitiesOf(session, province);
        QVERIFY(entities.size() > 1);
        QCOMPARE(codes(d.Qentidadespoblacion), entities);

        // The cleared levels must also reach the table as nulls, so they are read back by query
        // after the post.
        d.DSinstalacion.post();
        QVERIFY(stored(session, "select LOCALIZA_CODIGO_MUNICIPIO from INSTALACION where ID = 4").isNull());
        QVERIFY(stored(session, "select LOCALIZA_COD_ENTIDAD_POBLAC from INSTALACION where ID = 4").isNull());
    }

    // The record starts on entity 2970004. The prefixes that result are 001, 297 and 29; a code
    // shorter than three characters is used whole, so 29 takes in every entity whose code starts
    // with it.
    void choosingAMunicipalityRestrictsTheEntities_data()
    {
        QTest::addColumn<QString>("municipality");
        QTest::newRow("another municipality") << "0010000";
        QTest::newRow("the same municipality again") << "2970000";
        QTest::newRow("a code shorter than three characters") << "29";
    }

    void choosingAMunicipalityRestrictsTheEntities()
    {
        QFETCH(QString, municipality);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        QCOMPARE(d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->asString(), QStringLiteral("2970004"));

        d.DSinstalacion.edit();
        d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->setText(municipality);
        // The rule works downwards only: choosing a municipality clears the entity but leaves the
        // province alone.
        QCOMPARE(d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), QStringLiteral("50"));
        QCOMPARE(d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->asString(), municipality);
        QVERIFY(d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->isNull());
        const QStringList entities = entitiesOf(session, "50", municipality.left(3));
        // An empty expected list would match an empty one, and last() below needs at least one
        // element.
        QVERIFY(!entities.isEmpty());
        QCOMPARE(codes(d.Qentidadespoblacion), entities);
        // The municipality list stays that of the province.
        QCOMPARE(codes(d.Qmunicipios), municipalitiesOf(session, "50"));

        // An entity of the list can then be picked by name.
        const QString entity = entities.last();
        // The value given is a name, not a code, so the checks ask for some code from the
        // restricted list rather than for this exact entity.
        field(d.DSinstalacion, "Nentidadpoblacion").setValue(nameOf(session, "50", entity));
        QVERIFY(!d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->isNull());
        QVERIFY(entities.contains(d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->asString()));
    }

    void aMunicipalityIsNeverOfferedAsAnEntity_data()
    {
        QTest::addColumn<QString>("province");
        QTest::newRow("Huesca") << "22";
        QTest::newRow("Teruel") << "44";
        QTest::newRow("Zaragoza") << "50";
    }

    // The codes in the lists are checked directly, without the queries used as expected values
    // elsewhere, so a mistake in those queries could not hide one here.
    void aMunicipalityIsNeverOfferedAsAnEntity()
    {
        QFETCH(QString, province);
        DatosFixture f;
        TDatos &d = *f.datos;
        d.DSinstalacion.edit();
        d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->setText(province);
        const QStringList municipalities = codes(d.Qmunicipios);
        const QStringList entities = codes(d.Qentidadespoblacion);
        // With an empty list the loops below would run no checks and the test would pass for
        // nothing.
        QVERIFY(!municipalities.isEmpty());
        QVERIFY(!entities.isEmpty());
        for (const QString &code : municipalities)
            QVERIFY2(code.endsWith("0000"), qPrintable(code));
        for (const QString &code : entities)
            QVERIFY2(!code.endsWith("0000"), qPrintable(code));

        // A municipality's own code starts with the prefix it sets: 2970000 starts with 297.
        // Restricting by prefix alone would therefore offer it as an entity; the 0000 ending has
        // to keep it out.
        d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->setText(municipalities.first());
        QVERIFY(!codes(d.Qentidadespoblacion).contains(municipalities.first()));
    }

    void clearingTheProvinceEmptiesBothLists()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        // Both lists must hold rows at first, so that their emptiness later is the effect of
        // clearing the province.
        QVERIFY(!d.Qmunicipios.isEmpty());
        QVERIFY(!d.Qentidadespoblacion.isEmpty());

        d.DSinstalacion.edit();
        d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->clear();
        QVERIFY(d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->isNull());
        QVERIFY(d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->isNull());
        // The lists stay open with no rows. A null province means no municipalities and no
        // entities, not those of every province.
        QVERIFY(d.Qmunicipios.active() && d.Qmunicipios.isEmpty());
        QVERIFY(d.Qentidadespoblacion.active() && d.Qentidadespoblacion.isEmpty());
        QVERIFY(field(d.DSinstalacion, "Nprovincia").displayText().isEmpty());
    }

    void anUnknownProvinceIsAccepted()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        d.DSinstalacion.edit();
        // No province has this code, so there is no name to show and nothing to list, yet the code
        // stays as typed.
        d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->setText("99");
        QCOMPARE(d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), QStringLiteral("99"));
        QVERIFY(field(d.DSinstalacion, "Nprovincia").displayText().isEmpty());
        QVERIFY(d.Qmunicipios.isEmpty());
        QVERIFY(d.Qentidadespoblacion.isEmpty());
        // The post must go through as well: the code is not held back for lacking a match.
        d.DSinstalacion.post();
        Session session(f.database.path());
        QCOMPARE(stored(session, "select LOCALIZA_CODIGO_PROVINCIA from INSTALACION where ID = 4").toString(),
                 QStringLiteral("99"));
    }

    void movingAssignsNothing()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        int changes = 0;
        for (db::Field *level : {d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA, d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO,
                                 d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC}) {
            // The capture keeps the handler already set before it is replaced, so each assignment
            // is counted and the rule still runs as usual. A level without a handler is just
            // counted.
            level->onChange = [&changes, rule = level->onChange](db::Field &changed) {
                ++changes;
                if (rule)
                    rule(changed);
            };
        }
        // The whole table is walked, then the last record is reached directly. Had a move assigned
        // a level, the rule for it could have cleared the levels below and altered an installation
        // that was merely being looked at.
        d.DSinstalacion.first();
        while (!d.DSinstalacion.eof())
            d.DSinstalacion.next();
        d.DSinstalacion.last();
        QCOMPARE(changes, 0);
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        // Back on installation 4, the lists are its own again.
        QCOMPARE(field(d.DSinstalacion, "Nentidadpoblacion").displayText(), nameOf(session, "50", "2970004"));
        // The table is read as well, to show that the moves wrote nothing to the record.
        QCOMPARE(stored(session, "select LOCALIZA_COD_ENTIDAD_POBLAC from INSTALACION where ID = 4").toString(),
                 QStringLiteral("2970004"));
    }

    void aNewInstallationStartsWithEmptyLists()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        QVERIFY(!d.Qmunicipios.isEmpty());
        // A new record has no codes, so the lists of the installation shown before must not
        // linger: they stay open but empty.
        d.DSinstalacion.insert();
        QVERIFY(d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->isNull());
        QVERIFY(d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->isNull());
        QVERIFY(d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->isNull());
        QVERIFY(d.Qmunicipios.active() && d.Qmunicipios.isEmpty());
        QVERIFY(d.Qentidadespoblacion.active() && d.Qentidadespoblacion.isEmpty());

        // Cancelled, the installation it was begun on gets its lists back.
        d.DSinstalacion.cancel();
        // The dataset must be back on the record the insert began from, since the lists are
        // checked against that one.
        QCOMPARE(d.DSinstalacion.fieldByName("ID").asInteger(), 4);
        QVERIFY(!d.Qmunicipios.isEmpty());
        QVERIFY(!field(d.DSinstalacion, "Nentidadpoblacion").displayText().isEmpty());
    }
};

// The tests run without a GUI application, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(DatosLocationTest)
#include "tst_datos_location.moc"
