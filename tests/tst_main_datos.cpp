// The band, the location group and the first page of the main window, on
// the real window over the demo database: the location lists following the
// cascade, Supr in the lookup lists, the number edits, the defaults of a new
// installation and the tab order.
#include "platform/db/Statement.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DBRadioGroup.h"
#include "tests/support/LookupClicks.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/DatosRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using testing::MainWindowFixture;
using testing::ModalAnswerer;
using testing::Session;
using testing::stored;
using testing::storedColumn;
using ui::DBEdit;
using ui::DBLookupComboBox;

namespace {

const QString kSentLock = QStringLiteral("No es posible modificar los registros de una instalacion enviada.");

// Takes the list by value, so the caller's order is untouched. Sorting both sides lets two lists
// be compared by content; duplicates stay, so a repeated or lost name still makes them differ.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

using testing::dropDown;
using testing::entries;

// Clicks the entry with that text in the dropped-down list.
bool clickEntry(DBLookupComboBox &box, const QString &text)
{
    // findText() gives -1 for a text the list does not offer, and the helper then fails instead of
    // clicking some other entry.
    const int row = box.findText(text);
    if (row < 0)
        return false;
    // The view shows the box's model column, so the index must name that column for its rectangle
    // to be the visible one.
    const QModelIndex index = box.model()->index(row, box.modelColumn());
    // A row outside the visible part has no place in the viewport to click, so it is scrolled in
    // before visualRect() is asked for.
    box.view()->scrollTo(index);
    // The list ignores a release too close to the press that opened it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(box.view()->viewport(), Qt::LeftButton, {}, box.view()->visualRect(index).center());
    // The list closing is taken as the sign that the click was accepted. If it stays open until
    // the wait runs out, the result is false and the calling test stops there.
    return QTest::qWaitFor([&] { return !box.view()->isVisible(); });
}

// The entry is clicked only if the list did drop down; otherwise the whole choice fails.
bool chooseWithMouse(DBLookupComboBox &box, const QString &text) { return dropDown(box) && clickEntry(box, text); }

// Gives the object name of the focused control, or an empty string when nothing has the focus, so
// a comparison fails with a readable text rather than a null pointer.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return {};
    // A radio button stands for its group.
    if (qobject_cast<QRadioButton *>(focus))
        return focus->parentWidget()->objectName();
    return focus->objectName();
}

// Presses the real button, so whatever the window attaches to the navigator runs as it does for
// the user, which a direct call to post() or cancel() on the data set could bypass.
void clickButton(MainWindowFixture &f, ui::DBNavigator::Button which)
{
    QTest::mouseClick(f.window->DBNavigator1->button(which), Qt::LeftButton);
}

// The province is part of the search because the same code occurs in more than one province. Codes
// ending in 0000 are the municipalities; the others are the entities inside them. An unknown name
// gives an empty string, which callers check before relying on it.
QString municipalityCode(Session &session, const QString &province, const QString &name)
{
    return stored(session,
                  "select CODIGO_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION where CODIGO_PROVINCIA = :P "
                  "and NOMBRE_ENTIDAD_POBLACION = :N and CODIGO_ENTIDAD_POBLACION like '%0000'",
                  {{"P", province}, {"N", name}})
        .toString();
}

} // namespace

// The tests act through mouse and keyboard on a fixture of their own, then compare three places:
// the text in the control, the field of DSinstalacion and, where storage matters, the row read
// through a separate Session.
class MainDatosTest : public QObject {
    Q_OBJECT

private slots:
    // Province, municipality and entity chosen in turn in the real lists:
    // each choice empties the lists under it, and each list offers only what
    // belongs to the choice above it, read to its end on entering the list.
    void locationListsFollowTheCascade_data()
    {
        QTest::addColumn<bool>("typedCode"); // the province by its code rather than picked by name
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("provinceName");
        QTest::addColumn<QString>("municipality");
        QTest::newRow("Huesca picked, Jaca") << false << "22" << "Huesca" << "Jaca";
        // The two rows enter the cascade from its two ends: the province list sets the code edit,
        // and the code edit sets the list. Everything after that point is the same for both.
        QTest::newRow("44 typed, Alcañiz") << true << "44" << "Teruel" << "Alcañiz";
    }

    void locationListsFollowTheCascade()
    {
        QFETCH(bool, typedCode);
        QFETCH(QString, province);
        QFETCH(QString, provinceName);
        QFETCH(QString, municipality);
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        QVERIFY(!f.window->CBenviado->isChecked());
        // Kept so that the stored row can be read by key after the post, whatever record the data
        // set is on.
        const int id = d.DSinstalacion.fieldByName("ID").asInteger();
        auto *code = f.control<DBEdit>("DBEdit34");
        auto *provinces = f.control<DBLookupComboBox>("DBLookupComboBox15");
        auto *municipalities = f.control<DBLookupComboBox>("DBLookupComboBox16");
        auto *entities = f.control<DBLookupComboBox>("DBLookupComboBox18");
        QVERIFY(code && provinces && municipalities && entities);
        // Both lists must show a name at the start, or finding them empty after the change of
        // province would prove nothing.
        QVERIFY(!municipalities->currentText().isEmpty());
        QVERIFY(!entities->currentText().isEmpty());

        if (typedCode) {
            QTest::mouseClick(code, Qt::LeftButton);
            // The click leaves the caret wherever it landed; Home makes the two digits go in at
            // the start of the edit.
            QTest::keyClick(code, Qt::Key_Home);
            QTest::keyClicks(code, province);
            // Leaving the edit is what hands the typed code over, so the province list is checked
            // only after this Tab.
            QTest::keyClick(code, Qt::Key_Tab);
            QCOMPARE(focusName(), QStringLiteral("DBLookupComboBox15"));
        } else {
            QVERIFY(chooseWithMouse(*provinces, provinceName));
            QCOMPARE(code->text(), province);
        }
        QCOMPARE(provinces->currentText(), provinceName);
        QCOMPARE(municipalities->currentText(), QString());
        QCOMPARE(entities->currentText(), QString());
        // An empty text could also mean a code whose name was not found. The null fields show that
        // the old municipality and entity were really dropped.
        QVERIFY(d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->isNull());
        QVERIFY(d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->isNull());

        // Entering the municipality list reads all of the province's.
        provinces->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(provinces, Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("DBLookupComboBox16"));
        // The list is filled from this query, so unless it is read to the end the comparison below
        // could miss the last names.
        QVERIFY(d.Qmunicipios.allFetched());
        QVERIFY(dropDown(*municipalities));
        // The query states no order, so both sides are sorted and only the set of names is
        // compared.
        QCOMPARE(sorted(entries(*municipalities)),
                 sorted(storedColumn(session,
                                     "select NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION "
                                     "where CODIGO_PROVINCIA = :P and CODIGO_ENTIDAD_POBLACION like '%0000'",
                                     {{"P", province}})));
        QVERIFY(clickEntry(*municipalities, municipality));
        const QString municipalityKey = municipalityCode(session, province, municipality);
        QVERIFY(!municipalityKey.isEmpty());
        QCOMPARE(d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->asString(), municipalityKey);
        QCOMPARE(municipalities->currentText(), municipality);
        // Choosing the municipality must not bring in an entity by itself; the user still has to
        // pick one.
        QCOMPARE(entities->currentText(), QString());

        // The entity list offers the municipality's own entities.
        QTest::keyClick(municipalities, Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("DBLookupComboBox18"));
        QVERIFY(d.Qentidadespoblacion.allFetched());
        // An entity shares the first three characters of its municipality's code. For an invented
        // code 1230000, left(3) is 123, so 1230100 is listed, while 1240100 belongs elsewhere and
        // 1230000 itself is dropped by the '%0000' condition.
        const QStringList entityNames = storedColumn(
            session,
            "select NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION where CODIGO_PROVINCIA = :P "
            "and CODIGO_ENTIDAD_POBLACION starting with :M and CODIGO_ENTIDAD_POBLACION not like '%0000' "
            "order by CODIGO_ENTIDAD_POBLACION",
            {{"P", province}, {"M", municipalityKey.left(3)}});
        QVERIFY(!entityNames.isEmpty());
        QVERIFY(dropDown(*entities));
        QCOMPARE(sorted(entries(*entities)), sorted(entityNames));
        // The query orders by code, so this is the entity with the highest one, and the same
        // entity is picked in every run.
        const QString entity = entityNames.last();
        QVERIFY(clickEntry(*entities, entity));
        QCOMPARE(entities->currentText(), entity);

        // Posted with the navigator, the three codes are what is stored.
        clickButton(f, ui::DBNavigator::Button::Post);
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        const QVariantMap key{{"ID", id}};
        // Read from the table and not from the field, which would hold the chosen code even if the
        // post had stored nothing.
        QCOMPARE(stored(session, "select LOCALIZA_CODIGO_PROVINCIA from INSTALACION where ID = :ID", key).toString(),
                 province);
        QCOMPARE(stored(session, "select LOCALIZA_CODIGO_MUNICIPIO from INSTALACION where ID = :ID", key).toString(),
                 municipalityKey);
        // The join uses province and code together, because the code alone could match a place in
        // another province. Reading back the name proves that the stored pair leads to the entity
        // picked.
        QCOMPARE(stored(session,
                        "select E.NOMBRE_ENTIDAD_POBLACION from INSTALACION I join SIGDAT_ENTIDAD_POBLACION E "
                        "on E.CODIGO_PROVINCIA = I.LOCALIZA_CODIGO_PROVINCIA "
                        "and E.CODIGO_ENTIDAD_POBLACION = I.LOCALIZA_COD_ENTIDAD_POBLAC where I.ID = :ID",
                        key)
                     .toString(),
                 entity);
    }

    // Provinces chosen and abandoned with "Cancelar": the lists follow the
    // installation's own province again, so its municipality and entity show
    // their names, not those of a town of the abandoned province that has
    // the same code.
    void aCancelledEditShowsTheInstallationsOwnPlaces()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const QString alcaniz = municipalityCode(session, QStringLiteral("44"), QStringLiteral("Alcañiz"));
        QVERIFY(!alcaniz.isEmpty());
        // Any entity of the municipality would do; min() settles on one, so that the test does not
        // depend on the order of the rows.
        const QString entity = stored(session,
                                      "select min(CODIGO_ENTIDAD_POBLACION) from SIGDAT_ENTIDAD_POBLACION where "
                                      "CODIGO_PROVINCIA = '44' and CODIGO_ENTIDAD_POBLACION starting with :M "
                                      "and CODIGO_ENTIDAD_POBLACION not like '%0000'",
                                      {{"M", alcaniz.left(3)}})
                                   .toString();
        QVERIFY(!entity.isEmpty());
        d.DSinstalacion.edit();
        // The province goes first: a change of province empties the municipality and entity, so
        // setting it later would wipe the two codes below.
        d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->setValue(QStringLiteral("44"));
        d.DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->setValue(alcaniz);
        d.DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->setValue(entity);
        d.DSinstalacion.post();
        auto *provinces = f.control<DBLookupComboBox>("DBLookupComboBox15");
        auto *municipalities = f.control<DBLookupComboBox>("DBLookupComboBox16");
        auto *entities = f.control<DBLookupComboBox>("DBLookupComboBox18");
        const QString entityName = entities->currentText();
        // Checks the starting point against the database, so that the comparison after the cancel
        // is made with a name known to be right.
        QCOMPARE(entityName, nameOf(session, QStringLiteral("44"), entity));
        QCOMPARE(municipalities->currentText(), QStringLiteral("Alcañiz"));
        // A town of Zaragoza has the same municipality code.
        QVERIFY(!stored(session,
                        "select NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION where CODIGO_PROVINCIA = '50' "
                        "and CODIGO_ENTIDAD_POBLACION = :C",
                        {{"C", alcaniz}})
                     .isNull());

        QVERIFY(chooseWithMouse(*provinces, QStringLiteral("Soria")));
        // Zaragoza is chosen last because it has a town with the same code as Alcañiz. If the list
        // stayed on that province after the cancel, the code would still be found, but under the
        // wrong name.
        QVERIFY(chooseWithMouse(*provinces, QStringLiteral("Zaragoza")));
        QCOMPARE(municipalities->currentText(), QString());
        clickButton(f, ui::DBNavigator::Button::Cancel);
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        // The field comes back with the cancelled record; the texts checked next also need the
        // lookup queries to be read again for province 44.
        QCOMPARE(d.DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), QStringLiteral("44"));
        QCOMPARE(provinces->currentText(), QStringLiteral("Teruel"));
        QCOMPARE(municipalities->currentText(), QStringLiteral("Alcañiz"));
        QCOMPARE(entities->currentText(), entityName);
        // The lists offer the installation's province and municipality again.
        d.Qmunicipios.fetchAll();
        // The rows were all fetched first, so a failed search means that the municipality is
        // absent, not that it had yet to be read.
        QVERIFY(d.Qmunicipios.locate(QStringLiteral("CODIGO_ENTIDAD_POBLACION"), alcaniz));
        // Finding the code is not enough, since Zaragoza has it too. The name tells which province
        // the list was read for.
        QCOMPARE(d.Qmunicipios.fieldByName(QStringLiteral("NOMBRE_ENTIDAD_POBLACION")).asString(),
                 QStringLiteral("Alcañiz"));
    }

    // The delivery date holds a date and time: a text that is none is
    // refused as such, selected, with the focus kept in the edit.
    void anInvalidDeliveryDateIsRefusedAsADateAndTime()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        // A sent installation refuses changes with a message of its own, which would hide the one
        // tested here.
        QVERIFY(!f.window->CBenviado->isChecked());
        auto *date = f.control<DBEdit>("DBEdit4");
        QVERIFY(date);
        // Makes sure that the edit found by name is the one bound to the date before anything is
        // typed in it.
        QCOMPARE(date->dataField(), QStringLiteral("FECHA"));
        const QVariant before = d.DSinstalacion.fieldByName("FECHA").value();
        QTest::mouseClick(date, Qt::LeftButton);
        // Selecting all makes the typed text replace the date shown instead of mixing with it.
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        // Neither 32 as a day nor 13 as a month exists, so no reading of the text gives a date.
        QTest::keyClicks(date, QStringLiteral("32/13/2026"));
        ModalAnswerer answer;
        // Queued before the Tab, because leaving the edit is what brings up the message.
        answer.acknowledge();
        QTest::keyClick(date, Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return answer.allAnswered(); }));
        QCOMPARE(answer.texts(), QStringList{QStringLiteral("'32/13/2026' no es una fecha y hora válida.")});
        QCOMPARE(answer.seen().constFirst().icon, int(QMessageBox::Critical));
        QCOMPARE(date->text(), QStringLiteral("32/13/2026"));
        QCOMPARE(date->selectedText(), QStringLiteral("32/13/2026"));
        // The focus may return only some events after the box closes, so the comparison is retried
        // instead of made once.
        QTRY_COMPARE(focusName(), QStringLiteral("DBEdit4"));
        // The refused text stays in the edit alone; the field keeps the value it had before.
        QCOMPARE(d.DSinstalacion.fieldByName("FECHA").value(), before);
    }

    // Clearing the province has to leave the municipality query with no rows at all, rather than
    // lifting the filter and offering the towns of every province.
    void withoutProvinceTheMunicipalityListIsEmpty()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        auto *provinces = f.control<DBLookupComboBox>("DBLookupComboBox15");
        auto *municipalities = f.control<DBLookupComboBox>("DBLookupComboBox16");
        provinces->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(provinces, Qt::Key_Delete);
        QVERIFY(f.datos->DSinstalacionLOCALIZA_CODIGO_PROVINCIA->isNull());
        QCOMPARE(provinces->currentText(), QString());
        QTest::keyClick(provinces, Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("DBLookupComboBox16"));
        // With no province the query must still have been run and read to its end; the count of 0
        // below would otherwise also fit a query not yet read.
        QVERIFY(f.datos->Qmunicipios.allFetched());
        QCOMPARE(f.datos->Qmunicipios.recordCount(), 0);
        // An empty list has nothing to drop down.
        QTest::mouseClick(municipalities, Qt::LeftButton);
        QCOMPARE(municipalities->count(), 0);
        QCOMPARE(municipalities->currentText(), QString());
    }

    // Supr empties the list's key column without posting; the other list
    // of the same key follows.
    void suprClearsTheListsKey_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("alsoEmpty"); // another list over the same key, or none
        QTest::newRow("supply type") << "DBLookupComboBox1" << "TIPO_SUMINISTRO" << "";
        QTest::newRow("installer") << "DBLookupComboBox2" << "INSTALADOR" << "";
        QTest::newRow("manager") << "DBLookupComboBox14" << "GESTOR" << "";
        // The entity list has a column of its own and empties because it hangs under the
        // municipality in the cascade.
        QTest::newRow("municipality") << "DBLookupComboBox16" << "LOCALIZA_CODIGO_MUNICIPIO" << "DBLookupComboBox18";
        // Both CGP lists work on CGP_NUMERO, so this pair of rows clears it from each list in turn
        // and expects the other to follow.
        QTest::newRow("CGP number") << "DBLookupComboBox19" << "CGP_NUMERO" << "DBLookupComboBox20";
        QTest::newRow("CGP description") << "DBLookupComboBox20" << "CGP_NUMERO" << "DBLookupComboBox19";
        QTest::newRow("fuse current") << "DBLookupComboBox6" << "CGP_INTENSIDAD_FUSIBLE" << "";
        QTest::newRow("metering location") << "DBLookupComboBox13" << "MEDIDA_LOCALIZACION" << "";
    }

    void suprClearsTheListsKey()
    {
        QFETCH(QString, list);
        QFETCH(QString, column);
        QFETCH(QString, alsoEmpty);
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const int id = d.DSinstalacion.fieldByName("ID").asInteger();
        auto *box = f.control<DBLookupComboBox>(list);
        QVERIFY(box);
        // The list must start with a value, both for the key to have something to clear and for
        // the stored column to be non-null at the end.
        QVERIFY(!box->currentText().isEmpty());
        // A control on a hidden page cannot take the focus, so the first page is brought forward
        // for the lists that are on it.
        f.window->PageControl1->setCurrentIndex(0);
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_Delete);
        // The key alone opens the edit; the test never calls edit().
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Edit);
        QVERIFY(d.DSinstalacion.fieldByName(column).isNull());
        QCOMPARE(box->currentText(), QString());
        if (!alsoEmpty.isEmpty())
            QCOMPARE(f.control<DBLookupComboBox>(alsoEmpty)->currentText(), QString());
        // A column name cannot be a bound parameter, so it is put into the text with arg(), while
        // the ID is bound. The value still being in the table shows that the key cleared the field
        // without posting.
        QVERIFY(!stored(session, QStringLiteral("select %1 from INSTALACION where ID = :ID").arg(column), {{"ID", id}})
                     .isNull());
    }

    void suprOnASentInstallationKeepsTheValue_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("column");
        QTest::newRow("supply type") << "DBLookupComboBox1" << "TIPO_SUMINISTRO";
        QTest::newRow("bis type") << "DBLookupComboBox17" << "LOCALIZA_TIPOBIS";
        QTest::newRow("province") << "DBLookupComboBox15" << "LOCALIZA_CODIGO_PROVINCIA";
        QTest::newRow("box type") << "DBLookupComboBox5" << "CGP_MODELO_CAJA";
    }

    void suprOnASentInstallationKeepsTheValue()
    {
        QFETCH(QString, list);
        QFETCH(QString, column);
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // Looks for a sent installation instead of relying on a fixed key. With none in the table,
        // min() is null and toInt() gives 0, which the next check catches.
        const int sent = stored(session, "select min(ID) from INSTALACION where ENVIADO = 'S'").toInt();
        QVERIFY(sent > 0);
        QVERIFY(d.DSinstalacion.locate("ID", sent));
        // The check box must follow the record moved to; it confirms that the window itself
        // regards this one as sent.
        QVERIFY(f.window->CBenviado->isChecked());
        auto *box = f.control<DBLookupComboBox>(list);
        const QString shown = box->currentText();
        QVERIFY(!shown.isEmpty());
        const QVariant before = d.DSinstalacion.fieldByName(column).value();

        ModalAnswerer answer;
        answer.press(QStringLiteral("OK"));
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_Delete);
        QVERIFY(QTest::qWaitFor([&] { return answer.allAnswered(); }));
        QCOMPARE(answer.texts(), QStringList{kSentLock});
        QCOMPARE(answer.seen().constFirst().title, QStringLiteral("VoltaneraIEE"));
        // The lock acts before an edit begins, so there is nothing left to cancel.
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        // Field and text are checked apart: the list could show the old name over a cleared field,
        // or go blank over a kept one.
        QCOMPARE(d.DSinstalacion.fieldByName(column).value(), before);
        QCOMPARE(box->currentText(), shown);
    }

    void suprWithNoInstallationBeginsOne()
    {
        // These contents hold no installation, which isEmpty() confirms, so the key press meets a
        // data set without a current record.
        MainWindowFixture f(testing::TestDatabase::Contents::Catalogues);
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        QVERIFY(d.DSinstalacion.isEmpty());
        auto *box = f.control<DBLookupComboBox>("DBLookupComboBox1");
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_Delete);
        // There is no record to edit, so the same key that elsewhere leads to Edit leads to Insert
        // here.
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Insert);
        QVERIFY(d.DSinstalacion.fieldByName("TIPO_SUMINISTRO").isNull());
        // The new record has its defaults although it was begun from a list and not with the
        // navigator's button.
        QCOMPARE(d.DSinstalacionENVIADO->asString(), QStringLiteral("N"));
        QCOMPARE(box->currentText(), QString());
        // The focus leaves the list for DBEdit2, the same place where the navigator's Insert puts
        // it.
        QCOMPARE(focusName(), QStringLiteral("DBEdit2"));
        // Without an expediente it could not be posted at the end of the run.
        clickButton(f, ui::DBNavigator::Button::Cancel);
        QVERIFY(d.DSinstalacion.isEmpty());
    }

    // The five number edits turn a typed full stop into the decimal comma.
    void fullStopTypesTheDecimalComma_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("column");
        QTest::newRow("power") << "DBEdit3" << "POTENCIA";
        QTest::newRow("service length") << "DBEdit18" << "ACOMETIDA_LONGITUD";
        QTest::newRow("line length") << "DBEdit28" << "LINEAGENERAL_LONGITUD";
        QTest::newRow("phase section") << "DBEdit29" << "LINEAGENERAL_SECCION";
        QTest::newRow("neutral section") << "DBEdit30" << "LINEAGENERAL_SECCIONNEUTRO";
    }

    // Follows one number through its stages: the text while typing, the field after leaving the
    // edit, the text as reformatted, and the column after the post.
    void fullStopTypesTheDecimalComma()
    {
        QFETCH(QString, edit);
        QFETCH(QString, column);
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        QVERIFY(!f.window->CBenviado->isChecked());
        const int id = d.DSinstalacion.fieldByName("ID").asInteger();
        auto *box = f.control<DBEdit>(edit);
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_End);
        // From the end, Shift+Home selects the whole text, so the first digit typed replaces the
        // old number.
        QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_1);
        QTest::keyClick(box, Qt::Key_2);
        QTest::keyClick(box, Qt::Key_Period);
        QTest::keyClick(box, Qt::Key_5);
        // The keys 1, 2, full stop and 5 give 12,5: the full stop is exchanged as it is typed,
        // before the edit is left.
        QCOMPARE(box->text(), QStringLiteral("12,5"));
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(d.DSinstalacion.fieldByName(column).asFloat(), 12.5);
        // On leaving, the field holds 12.5 and the edit shows it again with two decimals, hence
        // 12,50.
        QCOMPARE(box->text(), QStringLiteral("12,50"));
        clickButton(f, ui::DBNavigator::Button::Post);
        QCOMPARE(stored(session, QStringLiteral("select %1 from INSTALACION where ID = :ID").arg(column), {{"ID", id}})
                     .toDouble(),
                 12.5);
    }

    void insertShowsTheDefaultsInTheBand()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        Session session(f.database.path());
        auto *street = f.control<DBEdit>("DBEdit5");
        // The focus is first put in another edit, so that finding it in DBEdit2 later proves that
        // the insertion moved it.
        QTest::mouseClick(street, Qt::LeftButton);
        QCOMPARE(focusName(), QStringLiteral("DBEdit5"));

        clickButton(f, ui::DBNavigator::Button::Insert);
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Insert);
        QCOMPARE(focusName(), QStringLiteral("DBEdit2"));
        // The query has no condition, so the expected name is certain only while the table holds a
        // single installer; a second one in the demo data would call for a where clause here. The
        // same goes for the managers below.
        QCOMPARE(f.control<DBLookupComboBox>("DBLookupComboBox2")->currentText(),
                 stored(session, "select NOMBRE from INSTALADOR").toString());
        QCOMPARE(f.control<DBLookupComboBox>("DBLookupComboBox14")->currentText(),
                 stored(session, "select NOMBRE from GESTORES").toString());
        // The field can hold a time as well, but the edit is expected to show the day alone.
        QCOMPARE(f.control<DBEdit>("DBEdit4")->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        // Supply type, power and street have no default, so they must come up blank rather than
        // carry over the values of the installation shown before.
        QCOMPARE(f.control<DBLookupComboBox>("DBLookupComboBox1")->currentText(), QString());
        QCOMPARE(f.control<DBEdit>("DBEdit3")->text(), QString());
        QCOMPARE(f.control<DBEdit>("DBEdit5")->text(), QString());
        // Index 0 is the first button. A group whose field had no value would have none chosen, so
        // this shows that both fields received a default.
        QCOMPARE(f.control<ui::DBRadioGroup>("DBRadioGroup2")->itemIndex(), 0);
        QCOMPARE(f.control<ui::DBRadioGroup>("DBRadioGroup1")->itemIndex(), 0);
        // Cancelled so that closing the window finds no half-entered installation to post.
        clickButton(f, ui::DBNavigator::Button::Cancel);
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
    }

    void radioButtonsStoreTheirValues()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        auto *material = f.control<ui::DBRadioGroup>("DBRadioGroup1");
        // A button's caption and the value it stores are separate texts, and they differ here. The
        // field check below must keep its own spelling whatever the caption says.
        QCOMPARE(material->button(1)->text(), QStringLiteral("Alumnio"));
        QTest::mouseClick(material->button(1), Qt::LeftButton);
        QCOMPARE(f.datos->DSinstalacion.fieldByName("LINEAGENERAL_MATERIAL").asString(), QStringLiteral("Aluminio"));
        auto *order = f.control<ui::DBRadioGroup>("DBRadioGroup2");
        QTest::mouseClick(order->button(1), Qt::LeftButton);
        // Button index 1 stores the text 2, so the index counted from 0 is not the value.
        QCOMPARE(f.datos->DSinstalacion.fieldByName("LINEAGENERAL_NORDEN").asString(), QStringLiteral("2"));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
    }

    // Tab runs through the band, the location group and the first page in
    // the order the user fills them in.
    void tabOrder()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        // These are object names, and a radio group counts as one stop. A control added to the
        // window has to be entered here at its place in the order.
        const QStringList expected = {
            "DBLookupComboBox1", "DBEdit3", "DBLookupComboBox2", "DBLookupComboBox14", "DBEdit4",
            "DBEdit5", "DBEdit6", "DBLookupComboBox17", "DBEdit8", "DBEdit9", "DBEdit10", "DBEdit11",
            "DBEdit34", "DBLookupComboBox15", "DBLookupComboBox16", "DBLookupComboBox18", "DBEdit13",
            "DBEdit14", "DBEdit15", "DBEdit16", "DBEdit17",
            "DBLookupComboBox3", "DBLookupComboBox4", "DBEdit18",
            "DBEdit19", "DBEdit20", "DBEdit21", "DBEdit22",
            "DBLookupComboBox19", "DBLookupComboBox20", "DBLookupComboBox5",
            "DBLookupComboBox7", "DBLookupComboBox6", "DBLookupComboBox8",
            "DBLookupComboBox9", "DBEdit24", "DBLookupComboBox10", "DBEdit25", "DBEdit26",
            "DBRadioGroup2", "DBEdit28", "DBRadioGroup1", "DBEdit29", "DBEdit30",
            "DBLookupComboBox11", "DBLookupComboBox12", "DBEdit31", "DBLookupComboBox13", "DBEdit32", "DBEdit33"};
        auto *first = f.control<DBLookupComboBox>("DBLookupComboBox1");
        first->setFocus(Qt::TabFocusReason);
        QStringList seen{focusName()};
        // The list has 50 names and the first is already in seen, so 49 moves are needed. The
        // limit of 54 key presses leaves 5 for stops that are skipped, and ends the loop if the
        // focus gets stuck.
        for (int i = 0; i < expected.size() + 4 && seen.size() < expected.size(); ++i) {
            // Each Tab goes to whatever has the focus at that moment, so the route is the window's
            // own and not one set by the test.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QString name = focusName();
            if (name.startsWith(QLatin1String("qt_")) || name == seen.constLast())
                continue; // the page control's tabs, or another button of the same radio group
            seen.append(name);
        }
        // If the presses ran out early, seen is shorter than expected and this comparison fails as
        // well.
        QCOMPARE(seen, expected);
        // Passing through every control without typing must not open an edit.
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
    }

    void captionsAndHints()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        // These four are the location lists, and all of them must carry the same hint about the
        // Supr key.
        for (const char *name : {"DBLookupComboBox17", "DBLookupComboBox15", "DBLookupComboBox16", "DBLookupComboBox18"})
            QCOMPARE(f.control<DBLookupComboBox>(QLatin1String(name))->toolTip(),
                     QStringLiteral("Tecla \"Supr\" para borrar en edición"));
        QCOMPARE(f.control<QToolButton>("SpeedButton1")->toolTip(), QStringLiteral("Edición y alta de instaldores"));
        QCOMPARE(f.control<QToolButton>("SpeedButton3")->toolTip(), QStringLiteral("Edición y alta de gestores"));
        // Assistive tools read the accessible name, so a control has to carry its caption's text
        // there, exactly as it is drawn.
        QCOMPARE(f.control<DBEdit>("DBEdit14")->accessibleName(), QStringLiteral("Nombre y  Apellidos o Razón Social:"));
        QCOMPARE(f.control<DBEdit>("DBEdit26")->accessibleName(),
                 QStringLiteral("Dirección de su localización (si no es la del suministro):"));
        QCOMPARE(f.control<DBLookupComboBox>("DBLookupComboBox5")->accessibleName(),
                 QStringLiteral("Tipo Caja / Tipo CPM:"));
        // The band and the location group stay the heights they were drawn at.
        QCOMPARE(f.control<QWidget>("Panel2")->height(), 76);
        QCOMPARE(f.control<QWidget>("GroupBox1")->height(), 90);
        QCOMPARE(f.control<QWidget>("GroupBox4")->height(), 161);
        // Every control lies wholly inside its group.
        for (const char *region : {"Panel2", "GroupBox1", "TabSheet1"}) {
            // findChildren() searches at every depth, so controls in boxes nested inside a region
            // are checked too.
            for (QWidget *control : f.control<QWidget>(QLatin1String(region))->findChildren<QWidget *>()) {
                // Geometry is given in the parent's coordinates, so it is compared with the
                // rectangle of the direct parent. In a parent 200 wide, a control at x 150 with a
                // width of 60 would reach 210 and fail, and its name is printed.
                if (qobject_cast<DBEdit *>(control) || qobject_cast<DBLookupComboBox *>(control))
                    QVERIFY2(control->parentWidget()->rect().contains(control->geometry()),
                             qPrintable(control->objectName()));
            }
        }
    }

    void screenshot()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        // A fixed installation and page keep the picture comparable from one run to the next.
        QVERIFY(f.datos->DSinstalacion.locate("ID", 1));
        f.window->PageControl1->setCurrentIndex(0);
        // Lets the event loop run briefly, so that the page is laid out and painted before the
        // picture is taken.
        QTest::qWait(50);
        f.screenshot(QStringLiteral("main_datos"));
    }
};

QTEST_MAIN(MainDatosTest)
#include "tst_main_datos.moc"
