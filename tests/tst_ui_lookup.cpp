// The lookup list bound to the lookup fields of the installations, on the
// demo database: what it shows, what choosing writes, the location cascade,
// the sent lock, the key-down hook, and a list never read from stale rows.
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBLookupComboBox.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/LookupClicks.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestOutput.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFormLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QTest>

using testing::DatosFixture;
using testing::ModalAnswerer;
using ui::DBLookupComboBox;

namespace {

// Both tests that touch a sent installation compare this with the whole text of the error box, so
// a change of wording in the program has to be repeated here.
const QString kSentLock = QStringLiteral("No es posible modificar los registros de una instalacion enviada.");

// The location block of the main window, in small: the three location
// lists and the two lists of the protection box number.
struct LocationForm {
    // The lists are bound to a data set that belongs to the fixture, so the fixture has to outlive
    // the form. Each test declares the fixture first and the form second, and C++ destroys them in
    // the reverse order.
    explicit LocationForm(DatosFixture &f)
    {
        auto *form = new QFormLayout(&window);
        // Takes the member pointer by reference, so that creating the list also fills in the
        // member. The field name serves twice, as the object name and as the lookup field the list
        // is bound to.
        const auto add = [&](const QString &caption, DBLookupComboBox *&box, const char *field) {
            box = new DBLookupComboBox(&window);
            box->setObjectName(QLatin1String(field));
            box->setMinimumWidth(220);
            box->bind(&f.datos->Sinstalacion, QLatin1String(field));
            form->addRow(caption, box);
        };
        add(QStringLiteral("Provincia:"), province, "Nprovincia");
        add(QStringLiteral("Municipio:"), municipality, "Nmunicipio");
        add(QStringLiteral("Entidad de población:"), entity, "Nentidadpoblacion");
        add(QStringLiteral("Nº. CGP:"), cgpCode, "CodCGP");
        add(QStringLiteral("Descripción:"), cgpDescription, "Ncgp");
        // The code comes first and the description second. The two-column test counts on that
        // order when it reads the description from column 1.
        cgpCode->setListFields({QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")});
        window.setWindowTitle(QStringLiteral("Listas"));
        window.resize(420, 190);
        // The window has to be on screen and active, because the tests give lists the focus, send
        // them keys and open popups over it.
        window.show();
        window.activateWindow();
    }

    // Parent of the lists created in the constructor: Qt deletes them together with it, so the raw
    // pointers below are never deleted by hand.
    QWidget window;
    DBLookupComboBox *province = nullptr;
    DBLookupComboBox *municipality = nullptr;
    DBLookupComboBox *entity = nullptr;
    DBLookupComboBox *cgpCode = nullptr;
    DBLookupComboBox *cgpDescription = nullptr;
};

using testing::dropDown;
using testing::entries;

// Drops the list down and clicks the entry with that text.
bool chooseWithMouse(DBLookupComboBox &box, const QString &text)
{
    // The list must be open before the search: closed, it holds only the entry it shows, and
    // findText would miss any other.
    if (!dropDown(box))
        return false;
    const int row = box.findText(text);
    if (row < 0)
        return false;
    const QModelIndex index = box.model()->index(row, box.modelColumn());
    // A row outside the visible part has a rectangle outside the viewport, so without scrolling
    // the click would miss it.
    box.view()->scrollTo(index);
    // The list ignores a release too close to the press that opened it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QPoint at = box.view()->visualRect(index).center();
    QTest::mouseClick(box.view()->viewport(), Qt::LeftButton, {}, at);
    // True means only that the list closed after the click, not that a value was written. On a
    // sent installation the choice is refused and this still returns true, so callers check the
    // record themselves.
    return QTest::qWaitFor([&] { return !box.view()->isVisible(); });
}

// Counts straight from the table, as a figure independent of the list under test. Municipalities
// share the table with the other population entities and are told apart by a code ending in 0000.
int municipalitiesOf(DatosFixture &f, const QString &province)
{
    return db::selectValue(f.datos->IBTrans,
                           QStringLiteral("select count(*) from SIGDAT_ENTIDAD_POBLACION "
                                          "where CODIGO_PROVINCIA = :P and CODIGO_ENTIDAD_POBLACION like '%0000'"),
                           {{QStringLiteral("P"), province}})
        .toInt();
}

using testing::outputFolder;

// The window with its dropped-down list over it, as the user sees them.
QImage withPopup(QWidget &window, DBLookupComboBox &box)
{
    // The dropped-down list is a top-level window of its own, so grabbing the main window would
    // not include it. Both are grabbed apart and placed by their global coordinates.
    QWidget *popup = box.view()->window();
    const QRect windowRect(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect popupRect(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    // The smallest rectangle holding both. With the window at (100,100) sized 420x190 and the
    // popup at (180,130) sized 220x300, it starts at (100,100) and measures 420x330; the window is
    // drawn at (0,0) and the popup at (80,30). Whatever neither covers stays light gray.
    const QRect all = windowRect.united(popupRect);
    QImage image(all.size(), QImage::Format_ARGB32);
    image.fill(Qt::lightGray);
    QPainter painter(&image);
    painter.drawPixmap(windowRect.topLeft() - all.topLeft(), window.grab());
    painter.drawPixmap(popupRect.topLeft() - all.topLeft(), popup->grab());
    return image;
}

} // namespace

// Each test builds its own fixture and form, so no form or open edit passes from one to the next.
// A function ending in _data supplies the rows for the test of the same name, which Qt Test runs
// once per row.
class LookupComboBoxTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the language is set before any form
    // exists.
    void initTestCase() { ui::Application::useSpanish(); }

    void showsTheResultOfTheRecordsKey_data()
    {
        QTest::addColumn<int>("installation");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("municipality");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("cgpCode");
        // Casetas differs from its municipality, so this row would expose an entity list showing
        // the municipality's name. In the Huesca row all three names are equal and could not.
        QTest::newRow("Zaragoza, Casetas") << 4 << "Zaragoza" << "Zaragoza" << "Casetas" << "1";
        QTest::newRow("Huesca") << 2 << "Huesca" << "Huesca" << "Huesca" << "0";
    }

    void showsTheResultOfTheRecordsKey()
    {
        QFETCH(int, installation);
        QFETCH(QString, province);
        QFETCH(QString, municipality);
        QFETCH(QString, entity);
        QFETCH(QString, cgpCode);
        DatosFixture f;
        QVERIFY(f.started);
        LocationForm form(f);
        // The form is already bound when the record moves, so the lists have to follow the move
        // and not just read the record once at binding.
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), installation));
        QCOMPARE(form.province->currentText(), province);
        QCOMPARE(form.municipality->currentText(), municipality);
        QCOMPARE(form.entity->currentText(), entity);
        QCOMPARE(form.cgpCode->currentText(), cgpCode);
        QCOMPARE(form.cgpDescription->currentText(),
                 f.datos->DSinstalacion.fieldByName(QStringLiteral("Ncgp")).displayText());
        // Index 0 does not mean the first province or municipality: a closed list has a single
        // entry, the one on show.
        for (DBLookupComboBox *box : {form.province, form.municipality, form.entity})
            QCOMPARE(box->currentIndex(), 0);
        // Closed, the list holds the entry it shows and nothing else.
        QCOMPARE(form.province->count(), 1);
    }

    void showsNothingForANullOrUnknownKey_data()
    {
        QTest::addColumn<QVariant>("key");
        // Two ways to have no result: no key at all, and a key that no province has. Both must
        // look the same on the form.
        QTest::newRow("null") << QVariant();
        QTest::newRow("not in the list") << QVariant(QStringLiteral("99"));
    }

    void showsNothingForANullOrUnknownKey()
    {
        QFETCH(QVariant, key);
        DatosFixture f;
        LocationForm form(f);
        QCOMPARE(form.province->currentText(), QStringLiteral("Zaragoza"));
        f.datos->DSinstalacion.edit();
        // The key is set on the field and not through the list, so the list has to notice a change
        // it did not make. The municipality and the entity must go blank along with the province.
        f.datos->DSinstalacionLOCALIZA_CODIGO_PROVINCIA->setValue(key);
        for (DBLookupComboBox *box : {form.province, form.municipality, form.entity}) {
            QCOMPARE(box->currentText(), QString());
            // An index of -1 means that no entry is selected, which an empty text alone would not
            // prove.
            QCOMPARE(box->currentIndex(), -1);
        }
        // Cancelling the edit brings the record's key back; the lists show
        // what their data sets now hold for it.
        f.datos->DSinstalacion.cancel();
        QCOMPARE(form.province->currentText(), QStringLiteral("Zaragoza"));
        for (DBLookupComboBox *box : {form.municipality, form.entity})
            QCOMPARE(box->currentText(), box->field()->displayText());
    }

    void droppedDownListHoldsEveryRowOnTheRecordsEntry()
    {
        DatosFixture f;
        LocationForm form(f);
        QVERIFY(dropDown(*form.province));
        QCOMPARE(form.province->count(), f.datos->Qprovincias.recordCount());
        // The second count comes from the table itself, so a data set that had lost rows would not
        // pass merely by agreeing with the list.
        QCOMPARE(form.province->count(), db::selectValue(f.datos->IBTrans, "select count(*) from SIGDAT_PROVINCIA").toInt());
        QCOMPARE(form.province->currentText(), QStringLiteral("Zaragoza"));
        // The highlighted row of the popup and the current index of the box are separate states in
        // Qt, so they are compared.
        QCOMPARE(form.province->view()->currentIndex().row(), form.province->currentIndex());
        // Each entry carries its key under KeyRole. It is the province code, 50 for Zaragoza, and
        // not the position in the list.
        QCOMPARE(form.province->itemData(form.province->currentIndex(), DBLookupComboBox::KeyRole).toString(),
                 QStringLiteral("50"));
        QImage shot = withPopup(form.window, *form.province);
        // The picture is saved for looking at and is not compared with anything; the test fails
        // here only if it cannot be written.
        QVERIFY(shot.save(outputFolder() + QStringLiteral("/lookup-province-dropped-down.png")));
        QTest::keyClick(form.province->view(), Qt::Key_Escape);
        QTRY_VERIFY(!form.province->view()->isVisible());
        // Dismissed, nothing was written.
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(form.province->currentText(), QStringLiteral("Zaragoza"));
    }

    void choosingAnEntryWritesItsKeyAndRunsTheCascade_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("code");
        QTest::newRow("mouse") << "mouse" << "Huesca" << "22";
        QTest::newRow("type-ahead") << "type-ahead" << "Teruel" << "44";
        // Zamora is expected because it stands just above Zaragoza, the starting entry, so this
        // row also depends on the order of the list.
        QTest::newRow("arrow up") << "arrow up" << "Zamora" << "49";
    }

    void choosingAnEntryWritesItsKeyAndRunsTheCascade()
    {
        QFETCH(QString, way);
        QFETCH(QString, province);
        QFETCH(QString, code);
        DatosFixture f;
        LocationForm form(f);
        QCOMPARE(f.datos->DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), QStringLiteral("50"));
        if (way == QLatin1String("mouse")) {
            QVERIFY(chooseWithMouse(*form.province, province));
        } else if (way == QLatin1String("type-ahead")) {
            form.province->setFocus();
            // Typed into the closed list, one key at a time: "Ter" for Teruel. Only the result
            // after the last letter is checked.
            QTest::keyClicks(form.province, province.left(3));
        } else {
            form.province->setFocus();
            QTest::keyClick(form.province, Qt::Key_Up);
        }
        QCOMPARE(f.datos->DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), code);
        // The test never calls edit(), so choosing must have opened the edit itself. The choice
        // stays pending in the record and is not posted.
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(form.province->currentText(), province);
        // The cascade cleared the municipality and the entity...
        QVERIFY(f.datos->DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->isNull());
        QVERIFY(f.datos->DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->isNull());
        for (DBLookupComboBox *box : {form.municipality, form.entity}) {
            QCOMPARE(box->currentText(), QString());
            QCOMPARE(box->currentIndex(), -1);
        }
        // ...and the municipality list offers the new province's.
        QVERIFY(dropDown(*form.municipality));
        QCOMPARE(form.municipality->count(), municipalitiesOf(f, code));
        // Searching for the province's name among the municipalities works because Huesca, Teruel
        // and Zamora each have a municipality of the same name.
        QVERIFY(entries(*form.municipality).contains(province));
        QVERIFY(!entries(*form.municipality).contains(QStringLiteral("Zaragoza")));
        // With the municipality's key null, opening the list must not preselect its first row.
        QCOMPARE(form.municipality->currentIndex(), -1);
        form.municipality->hidePopup();
    }

    void choosingAMunicipalityThenOffersItsEntities()
    {
        DatosFixture f;
        LocationForm form(f);
        // The order matters: each choice decides what the next list offers, so province,
        // municipality and entity are chosen from the top down.
        QVERIFY(chooseWithMouse(*form.province, QStringLiteral("Huesca")));
        QVERIFY(chooseWithMouse(*form.municipality, QStringLiteral("Jaca")));
        QCOMPARE(f.datos->DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->asString().right(4), QStringLiteral("0000"));
        QCOMPARE(form.municipality->currentText(), QStringLiteral("Jaca"));
        QCOMPARE(form.entity->currentText(), QString());
        QVERIFY(dropDown(*form.entity));
        const QStringList jacaEntities = entries(*form.entity);
        QVERIFY(!jacaEntities.isEmpty());
        QVERIFY(!jacaEntities.contains(QStringLiteral("Casetas")));
        form.entity->hidePopup();
        // The entry is taken from the list just read, so the test does not depend on the name of
        // any entity of Jaca.
        QVERIFY(chooseWithMouse(*form.entity, jacaEntities.first()));
        QCOMPARE(form.entity->currentText(), jacaEntities.first());
        // An entity shares the first three characters of its code with its municipality, which
        // ties the chosen entity to Jaca.
        QCOMPARE(f.datos->DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->asString().left(3),
                 f.datos->DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->asString().left(3));
    }

    void choosingOnASentInstallationIsRefused_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("arrow down") << "arrow down";
    }

    void choosingOnASentInstallationIsRefused()
    {
        QFETCH(QString, way);
        DatosFixture f;
        LocationForm form(f);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 2));
        QCOMPARE(f.datos->DSinstalacionENVIADO->asString(), QStringLiteral("S"));
        ModalAnswerer answer;
        // The answer is arranged before choosing, because a modal box holds up the click or key
        // press that raised it until someone closes it.
        answer.press(QStringLiteral("OK"));
        if (way == QLatin1String("mouse")) {
            QVERIFY(chooseWithMouse(*form.province, QStringLiteral("Zaragoza")));
        } else {
            form.province->setFocus();
            QTest::keyClick(form.province, Qt::Key_Down);
        }
        QTRY_VERIFY(answer.allAnswered());
        // Exactly one box: a refused choice must not complain a second time while the list goes
        // back to its old entry.
        QCOMPARE(answer.seen().size(), 1);
        QCOMPARE(answer.seen()[0].title, QStringLiteral("VoltaneraIEE"));
        QCOMPARE(answer.seen()[0].text, kSentLock);
        QCOMPARE(answer.seen()[0].icon, int(QMessageBox::Critical));
        // Nothing changed: not in the data, not on show.
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(f.datos->DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), QStringLiteral("22"));
        QCOMPARE(form.province->currentText(), QStringLiteral("Huesca"));
        QCOMPARE(form.municipality->currentText(), QStringLiteral("Huesca"));
    }

    void keyDownHookSeesTheKeyFirst()
    {
        DatosFixture f;
        LocationForm form(f);
        QList<int> seen;
        // As the main window's handler: Supr clears the key field; Down is
        // taken by the hook here, so the list must not move.
        form.province->onKeyDown = [&](QKeyEvent *event, bool &handled) {
            seen.append(event->key());
            if (event->key() == Qt::Key_Delete) {
                f.datos->DSinstalacion.edit();
                // Clears the key field behind the lookup field, not the text shown. The cascade
                // hangs on that key, which is why the municipality is null afterwards too.
                form.province->field()->keyField()->clear();
            } else if (event->key() == Qt::Key_Down) {
                handled = true;
            }
        };
        form.province->setFocus();
        QTest::keyClick(form.province, Qt::Key_Down);
        QCOMPARE(seen, QList<int>{Qt::Key_Down});
        // An unmoved key and a record still in Browse show that the list neither took the next
        // entry nor opened an edit.
        QCOMPARE(f.datos->DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), QStringLiteral("50"));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);

        QTest::keyClick(form.province, Qt::Key_Delete);
        QCOMPARE(seen.last(), int(Qt::Key_Delete));
        QVERIFY(f.datos->DSinstalacionLOCALIZA_CODIGO_PROVINCIA->isNull());
        QVERIFY(f.datos->DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->isNull());
        QCOMPARE(form.province->currentText(), QString());
        QCOMPARE(form.province->currentIndex(), -1);
        QCOMPARE(form.municipality->currentText(), QString());

        // On a sent installation the hook's edit is refused: the error box,
        // and the value stays.
        f.datos->DSinstalacion.cancel();
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 2));
        ModalAnswerer answer;
        answer.press(QStringLiteral("OK"));
        // The hook set above is still in place and the list still has the focus, so the same key
        // now meets a locked record.
        QTest::keyClick(form.province, Qt::Key_Delete);
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{kSentLock});
        QCOMPARE(f.datos->DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), QStringLiteral("22"));
        QCOMPARE(form.province->currentText(), QStringLiteral("Huesca"));
    }

    void listIsReadAgainAfterItsQueryWasReloaded()
    {
        DatosFixture f;
        LocationForm form(f);
        // Opened once so that the list has Zaragoza's rows loaded; without this there would be no
        // stale rows for the later checks to catch.
        QVERIFY(dropDown(*form.municipality));
        QCOMPARE(form.municipality->count(), municipalitiesOf(f, QStringLiteral("50")));
        QCOMPARE(form.municipality->currentText(), QStringLiteral("Zaragoza"));
        form.municipality->hidePopup();

        // The query reloaded behind the list's back, for Teruel.
        f.datos->Qmunicipios.close();
        // Only the query's parameter changes. The record keeps province 50, so its municipality
        // need not be among the rows now loaded, and the text is compared with the field's own
        // display text.
        f.datos->Qmunicipios.setParam(QStringLiteral("CODIGO_PROVINCIA"), QStringLiteral("44"));
        f.datos->Qmunicipios.open();
        QCOMPARE(form.municipality->currentText(),
                 f.datos->DSinstalacion.fieldByName(QStringLiteral("Nmunicipio")).displayText());
        QVERIFY(dropDown(*form.municipality));
        QCOMPARE(form.municipality->count(), municipalitiesOf(f, QStringLiteral("44")));
        QVERIFY(entries(*form.municipality).contains(QStringLiteral("Teruel")));
        QVERIFY(!entries(*form.municipality).contains(QStringLiteral("Zaragoza")));
        form.municipality->hidePopup();

        // Another installation, another province: its rows, its entry.
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 2));
        // Here the record moves instead of the query being reloaded by hand, and the list has to
        // follow that as well, both closed and open.
        QCOMPARE(form.municipality->currentText(), QStringLiteral("Huesca"));
        QVERIFY(dropDown(*form.municipality));
        QCOMPARE(form.municipality->count(), municipalitiesOf(f, QStringLiteral("22")));
        QCOMPARE(form.municipality->currentText(), QStringLiteral("Huesca"));
        form.municipality->hidePopup();
    }

    void twoColumnListChoosesForBothListsOfTheSameKey()
    {
        DatosFixture f;
        LocationForm form(f);
        QCOMPARE(form.cgpCode->currentText(), QStringLiteral("1"));
        QCOMPARE(form.cgpDescription->currentText(), QStringLiteral("Primera CGP"));
        QVERIFY(dropDown(*form.cgpCode));
        const QAbstractItemModel *list = form.cgpCode->model();
        QCOMPARE(list->columnCount(), 2);
        QCOMPARE(form.cgpCode->count(), db::selectValue(f.datos->IBTrans, "select count(*) from TIPO_NUM_CGPO").toInt());
        // Searches the code column, the one the closed list shows. The result is a row number,
        // neither the code nor the key.
        const int third = form.cgpCode->findText(QStringLiteral("2"));
        QVERIFY(third >= 0);
        QCOMPARE(list->index(third, 1).data().toString(), QStringLiteral("Segunda CGP"));
        // The popup may be wider than the box, to make room for the second column, but never
        // narrower.
        QVERIFY(form.cgpCode->view()->window()->width() >= form.cgpCode->width());
        QImage shot = withPopup(form.window, *form.cgpCode);
        QVERIFY(shot.save(outputFolder() + QStringLiteral("/lookup-cgp-two-columns.png")));
        form.cgpCode->hidePopup();

        QVERIFY(chooseWithMouse(*form.cgpCode, QStringLiteral("2")));
        // The code and the key differ: choosing code 2 writes key 3. A list that wrote the text it
        // shows would fail here.
        QCOMPARE(f.datos->DSinstalacion.fieldByName(QStringLiteral("CGP_NUMERO")).asInteger(), 3);
        QCOMPARE(form.cgpCode->currentText(), QStringLiteral("2"));
        // Nobody touched this list. It changes because both lists look up the same key,
        // CGP_NUMERO.
        QCOMPARE(form.cgpDescription->currentText(), QStringLiteral("Segunda CGP"));
    }
};

// Supplies main() with the application object that widgets need. The moc file has to be included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(LookupComboBoxTest)
#include "tst_ui_lookup.moc"
