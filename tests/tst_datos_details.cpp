// Cabinets, derivations and attachments: where they may be begun, the window
// they open, and the checks of what is typed into them.
#include "tests/support/DatosRules.h"

#include <QTest>

using testing::currentId;
using testing::DatosFixture;
using testing::field;
using testing::kColumnaRepetida;
using testing::kDuplicado;
using testing::kEnviada;
using testing::kExpedienteVacio;
using testing::refusal;
using testing::Session;
using testing::stored;
using testing::storedCount;
using testing::TestDatabase;

namespace {

// Message expected when a detail is begun while there is no installation to hang it on. The tests
// compare whole strings, so a change of wording or accent must be made here too.
const QString kSinInstalacion = QStringLiteral("Es necesario generar primero una instalación");
const QString kCircuitos = QStringLiteral("El número de circuitos no puede superar el de celdas");

// Finds a data set by its object name, so that test rows can carry plain strings. A wrong name
// ends the whole run through qFatal, because a reference must be returned and there would be
// nothing to refer to.
db::DataSet &dataSetNamed(TDatos &d, const QString &name)
{
    auto *dataSet = d.findChild<db::DataSet *>(name);
    if (!dataSet)
        qFatal("no data set %s", qPrintable(name));
    return *dataSet;
}

// The table of each detail data set, and a text field to type into.
QString tableOf(const QString &dataSet)
{
    // Any name other than the first two falls through to the attachments, so a further detail data
    // set needs a branch of its own here, in generatorOf() and in typeSomething().
    return dataSet == "DSarmarios"       ? QStringLiteral("INSTALACION_ARMARIO")
           : dataSet == "DSderivaciones" ? QStringLiteral("INSTALACION_DERIVACIONES")
                                         : QStringLiteral("INSTALACION_ADJUNTOS");
}

// The generator behind the keys of each detail. These names do not follow from the table names, so
// they are listed apart and must stay spelled exactly as they are.
QString generatorOf(const QString &dataSet)
{
    return dataSet == "DSarmarios"       ? QStringLiteral("INSTALACION_ARMARIO")
           : dataSet == "DSderivaciones" ? QStringLiteral("INSTALACION_DERIVACION")
                                         : QStringLiteral("NINSTALCION_ADJUNTOS");
}

// Reads a generator without advancing it: gen_id with a step of 0 returns the current value, and
// rdb$database has exactly one row. Generators stand outside transactions, so a key drawn
// elsewhere shows here at once, even if its record was never saved.
int generatorValue(Session &session, const QString &generator)
{
    // The generator is an identifier, which SQL cannot take as a parameter, so it is put into the
    // text.
    return stored(session, QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator)).toInt();
}

// Fills one field so that the pending record has something to save. For a cabinet the text is the
// column number, which must be free in its installation: callers pass "1" for a new installation
// and "7" for installation 4, where 1 and 2 are taken.
void typeSomething(db::DataSet &detail, const QString &text)
{
    if (detail.objectName() == "DSarmarios")
        field(detail, "N_COLUMNAS").setText(text);
    else if (detail.objectName() == "DSderivaciones")
        field(detail, "PUERTA").setText(text);
    else
        field(detail, "DIRECCION").setText(text);
}

// Rows shared by the tests that run over all three details. An empty window name means that
// beginning the detail is expected to open none.
void addDetailRows()
{
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<QString>("window");
    QTest::newRow("cabinet") << "DSarmarios" << "Farmarios";
    QTest::newRow("derivation") << "DSderivaciones" << "Fderivaciones";
    QTest::newRow("attachment") << "DSadjuntos" << "";
}

} // namespace

// Qt Test runs each private slot once per row of the slot with the same name plus _data. Every
// test builds its own DatosFixture, so nothing typed or saved in one row reaches the next, and a
// Session on the same database file checks what was really stored.
class DatosDetailsTest : public QObject {
    Q_OBJECT

private slots:
    // --- beginning a detail ----------------------------------------------------------

    void aDetailNeedsAnInstallation_data() { addDetailRows(); }

    void aDetailNeedsAnInstallation()
    {
        QFETCH(QString, dataSet);
        // With only the catalogues loaded there is no installation, which is the case under test.
        DatosFixture f(TestDatabase::Contents::Catalogues);
        db::DataSet &detail = dataSetNamed(*f.datos, dataSet);
        Session session(f.database.path());
        // Read before the attempt, so that the comparison at the end shows that a refused insert
        // draws no key.
        const int keys = generatorValue(session, generatorOf(dataSet));

        QCOMPARE(refusal([&] { detail.insert(); }), kSinInstalacion);
        QCOMPARE(detail.state(), db::DataSetState::Browse);
        QVERIFY(detail.isEmpty());
        QVERIFY(f.view.detailWindowsShown.isEmpty());
        QCOMPARE(generatorValue(session, generatorOf(dataSet)), keys);
    }

    void aDetailOfASentInstallationCannotBeBegun_data()
    {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<int>("installation");
        QTest::addColumn<bool>("boxChecked"); // by the user, before the rules see it
        // Each detail is tried twice: on installation 2, which is already sent, and on
        // installation 4, which is not sent but has its box checked by the test.
        for (const char *name : {"DSarmarios", "DSderivaciones", "DSadjuntos"}) {
            QTest::addRow("%s, sent installation", name) << name << 2 << false;
            QTest::addRow("%s, box checked", name) << name << 4 << true;
        }
    }

    void aDetailOfASentInstallationCannotBeBegun()
    {
        QFETCH(QString, dataSet);
        QFETCH(int, installation);
        QFETCH(bool, boxChecked);
        DatosFixture f;
        TDatos &d = *f.datos;
        db::DataSet &detail = dataSetNamed(d, dataSet);
        Session session(f.database.path());
        QVERIFY(d.DSinstalacion.locate("ID", installation));
        // Only the view changes here; the installation's record is left as it is. The refusal must
        // therefore come from the box and not from the stored value.
        if (boxChecked)
            f.view.sent = true;
        // For installation 2 this also shows that moving to the record has set the box, since the
        // test did not touch it.
        QVERIFY(f.view.sent);
        const int rows = detail.recordCount();
        const int keys = generatorValue(session, generatorOf(dataSet));

        QCOMPARE(refusal([&] { detail.insert(); }), kEnviada);
        QCOMPARE(detail.state(), db::DataSetState::Browse);
        QCOMPARE(detail.recordCount(), rows);
        QVERIFY(f.view.detailWindowsShown.isEmpty());
        QCOMPARE(generatorValue(session, generatorOf(dataSet)), keys);
    }

    void aDetailSavesTheInstallationBeingTypedFirst_data() { addDetailRows(); }

    // Beginning a detail while the installation is still in Insert must first post the
    // installation, then open the detail linked to it. The detail itself stays unsaved until it is
    // posted.
    void aDetailSavesTheInstallationBeingTypedFirst()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, window);
        DatosFixture f;
        TDatos &d = *f.datos;
        db::DataSet &detail = dataSetNamed(d, dataSet);
        Session session(f.database.path());
        d.DSinstalacion.insert();
        // The key is already there before the post, so it can be kept to find the installation
        // afterwards.
        const int installation = currentId(d.DSinstalacion);
        d.DSinstalacionEXPEDIENTE->setText("1000000002");
        field(d.DSinstalacion, "LOCALIZA_CALLE").setText("CALLE DEL PILAR");

        QStringList whileShown;
        // Runs while the detail window counts as open, and records the state and the link at that
        // moment. Checking only after insert() returns would not show whether the link was set
        // before the window appeared.
        f.view.whileDetailWindowShown = [&](const QString &) {
            whileShown << db::stateName(detail.state()) << field(detail, "INSTALACION").asString();
        };
        detail.insert();
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(stored(session, "select LOCALIZA_CALLE from INSTALACION where ID = :ID", {{"ID", installation}})
                     .toString(),
                 QStringLiteral("CALLE DEL PILAR"));
        QCOMPARE(detail.state(), db::DataSetState::Insert);
        QCOMPARE(field(detail, "INSTALACION").asInteger(), installation);
        // The generator's current value is the last key drawn, so equality means the new detail
        // holds that key and no further one was spent after it.
        QCOMPARE(currentId(detail), generatorValue(session, generatorOf(dataSet)));
        if (window.isEmpty()) {
            QVERIFY(f.view.detailWindowsShown.isEmpty());
        } else {
            QCOMPARE(f.view.detailWindowsShown, QStringList{window});
            // The window is up with the new record already linked.
            QCOMPARE(whileShown, QStringList({"Insert", QString::number(installation)}));
        }

        // The record is still pending when the window closes; saved, it
        // belongs to the new installation.
        typeSomething(detail, "1");
        // Column 1 is no clash for the cabinet, although installation 4 has it too: columns are
        // compared within one installation, and this one is new.
        detail.post();
        QCOMPARE(storedCount(session, tableOf(dataSet), "ID = :ID and INSTALACION = :I",
                             {{"ID", currentId(detail)}, {"I", installation}}),
                 1);
    }

    void aDetailIsNotBegunWhenTheInstallationIsRefused_data()
    {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<bool>("duplicate"); // else the expediente is missing
        QTest::newRow("cabinet, no expediente") << "DSarmarios" << false;
        QTest::newRow("derivation, no expediente") << "DSderivaciones" << false;
        QTest::newRow("attachment, no expediente") << "DSadjuntos" << false;
        QTest::newRow("cabinet, duplicate expediente") << "DSarmarios" << true;
        QTest::newRow("derivation, duplicate expediente") << "DSderivaciones" << true;
    }

    // If the installation cannot be posted, the detail must not begin, and what was typed into the
    // installation must survive so that the user can correct it and go on.
    void aDetailIsNotBegunWhenTheInstallationIsRefused()
    {
        QFETCH(QString, dataSet);
        QFETCH(bool, duplicate);
        DatosFixture f;
        TDatos &d = *f.datos;
        db::DataSet &detail = dataSetNamed(d, dataSet);
        Session session(f.database.path());
        d.DSinstalacion.insert();
        field(d.DSinstalacion, "LOCALIZA_CALLE").setText("CALLE DEL PILAR");
        // The expediente of installation 1 is read from the database, so the duplicate is real
        // whatever number the test data holds.
        if (duplicate)
            d.DSinstalacionEXPEDIENTE->setText(
                stored(session, "select EXPEDIENTE from INSTALACION where ID = 1").toString());

        // The two refusals arrive differently. A duplicate is told through the view and then ends
        // in platform::Abort; a missing expediente is caught by refusal(), which gives back its
        // text, and leaves no message in the view.
        if (duplicate) {
            QVERIFY_THROWS_EXCEPTION(platform::Abort, detail.insert());
            QCOMPARE(f.view.messages, QStringList{kDuplicado});
        } else {
            QCOMPARE(refusal([&] { detail.insert(); }), kExpedienteVacio);
            QVERIFY(f.view.messages.isEmpty());
        }
        // Still in Insert with the street as typed: the failed post has neither cancelled nor
        // cleared the record.
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Insert);
        QCOMPARE(field(d.DSinstalacion, "LOCALIZA_CALLE").asString(), QStringLiteral("CALLE DEL PILAR"));
        QCOMPARE(detail.state(), db::DataSetState::Browse);
        QVERIFY(detail.isEmpty());
        QVERIFY(f.view.detailWindowsShown.isEmpty());
        QCOMPARE(storedCount(session, "INSTALACION", "LOCALIZA_CALLE = 'CALLE DEL PILAR'"), 0);
    }

    void aDetailBegunInsideItsWindowOpensNoOtherWindow_data()
    {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("window");
        QTest::newRow("cabinet") << "DSarmarios" << "Farmarios";
        QTest::newRow("derivation") << "DSderivaciones" << "Fderivaciones";
    }

    // Pressing Insert inside the open window saves the record being filled in and begins another
    // in the same window. The outer insert() returns only after that, so the data set ends on the
    // nested record.
    void aDetailBegunInsideItsWindowOpensNoOtherWindow()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, window);
        DatosFixture f;
        TDatos &d = *f.datos;
        db::DataSet &detail = dataSetNamed(d, dataSet);
        Session session(f.database.path());
        int first = 0;
        int nested = 0;
        // The user fills in the record and presses Insert inside the window.
        f.view.whileDetailWindowShown = [&](const QString &) {
            // Lets the steps below run once. If the nested insert() did open a window, this
            // callback would be entered again and, without the guard, would go on inserting.
            if (first)
                return;
            first = currentId(detail);
            typeSomething(detail, "7");
            // The record is still in Insert here, with column 7 or door 7 typed; the count below
            // shows that this second insert() has stored it.
            detail.insert();
            nested = currentId(detail);
        };
        detail.insert();
        QCOMPARE(f.view.detailWindowsShown, QStringList{window});
        QVERIFY(first != 0 && nested != 0 && nested != first);
        // The fixture starts on installation 4, so that is where both records belong.
        QCOMPARE(storedCount(session, tableOf(dataSet), "ID = :ID and INSTALACION = 4", {{"ID", first}}), 1);
        QCOMPARE(detail.state(), db::DataSetState::Insert);
        QCOMPARE(currentId(detail), nested);
        QCOMPARE(field(detail, "INSTALACION").asInteger(), 4);
    }

    // The copy and the sheet close the installations for a moment; a
    // cabinet being edited is not posted, nor checked, by that.
    void closingTheInstallationsRunsNoRuleOfACabinet()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        int checks = 0;
        // The handler in place is copied into the lambda before the new one is assigned, so the
        // real rule still runs after the count. Counting alone would switch the rule off and hide
        // a refusal.
        d.DSarmarios.beforePost = [&checks, rule = d.DSarmarios.beforePost](db::DataSet &cabinet) {
            ++checks;
            rule(cabinet);
        };
        d.DSarmarios.first();
        d.DSarmarios.edit();
        // The first cabinet has column 1 and another of installation 4 has column 2, so posting
        // this edit would raise a refusal as well as the count.
        field(d.DSarmarios, "N_COLUMNAS").setText("2"); // would be refused if posted

        // An empty string from refusal() means that nothing was refused.
        QCOMPARE(refusal([&] { d.DSinstalacion.close(); }), QString());
        QCOMPARE(checks, 0);
        QVERIFY(!d.DSinstalacion.active());
    }

    // --- cabinets ------------------------------------------------------------------------

    void aColumnIsUniqueWithinItsInstallation_data()
    {
        QTest::addColumn<bool>("existing"); // the first cabinet of installation 4, else a new one
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("accepted");
        // Installation 4 has columns 1 and 2, and 3 is used only elsewhere. So a new cabinet
        // clashes with 1 but not with 3, and the stored cabinet with column 1 may keep it but may
        // not take 2. Empty never clashes.
        QTest::newRow("new, column of another cabinet") << false << "1" << false;
        QTest::newRow("new, column only another installation has") << false << "3" << true;
        QTest::newRow("new, no column") << false << "" << true;
        QTest::newRow("stored, its own column again") << true << "1" << true;
        QTest::newRow("stored, column of another cabinet") << true << "2" << false;
        QTest::newRow("stored, no column") << true << "" << true;
    }

    void aColumnIsUniqueWithinItsInstallation()
    {
        QFETCH(bool, existing);
        QFETCH(QString, column);
        QFETCH(bool, accepted);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // These two counts check the test data that the rows rely on. If the data changes, the
        // test stops here and not at a misleading result further down.
        QCOMPARE(storedCount(session, "INSTALACION_ARMARIO", "INSTALACION = 4 and N_COLUMNAS in (1, 2)"), 2);
        QCOMPARE(storedCount(session, "INSTALACION_ARMARIO", "INSTALACION <> 4 and N_COLUMNAS = 3"), 1);
        if (existing) {
            d.DSarmarios.first();
            QCOMPARE(field(d.DSarmarios, "N_COLUMNAS").asInteger(), 1);
            d.DSarmarios.edit();
        } else {
            d.DSarmarios.insert();
        }
        // Taken before the post, so that the same record can be looked up whether it is accepted
        // or refused.
        const int cabinet = currentId(d.DSarmarios);
        // Eight cells mark this post. A stored cabinet is found by its ID either way, so only the
        // 8 tells whether the new values reached the table.
        field(d.DSarmarios, "N_CELDAS").setText("8");
        field(d.DSarmarios, "N_COLUMNAS").setText(column);

        const QString refused = refusal([&] { d.DSarmarios.post(); });
        // Checked before the outcomes part: the query must be closed again after a refusal as well
        // as after a success.
        QVERIFY(!d.Qarmcol.active());
        if (!accepted) {
            QCOMPARE(refused, kColumnaRepetida);
            // A refusal leaves the record open in the state it had, with the typed values kept, so
            // the user can change the column and post again.
            QCOMPARE(d.DSarmarios.state(), existing ? db::DataSetState::Edit : db::DataSetState::Insert);
            QCOMPARE(field(d.DSarmarios, "N_COLUMNAS").asString(), column);
            QCOMPARE(field(d.DSarmarios, "N_CELDAS").asInteger(), 8);
            QCOMPARE(storedCount(session, "INSTALACION_ARMARIO", "ID = :ID and N_CELDAS = 8", {{"ID", cabinet}}), 0);
            return;
        }
        QCOMPARE(refused, QString());
        QCOMPARE(storedCount(session, "INSTALACION_ARMARIO", "ID = :ID and N_CELDAS = 8", {{"ID", cabinet}}), 1);
        if (column.isEmpty()) {
            // A second cabinet without column is no clash either.
            d.DSarmarios.insert();
            field(d.DSarmarios, "N_CELDAS").setText("2");
            d.DSarmarios.post();
            // The two are the cabinet posted above, new or emptied of its column, and the one just
            // added.
            QCOMPARE(storedCount(session, "INSTALACION_ARMARIO", "INSTALACION = 4 and N_COLUMNAS is null"), 2);
        }
    }

    void circuitsMayNotExceedCells_data()
    {
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("circuits");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("5 circuits in 4 cells") << "4" << "5" << false;
        QTest::newRow("4 circuits in 4 cells") << "4" << "4" << true;
        QTest::newRow("3 circuits in 4 cells") << "4" << "3" << true;
        // Zero cells is a real limit, so one circuit is already too many. Empty cells, in the next
        // row, set no limit at all, and even 99 circuits pass.
        QTest::newRow("1 circuit in 0 cells") << "0" << "1" << false;
        QTest::newRow("cells empty") << "" << "99" << true;
    }

    void circuitsMayNotExceedCells()
    {
        QFETCH(QString, cells);
        QFETCH(QString, circuits);
        QFETCH(bool, accepted);
        DatosFixture f;
        TDatos &d = *f.datos;
        d.DSarmarios.insert();
        // Column 5 is free in installation 4, so the post further down cannot be refused for a
        // repeated column.
        field(d.DSarmarios, "N_COLUMNAS").setText("5");
        d.DSarmariosN_CELDAS->setText(cells);
        // A known starting value that fits any number of cells. After a refusal the field must
        // show this 0 again.
        d.DSarmariosN_CIRCUITO->setText("0");

        // The check runs when the text is set, not at the post. With 4 cells, 5 is refused here
        // and the field keeps 0, so the post that follows succeeds in every row.
        const QString refused = refusal([&] { d.DSarmariosN_CIRCUITO->setText(circuits); });
        QCOMPARE(refused, accepted ? QString() : kCircuitos);
        QCOMPARE(d.DSarmariosN_CIRCUITO->asString(), accepted ? circuits : QStringLiteral("0"));
        d.DSarmarios.post();
        Session session(f.database.path());
        QCOMPARE(stored(session, "select N_CIRCUITO from INSTALACION_ARMARIO where ID = :ID",
                        {{"ID", currentId(d.DSarmarios)}})
                     .toString(),
                 accepted ? circuits : QStringLiteral("0"));
    }

    // The limit is checked only when the circuits are typed. Lowering the cells afterwards is
    // accepted and stored, so code that reads cabinets cannot count on circuits being within the
    // cells.
    void onlyTheCircuitsAreChecked()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        d.DSarmarios.insert();
        field(d.DSarmarios, "N_COLUMNAS").setText("5");
        d.DSarmariosN_CELDAS->setText("4");
        d.DSarmariosN_CIRCUITO->setText("4");
        // Leaves 4 circuits in 3 cells, a pair that would be refused if the circuits were typed
        // last.
        d.DSarmariosN_CELDAS->setText("3"); // not checked against the circuits
        QCOMPARE(d.DSarmariosN_CELDAS->asInteger(), 3);
        d.DSarmarios.post(); // nor at post
        Session session(f.database.path());
        const QVariantMap key{{"ID", currentId(d.DSarmarios)}};
        QCOMPARE(stored(session, "select N_CELDAS from INSTALACION_ARMARIO where ID = :ID", key).toInt(), 3);
        QCOMPARE(stored(session, "select N_CIRCUITO from INSTALACION_ARMARIO where ID = :ID", key).toInt(), 4);

        // Clearing the circuits is always accepted.
        d.DSarmarios.edit();
        d.DSarmariosN_CIRCUITO->setText("");
        QVERIFY(d.DSarmariosN_CIRCUITO->isNull());
    }

    // --- derivations ---------------------------------------------------------------------

    void typedDerivationTextIsUpperCased_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        // A QVariant lets one column of the table hold text, numbers and null.
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("floor") << "PLANTA" << "bajo" << QVariant("BAJO");
        // Only the letters a to z are raised: ñ and ú stay small in the middle of a word in
        // capitals. In the next row Á stays because it was typed as a capital.
        QTest::newRow("only a to z change") << "OBSERVACIONES" << "ñandú en el 2º izda." << QVariant("ñANDú EN EL 2º IZDA.");
        QTest::newRow("an accented capital") << "PUERTA" << "Ático a" << QVariant("ÁTICO A");
        QTest::newRow("staircase") << "ESCALERA" << "b-2" << QVariant("B-2");
        QTest::newRow("column") << "N_COLUMNA" << "1a" << QVariant("1A");
        QTest::newRow("cell") << "N_CELDA" << "c3" << QVariant("C3");
        // Empty text becomes null, not an empty string.
        QTest::newRow("empty text") << "N_CELDA" << "" << QVariant();
        QTest::newRow("section with a decimal comma") << "SECCION_FUERZA" << "12,5" << QVariant(12.5);
        QTest::newRow("whole section") << "SECCION_NEUTRO" << "16" << QVariant(16.0);
        // The point groups thousands and the comma marks decimals, so "1.000,5" is read as 1000.5.
        // Sections are numbers, and the upper-casing has nothing to change in them.
        QTest::newRow("section with thousands") << "SECCION_TIERRA" << "1.000,5" << QVariant(1000.5);
    }

    void typedDerivationTextIsUpperCased()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        DatosFixture f;
        TDatos &d = *f.datos;
        d.DSderivaciones.insert();
        db::Field &typedInto = field(d.DSderivaciones, column);
        typedInto.setText(typed);
        QCOMPARE(typedInto.value(), expected);
        d.DSderivaciones.post();

        Session session(f.database.path());
        // The column name is put into the text because SQL takes only values as parameters; the
        // key is passed as one.
        const QVariant saved = stored(session, QStringLiteral("select %1 from INSTALACION_DERIVACIONES where ID = :ID").arg(column),
                                      {{"ID", currentId(d.DSderivaciones)}});
        // Null is compared first, since a null turned into text would look the same as an empty
        // string. The values are then compared as text, so a number may come back from the
        // database in another numeric type.
        QCOMPARE(saved.isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(saved.toString(), expected.toString());
    }

    void aSectionMustBeANumber_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << "SECCION_FUERZA" << "abc";
        // An emptied section is refused like any text that is not a number, unlike an emptied text
        // field, which becomes null.
        QTest::newRow("emptied") << "SECCION_FUERZA" << "";
        QTest::newRow("emptied neutral") << "SECCION_NEUTRO" << "";
        QTest::newRow("with its unit") << "SECCION_TIERRA" << "12,5 mm";
        QTest::newRow("two commas") << "SECCION_NEUTRO" << "1,2,5";
    }

    void aSectionMustBeANumber()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        DatosFixture f;
        TDatos &d = *f.datos;
        d.DSderivaciones.edit();
        db::Field &section = field(d.DSderivaciones, column);
        const QVariant previous = section.value();
        // The section must hold a value beforehand, or finding it unchanged after the refusal
        // would prove little.
        QVERIFY(!previous.isNull());

        // The message names the field by its column, so the expected text is built for each row.
        QCOMPARE(refusal([&] { section.setText(typed); }), QStringLiteral("Valor inválido para el campo '%1'").arg(column));
        QCOMPARE(section.value(), previous);
    }

    void emptyingATextFieldStoresNull()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        d.DSderivaciones.edit();
        db::Field &floor = field(d.DSderivaciones, "PLANTA");
        // Makes sure there is a floor to clear; on a field already null the test would pass
        // without doing anything.
        QVERIFY(!floor.isNull());
        floor.setText("");
        QVERIFY(floor.isNull());
        d.DSderivaciones.post();
        QVERIFY(stored(session, "select PLANTA from INSTALACION_DERIVACIONES where ID = :ID",
                       {{"ID", currentId(d.DSderivaciones)}})
                    .isNull());
    }

    // --- attachments ---------------------------------------------------------------------

    void attachmentsFollowTheSentBox()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // Written with plain SQL because installation 2 is sent and the data set would refuse the
        // insert. The row is needed so that there is an attachment to try to edit.
        db::executeSql(*session.transaction, "insert into INSTALACION_ADJUNTOS (ID, INSTALACION, DIRECCION) "
                                             "values (100, 2, '/home/ana/planos/alzado.pdf')");
        // Makes the row visible to other transactions while the session's own transaction stays
        // open for the counts below.
        session.transaction->commitRetaining();

        // Unsent: added and edited freely, with no window.
        d.DSadjuntos.insert();
        field(d.DSadjuntos, "DIRECCION").setText("/home/ana/planos/planta.pdf");
        d.DSadjuntos.post();
        d.DSadjuntos.edit();
        field(d.DSadjuntos, "NOTA").setText("PLANTA BAJA");
        d.DSadjuntos.post();
        QVERIFY(f.view.detailWindowsShown.isEmpty());
        QCOMPARE(storedCount(session, "INSTALACION_ADJUNTOS", "INSTALACION = 4 and NOTA = 'PLANTA BAJA'"), 1);

        // Sent: neither added nor edited.
        QVERIFY(d.DSinstalacion.locate("ID", 2));
        // Shows that the attachment written by SQL has been read with its installation, so the
        // refused edit() has a record to act on.
        QCOMPARE(d.DSadjuntos.recordCount(), 1);
        QCOMPARE(refusal([&] { d.DSadjuntos.insert(); }), kEnviada);
        QCOMPARE(refusal([&] { d.DSadjuntos.edit(); }), kEnviada);
        QCOMPARE(d.DSadjuntos.state(), db::DataSetState::Browse);
        QCOMPARE(d.DSadjuntos.recordCount(), 1);

        // The rule reads the box as the main window shows it.
        QVERIFY(d.DSinstalacion.locate("ID", 4));
        // Installation 4 accepted an insert and an edit a moment ago. Nothing but the box has
        // changed since, and now the edit is refused.
        f.view.sent = true;
        QCOMPARE(refusal([&] { d.DSadjuntos.edit(); }), kEnviada);
    }
};

// Runs on a QCoreApplication, so no display is needed: the detail windows exist only as the names
// that the fixture's view records.
QTEST_GUILESS_MAIN(DatosDetailsTest)
#include "tst_datos_details.moc"
